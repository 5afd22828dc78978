/*
 * Drives whole model downloads through ModelConfViewModel against origins that the tests supply: a
 * local HTTP server, a server that trickles its body, a plain folder and the model folder of the
 * build. A typical test sets up an origin, starts a download, waits until downloadEnded has raised
 * a counter, and then compares three results: the stored record, the recorded alerts and the names
 * left in the models folder. Records are snapshots, so they are read again with stored() after a
 * step that may change them. Alerts and server routes are shared by the cases inside one test,
 * which is why the loops clear or replace them before each case.
 */
#include "models/ModelConfViewModel.h"
#include <QCoreApplication>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "ModelsTestSupport.h"
#include "TesselKit/services/MText.h"
#include "models/Downloader.h"
#include "models/ModelInstaller.h"
#include "models/ModelSources.h"
#include "store/StoreServices.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// The desktop's notification service on the private session bus, answering
// from its own thread.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Returns a copy made under the lock, because Notify appends to the list in the thread the
    // object was moved to while a test reads it from its own.
    QStringList summaries() const {
        QMutexLocker l(&mutex_);
        return summaries_;
    }
    // None without a session bus or the service's name.
    static FakeNotifications* start() {
        // The static runs the set-up once per process and keeps its outcome: later calls get the
        // same object, or null again, without another attempt to register the name.
        static FakeNotifications* fake = []() -> FakeNotifications* {
            if (!QDBusConnection::sessionBus().isConnected())
                return nullptr;
            auto* thread = new QThread();
            thread->start();
            // Made without a parent, since moveToThread refuses an object that has one. After the
            // move its slots run in the new thread's event loop, so a D-Bus call is answered even
            // while the test's own thread is blocked.
            auto* f = new FakeNotifications();
            f->moveToThread(thread);
            // A connection of its own, under a separate name, has its own unique address on the
            // bus. The ownership check below compares the holder of the service name with exactly
            // that address.
            QDBusConnection bus =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notices"));
            bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), f, QDBusConnection::ExportAllSlots);
            const QString name = QStringLiteral("org.freedesktop.Notifications");
            // With QueueService a name that is already taken puts this request in line instead of
            // failing it, and DontAllowReplacement keeps others from taking the name over later.
            // So having asked doesn't mean owning it, and the actual owner is looked up
            // afterwards.
            bus.interface()->registerService(name, QDBusConnectionInterface::QueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
            // Another test program on the bus may hold the name: then the check is left out.
            const bool owned =
                waitUntil([&] { return bus.interface()->serviceOwner(name).value() == bus.baseService(); },
                          std::chrono::seconds(5));
            return owned ? f : nullptr;
        }();
        return fake;
    }
public slots:
    // The types and order of the parameters form the D-Bus signature of Notify, and a caller's
    // message reaches this slot only while they match. Of all that is sent, just the summary is
    // kept.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&, const QStringList&,
                const QVariantMap&, int) {
        QMutexLocker l(&mutex_);
        summaries_ << summary;
        // The size after the append serves as the notification's id: the first call returns 1, the
        // second 2. It is never 0, which the notification specification rules out as an id.
        return uint(summaries_.size());
    }

private:
    mutable QMutex mutex_;
    QStringList summaries_;
};

// Answers HEAD with the full length and GET with the body in small pieces,
// one every 10 ms: a transfer that stays midway for a while.
class TricklingServer : public QObject {
public:
    // Port 0 lets the system choose a free port, which base() reads back. `length` is both the
    // announced Content-Length and the number of bytes a GET receives if it is left to finish.
    explicit TricklingServer(qint64 length) : length_(length) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // The loop empties the queue, so that connections which arrived together are all wired
            // up, not just the first.
            while (QTcpSocket* s = server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/corvane").arg(server_.serverPort()); }

private:
    // Takes what readAll gives as one whole request and looks only at its first bytes to tell HEAD
    // from the rest. The path isn't looked at, so any request other than HEAD gets the same filler
    // body.
    void answer(QTcpSocket* s) {
        const QByteArray request = s->readAll();
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length_) + "\r\n\r\n");
        if (request.startsWith("HEAD"))
            return;
        auto* timer = new QTimer(s);
        // The count of bytes sent lives inside the lambda, hence `mutable`, and each request
        // therefore counts for itself. The timer is a child of the socket and the socket is also
        // the context object, so no tick can write to a socket that has been destroyed.
        connect(timer, &QTimer::timeout, s, [this, s, timer, sent = qint64(0)]() mutable {
            // Pieces are 16 KiB, the last one whatever remains. A length of 4 << 20 makes 256
            // pieces, which take at least about 2.5 s: time enough to cancel midway.
            const qint64 n = qMin<qint64>(16 << 10, length_ - sent);
            s->write(QByteArray(int(n), 'z'));
            sent += n;
            if (sent >= length_)
                timer->stop();
        });
        timer->start(10);
    }
    QTcpServer server_;
    qint64 length_;
};

// GoogleTest makes a new fixture object for each test, so `ended` starts at 0 and a test may wait
// for an absolute count such as 1 or 2.
class ModelConfViewModelTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Made here and not as a plain member, because a member would be constructed before
        // CatalogueTest::SetUp has run.
        vm = std::make_unique<ModelConfViewModel>();
        // Generous: a short limit turns a slow machine into a time-out. The
        // stalled case sets its own.
        vm->setTimeoutInterval(30);
        // Counts each end alike, whether the download succeeded, failed or was cancelled; the
        // argument isn't looked at. Waiting for a count therefore says nothing about the outcome,
        // which has to be read from the record.
        QObject::connect(vm.get(), &ModelConfViewModel::downloadEnded, [this](const QString&) { ++ended; });
    }
    void TearDown() override {
        // ModelSources keeps its offers outside the fixture, so they are dropped here; otherwise
        // what one test's origin offered would show through in the next.
        ModelSources::resetOffers();
        CatalogueTest::TearDown();
    }

    QString base() const { return server.url("/corvane").toString(); }
    // Serves the archive route, and the origin's manifest listing it with the
    // digest of its body (or `digest`).
    void serve(const QString& fileName, const HttpRoute& route, const std::optional<QString>& digest = std::nullopt) {
        server.route("/corvane/" + fileName.toUtf8() + ".zip", route);
        // The manifest's key is the file name up to its first dot: "ZeroDCE.onnx" gives the key
        // "ZeroDCE", listed with the file "ZeroDCE.onnx.zip".
        const QString key = fileName.section(QLatin1Char('.'), 0, 0);
        // The digest is that of the complete body even when the route stalls or breaks off, so in
        // those cases the transfer is the only thing that goes wrong.
        const QString sha = digest.value_or(
            QString::fromLatin1(QCryptographicHash::hash(route.body, QCryptographicHash::Sha256).toHex()));
        server.route("/corvane/manifest.json", HttpRoute{200, manifestJson({{key, fileName + ".zip", sha}}), {}, {}});
    }
    void serveArchive(const QString& fileName, const std::vector<ZipEntry>& entries,
                      const std::optional<QString>& digest = std::nullopt) {
        serve(fileName, HttpRoute{200, makeZip(entries), {}, {}}, digest);
    }
    // Starts the download of `key` and waits for its end.
    RModel downloadToEnd(const QString& key, const QString& from = {}) {
        // The count is read before download() is called. An end told from within that call would
        // otherwise already be included, and the wait would run until its limit.
        const int before = ended;
        vm->download(stored(key), from.isEmpty() ? base() : from);
        // This has to be an EXPECT: a fatal ASSERT returns without a value, which a function
        // returning RModel can't do. After a time-out the caller still gets the record as it
        // stands, and its own checks show how far the download came.
        EXPECT_TRUE(waitUntil([&] { return ended > before; }, std::chrono::seconds(30))) << key.toStdString();
        // Alerts are queued to the main thread before the end is told: deliver them.
        QCoreApplication::sendPostedEvents();
        return stored(key);
    }

    LocalHttpServer server;
    std::unique_ptr<ModelConfViewModel> vm;
    int ended = 0;
};

// An entry the model doesn't need: it must not reach the models folder.
ZipEntry padding() { return {QStringLiteral("notes/padding.bin"), QByteArray(4 << 20, 'p')}; }

// The model and `n` empty files beside it.
std::vector<ZipEntry> manyEntries(int n) {
    // The usable model comes first, so the number of entries is the only thing wrong with the
    // archive. With n = 3000 it holds 3001.
    std::vector<ZipEntry> entries{{QStringLiteral("ZeroDCE.onnx"), tinyModel()}};
    for (int i = 0; i < n; ++i)
        entries.push_back({QStringLiteral("many/%1").arg(i), QByteArray()});
    return entries;
}

}  // namespace

TEST_F(ModelConfViewModelTest, DownloadUnpacksCompilesAndMarksDownloaded) {
    // The second entry imitates the folder macOS adds to its zip files. Its name also ends in
    // "ZeroDCE.onnx", so an unpacker that matched by the end of the name would take it for the
    // model.
    const QByteArray archive = makeZip({{QStringLiteral("ZeroDCE.onnx"), tinyModel()},
                                        {QStringLiteral("__MACOSX/._ZeroDCE.onnx"), "resource fork"},
                                        padding()});
    // The origin's manifest gives the right digest: accepted.
    serve(QStringLiteral("ZeroDCE.onnx"), HttpRoute{200, archive, {}, {}});

    FakeNotifications* notices = FakeNotifications::start();
    // The fake service outlives a single test, so it may already hold summaries from earlier
    // downloads. Only those past this count belong to the one started below.
    const int noticesBefore = notices ? int(notices->summaries().size()) : 0;
    std::vector<float> progress;
    // Attached before the download starts, so that the first value seen is the reset to 0 and not
    // some later report.
    ModelObserver observer(db(), stored(QStringLiteral("ZeroDCE")).key);
    QObject::connect(&observer, &ModelObserver::changed, [&](const RModel& m) { progress.push_back(m.progress); });

    const RModel m = downloadToEnd(QStringLiteral("ZeroDCE"));
    EXPECT_EQ(m.state, ModelState::downloaded);
    EXPECT_FLOAT_EQ(m.progress, 1.0f);
    EXPECT_TRUE(alerts.shown.empty()) << alerts.texts().join('\n').toStdString();
    // From 0 up to the whole archive (reports in between are covered by the cancel test).
    ASSERT_GE(progress.size(), 2u);
    EXPECT_FLOAT_EQ(progress.front(), 0.0f);
    // is_sorted accepts equal neighbours, so a record change that leaves the progress alone
    // passes, while any step backwards fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Only the compiled model stays: no archive, source, metadata folder or padding.
    EXPECT_EQ(modelsFolderEntries(), QStringList{QStringLiteral("ZeroDCE.onnxc")});
    // A compiled model is a folder, holding the graph and a meta.json beside it; both must be
    // there for the download to count as complete.
    EXPECT_TRUE(QFileInfo(m.compiledModelPath() + QStringLiteral("/model.onnx")).isFile());
    EXPECT_TRUE(QFileInfo(m.compiledModelPath() + QStringLiteral("/meta.json")).isFile());
    EXPECT_FALSE(vm->isBusy());
    if (notices) {
        const QString title = QStringLiteral("ZeroDCE ") + AppText::textDownloadComplete() + QLatin1Char('!');
        // The notification crosses the bus and is stored by another thread, so it may arrive after
        // the end of the download was told, hence the wait. mid() skips the summaries counted
        // before.
        EXPECT_TRUE(waitUntil([&] { return notices->summaries().mid(noticesBefore).contains(title); }));
    }
}

TEST_F(ModelConfViewModelTest, ModelOfSeveralFilesCompilesEachPart) {
    // One catalogue row can stand for several model files: the row is called pen1.onnx, yet its
    // archive holds three files, none with that name, and each must become a compiled folder of
    // its own.
    serveArchive(QStringLiteral("pen1.onnx"), {{QStringLiteral("pen1_256.onnx"), tinyModel()},
                                               {QStringLiteral("pen1_512.onnx"), tinyModel()},
                                               {QStringLiteral("pen1_1024.onnx"), tinyModel()}});
    EXPECT_EQ(downloadToEnd(QStringLiteral("pen1")).state, ModelState::downloaded);
    // The names are compared in text order, where "pen1_1024" comes before "pen1_256" because '1'
    // sorts before '2'.
    EXPECT_EQ(modelsFolderEntries(), (QStringList{QStringLiteral("pen1_1024.onnxc"), QStringLiteral("pen1_256.onnxc"),
                                                  QStringLiteral("pen1_512.onnxc")}));
}

// The expected state tells how far a case got: notDownload when the archive itself is refused,
// error when the archive was accepted but its model couldn't be loaded. In either case nothing may
// stay on disk, and the reason must be in the record.
TEST_F(ModelConfViewModelTest, RefusedArchivesLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        // Left unset, serve() computes the right digest, so a case fails for its entries alone.
        std::optional<QString> digest;
        ModelState state;
        // A fragment that must occur in the record's message, not the whole text.
        const char* message;
    };
    // It has the 64 hex digits in which a SHA-256 is written, so its form is right and the case is
    // about the mismatch.
    const QString zeros(64, QLatin1Char('0'));
    std::vector<Case> cases = {
        {"entry leaving the folder",
         {{QStringLiteral("ZeroDCE.onnx"), tinyModel()}, {QStringLiteral("../../evil.onnx"), "x"}},
         std::nullopt,
         ModelState::notDownload,
         "\"..\""},
        {"wrong digest", {{QStringLiteral("ZeroDCE.onnx"), tinyModel()}}, zeros, ModelState::notDownload, "SHA-256"},
        {"no model file",
         {{QStringLiteral("Other.onnx"), tinyModel()}},
         std::nullopt,
         ModelState::notDownload,
         "ZeroDCE.onnx"},
        {"broken model",
         {{QStringLiteral("ZeroDCE.onnx"), QByteArray("not a model\n").repeated(50)}},
         std::nullopt,
         ModelState::error,
         "couldn't be loaded"},
        {"thousands of entries", manyEntries(3000), std::nullopt, ModelState::notDownload, "entries"},
    };
    // A graph is data: sizes that exhaust memory, tensors read from files
    // beside the working directory, a scale the graph doesn't have.
    for (const char* hostile : {"HugeTile", "HugeDims", "BadScale", "Outside", "OutsideHidden", "OutsideConstant"})
        cases.push_back({hostile,
                         {{QStringLiteral("ZeroDCE.onnx"), testModel(QLatin1String(hostile))}},
                         std::nullopt,
                         ModelState::error,
                         "couldn't be loaded"});
    // The files the graphs name, where the engine would find them.
    const QString secret = QStringLiteral(CORVANE_TEST_MODELS "/secret.bin");
    QTemporaryDir workingDir;
    // Copies are put where relative paths would lead, in the working directory and in its .hidden
    // subfolder. Without them a graph that names an outside file would fail simply because the
    // file is missing, and the case would prove nothing.
    ASSERT_TRUE(QDir(workingDir.path()).mkpath(QStringLiteral(".hidden")));
    ASSERT_TRUE(QFile::copy(secret, workingDir.filePath(QStringLiteral("secret.bin"))));
    ASSERT_TRUE(QFile::copy(secret, workingDir.filePath(QStringLiteral(".hidden/secret.bin"))));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingDir.path()));
    // The working directory belongs to the whole process. The guard is declared after workingDir
    // and therefore runs first, so the process has left the temporary folder by the time that
    // folder is deleted.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        serveArchive(QStringLiteral("ZeroDCE.onnx"), c.entries, c.digest);
        const RModel m = downloadToEnd(QStringLiteral("ZeroDCE"));
        EXPECT_EQ(m.state, c.state);
        EXPECT_TRUE(m.errorMsg.contains(QLatin1String(c.message))) << m.errorMsg.toStdString();
        // Exactly one alert, carrying the very message that the record keeps: what the user is
        // shown and what is stored must not drift apart.
        EXPECT_EQ(alerts.texts(), QStringList{m.errorMsg + QLatin1Char('|')});
        EXPECT_EQ(modelsFolderEntries(), QStringList{});
        // The entry "../../evil.onnx" climbs two levels. From a staging folder inside the models
        // folder that leads to the models folder's parent, so this is where the file would have
        // landed.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(AIKit::modelsFolderPath()).path() + QStringLiteral("/evil.onnx")));
    }
}

// Each failure is followed by a retry of the same row in the same view model, which shows that a
// broken transfer leaves no state behind that would block the next one.
TEST_F(ModelConfViewModelTest, TransferFailuresResetTheRecordAndARetryWorks) {
    struct Case {
        const char* name;
        HttpRoute route;
        const char* message;
    };
    const QByteArray good = makeZip({{QStringLiteral("u2net.onnx"), tinyModel()}, padding()});
    // The fifth value of a route makes the server stall and the sixth makes it drop the
    // connection; both are off where they are left out.
    const Case cases[] = {
        {"not found", HttpRoute{404, "gone", {}, {}}, "status 404"},
        {"stalled", HttpRoute{200, good, {}, {}, true}, "timed out"},
        {"dropped", HttpRoute{200, good, {}, {}, false, true}, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        serve(QStringLiteral("u2net.onnx"), c.route);
        // Only the stalled route gets one second, because nothing but the limit can end it. With
        // 30 s it would run into downloadToEnd's own wait, which is just as long.
        vm->setTimeoutInterval(c.route.stall ? 1 : 30);
        const RModel failed = downloadToEnd(QStringLiteral("u2net"));
        EXPECT_EQ(failed.state, ModelState::notDownload);
        EXPECT_TRUE(failed.errorMsg.contains(QLatin1String(c.message))) << failed.errorMsg.toStdString();
        EXPECT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(modelsFolderEntries(), QStringList{});

        serve(QStringLiteral("u2net.onnx"), HttpRoute{200, good, {}, {}});
        vm->setTimeoutInterval(30);
        EXPECT_EQ(downloadToEnd(QStringLiteral("u2net")).state, ModelState::downloaded);
        // Takes the compiled model away again; otherwise the next case would find it where it
        // expects an empty models folder.
        vm->removeModelFiles(stored(QStringLiteral("u2net")));
    }
}

TEST_F(ModelConfViewModelTest, ABodyPastWhatTheManifestAllowsIsCutOff) {
    const QByteArray archive = makeZip({{QStringLiteral("u2net.onnx"), tinyModel()}, padding()});
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    QByteArray listed = manifestJson({{QStringLiteral("u2net"), QStringLiteral("u2net.onnx.zip"), sha}});
    // Lists 4096 bytes for an archive that is longer. The replacement depends on manifestJson
    // writing the field exactly like this: if the spelling differs, replace() changes nothing and
    // the case loses its point.
    listed.replace("\"size\": 0", "\"size\": 4096");
    struct Case {
        const char* name;
        // In the second case two MiB of spaces follow the manifest. JSON allows white space after
        // the document, so its content stays valid and only its length can be objected to.
        QByteArray manifest;
    };
    // Sent without a length, as a server that doesn't know it does.
    const Case cases[] = {
        {"archive beyond its listed size", listed},
        {"manifest of megabytes", manifestJson({}) + QByteArray(2 << 20, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        // The seventh value leaves the length out of the answer. The limit can then not be checked
        // against a header and has to hold while the body is coming in.
        server.route("/corvane/u2net.onnx.zip", HttpRoute{200, archive, {}, {}, false, false, true});
        server.route("/corvane/manifest.json", HttpRoute{200, c.manifest, {}, {}, false, false, true});
        const RModel failed = downloadToEnd(QStringLiteral("u2net"));
        EXPECT_EQ(failed.state, ModelState::notDownload);
        EXPECT_TRUE(failed.errorMsg.contains(QLatin1String("larger than"))) << failed.errorMsg.toStdString();
        EXPECT_EQ(modelsFolderEntries(), QStringList{});
    }
}

TEST_F(ModelConfViewModelTest, ADownloadLeftRunningByTheLastProcessIsRepairedAtStart) {
    // The last process ended while it compiled: the row at 100 % with a Stop
    // button, the archive and the staging folder still there.
    setState(QStringLiteral("u2net"), ModelState::downloading, 1.0f);
    const RModel row = stored(QStringLiteral("u2net"));
    // Asks the installer for the path instead of spelling it out, so the leftovers lie where an
    // interrupted install would have put them.
    const QString staging = ModelInstaller::stagingFolder(AIKit::modelsFolderPath(), row.modelKey);
    ASSERT_TRUE(QDir().mkpath(staging));
    for (const QString& file : {row.archivePath(), staging + QStringLiteral("/u2net.onnx"),
                                AIKit::modelsFolderPath() + QStringLiteral("/u2net.onnx")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left");
    }
    // The store reaches the removal of files through this function rather than by calling the view
    // model, so it has to be set before the repair runs.
    StoreServices::shared().removeModelFiles = [](const RModel& m) { ModelConfViewModel::removeModelFiles(m); };
    ModelDBHelper::repairInterruptedDownloads();  // as the start-up runs it
    const RModel repaired = stored(QStringLiteral("u2net"));
    // Paused like a download the user stopped, but with its progress back at 0, whereas a user's
    // stop keeps the progress it had reached.
    EXPECT_EQ(repaired.state, ModelState::pause);
    EXPECT_EQ(repaired.progress, 0.0f);
    EXPECT_EQ(modelsFolderEntries().filter(QStringLiteral("u2net")), QStringList{});
    EXPECT_EQ(stored(QStringLiteral("ZeroDCE")).state, ModelState::notDownload) << "other rows stay as they are";
}

TEST_F(ModelConfViewModelTest, CancelMidwayPausesAndLeavesNoPartialFiles) {
    TricklingServer trickling(4 << 20);
    const RModel u2net = stored(QStringLiteral("u2net"));
    vm->download(u2net, trickling.base());
    // Qt reports progress at most every 300 ms, so this takes a few pieces.
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("u2net")).progress > 0; }));
    const float before = stored(QStringLiteral("u2net")).progress;
    // The cancel takes effect before it returns: the checks below find the record paused, the view
    // model idle and the partial files gone without another wait. Only the downloadEnded signal
    // comes later.
    vm->cancelDownload(stored(QStringLiteral("u2net")));
    const RModel paused = stored(QStringLiteral("u2net"));
    EXPECT_EQ(paused.state, ModelState::pause);
    EXPECT_FLOAT_EQ(paused.progress, before);
    // At one piece every 10 ms, a first report after some 300 ms covers about 30 of the 256
    // pieces, or 0.12 of the body. Half of it therefore leaves a wide margin for a slow machine.
    EXPECT_LT(paused.progress, 0.5f);
    EXPECT_TRUE(paused.errorMsg.isEmpty());
    EXPECT_FALSE(vm->isBusy());
    EXPECT_EQ(modelsFolderEntries(), QStringList{});

    // A new download at once starts again at 0; the end of the cancelled one,
    // which arrives after it started, must not disturb it.
    serveArchive(QStringLiteral("u2net.onnx"), {{QStringLiteral("u2net.onnx"), tinyModel()}});
    // The record handed over still carries the progress of the cancelled run; the stored row must
    // start again at 0 all the same.
    vm->download(paused, base());
    EXPECT_EQ(stored(QStringLiteral("u2net")).state, ModelState::downloading);
    EXPECT_FLOAT_EQ(stored(QStringLiteral("u2net")).progress, 0.0f);
    // Two ends are expected, the cancelled download's and the new one's. Waiting for just one
    // could look at the record while the second download is still running.
    ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
    EXPECT_EQ(stored(QStringLiteral("u2net")).state, ModelState::downloaded);
    EXPECT_TRUE(alerts.shown.empty()) << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(modelsFolderEntries(), QStringList{QStringLiteral("u2net.onnxc")});
}

TEST_F(ModelConfViewModelTest, OneDownloadAtATimeAndStopOfAnotherRowLeavesItRunning) {
    serveArchive(QStringLiteral("u2net.onnx"), {{QStringLiteral("u2net.onnx"), tinyModel()}, padding()});
    vm->download(stored(QStringLiteral("u2net")), base());
    // Called right after the first, with no wait between them, so u2net is still on its way. The
    // refusal must show in an alert and leave the ZeroDCE row untouched.
    vm->download(stored(QStringLiteral("ZeroDCE")), base());
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.texts(), QStringList{AppText::textCurrentHasUnfinishDownl() + QLatin1Char('|')});
    EXPECT_EQ(stored(QStringLiteral("ZeroDCE")).state, ModelState::notDownload);

    // A record left downloading by an earlier process: its stop only pauses it.
    setState(QStringLiteral("bsrgan"), ModelState::downloading, 0.3f);
    // The view model is busy, but with another row. The stop has to go by the record it is given
    // and not end whichever transfer happens to be running.
    vm->cancelDownload(stored(QStringLiteral("bsrgan")));
    EXPECT_EQ(stored(QStringLiteral("bsrgan")).state, ModelState::pause);

    // Neither the refused start nor the stop of the other row counts as an end, so the count
    // reaches 1 only through u2net.
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(stored(QStringLiteral("u2net")).state, ModelState::downloaded);
}

TEST_F(ModelConfViewModelTest, APaneMadeAgainReachesTheRunningDownload) {
    TricklingServer trickling(4 << 20);
    vm->download(stored(QStringLiteral("u2net")), trickling.base());
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("u2net")).progress > 0; }));

    ModelConfViewModel again;  // the models pane shown anew while the download runs
    // The running download is found through a static function, so a view model made later can
    // refuse a second start and pass on a stop, although it didn't begin the transfer itself.
    EXPECT_EQ(ModelConfViewModel::runningDownload(), vm.get());
    again.download(stored(QStringLiteral("ZeroDCE")), base());
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.texts(), QStringList{AppText::textCurrentHasUnfinishDownl() + QLatin1Char('|')});
    EXPECT_EQ(stored(QStringLiteral("ZeroDCE")).state, ModelState::notDownload);

    again.cancelDownload(stored(QStringLiteral("u2net")));
    EXPECT_FALSE(vm->isBusy());
    EXPECT_EQ(ModelConfViewModel::runningDownload(), nullptr);
    // The counter is connected to `vm` alone. Reaching 1 shows that the stop given to `again`
    // ended the download in the view model that owns it.
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(stored(QStringLiteral("u2net")).state, ModelState::pause);
    EXPECT_EQ(modelsFolderEntries(), QStringList{});
}

TEST_F(ModelConfViewModelTest, DeleteRemovesFilesAfterConfirmationButNeverBuiltInModels) {
    serveArchive(QStringLiteral("ZeroDCE.onnx"), {{QStringLiteral("ZeroDCE.onnx"), tinyModel()}});
    ASSERT_EQ(downloadToEnd(QStringLiteral("ZeroDCE")).state, ModelState::downloaded);
    // Plants an old message on the row, so that the check after the deletion can tell that
    // deleting resets state and progress but leaves errorMsg as it was.
    setState(QStringLiteral("ZeroDCE"), ModelState::downloaded, 1, QStringLiteral("an older failure"));

    // The second button declines, and then the record and the files must be exactly as before.
    alerts.answer = tessel::ModalResponse::secondButton;
    vm->deleteModel(stored(QStringLiteral("ZeroDCE")));
    EXPECT_EQ(stored(QStringLiteral("ZeroDCE")).state, ModelState::downloaded);
    EXPECT_EQ(modelsFolderEntries(), QStringList{QStringLiteral("ZeroDCE.onnxc")});
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].style, tessel::AlertStyle::warning);
    EXPECT_EQ(alerts.shown[0].informativeText, tessel::MText::sysDelete() + QStringLiteral(" ZeroDCE"));

    alerts.answer = tessel::ModalResponse::firstButton;
    vm->deleteModel(stored(QStringLiteral("ZeroDCE")));
    const RModel deleted = stored(QStringLiteral("ZeroDCE"));
    EXPECT_EQ(deleted.state, ModelState::notDownload);
    EXPECT_FLOAT_EQ(deleted.progress, 0.0f);
    EXPECT_EQ(deleted.errorMsg, QStringLiteral("an older failure"));
    EXPECT_EQ(modelsFolderEntries(), QStringList{});

    // A built-in model: refused with a message, its files stay.
    alerts.shown.clear();
    // Made by hand so that there is something on disk that a wrong deletion would take away.
    ASSERT_TRUE(QDir().mkpath(AIKit::modelsFolderPath() + QStringLiteral("/Resr.onnxc")));
    vm->deleteModel(stored(QStringLiteral("Resr")));
    // This message is waited for, whereas the confirmation above was already recorded when
    // deleteModel returned.
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown[0].informativeText, AppText::textAppEmbedModelCantDelete());
    EXPECT_EQ(stored(QStringLiteral("Resr")).state, ModelState::embed);
    EXPECT_EQ(modelsFolderEntries(), QStringList{QStringLiteral("Resr.onnxc")});
}

TEST_F(ModelConfViewModelTest, LocalFolderOriginCopiesWithProgressCancelsAndChecksItsManifest) {
    QTemporaryDir originDir;
    const QString folder = originDir.filePath(QStringLiteral("models"));
    // Large enough to be copied in many slices.
    const QByteArray archive = makeZip({{QStringLiteral("ZeroDCE.onnx"), tinyModel()},
                                        {QStringLiteral("notes/padding.bin"), QByteArray(96 << 20, 'p')}});
    // The folder now holds the archive and a manifest.json that lists it; the cases at the end
    // copy the one and remove the other.
    writeOriginFolder(folder, QStringLiteral("ZeroDCE"), archive);
    const QString base = QUrl::fromLocalFile(folder).toString();

    vm->download(stored(QStringLiteral("ZeroDCE")), base);
    // The cancel has to catch the copy between its first report and its end, which is what the
    // archive's size is for: a small file could be finished before the stop is called.
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("ZeroDCE")).progress > 0; }));
    vm->cancelDownload(stored(QStringLiteral("ZeroDCE")));
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    const RModel paused = stored(QStringLiteral("ZeroDCE"));
    EXPECT_EQ(paused.state, ModelState::pause);
    EXPECT_LT(paused.progress, 1.0f);
    EXPECT_EQ(modelsFolderEntries(), QStringList{});

    std::vector<float> progress;
    ModelObserver observer(db(), stored(QStringLiteral("ZeroDCE")).key);
    QObject::connect(&observer, &ModelObserver::changed, [&](const RModel& m) { progress.push_back(m.progress); });
    const RModel m = downloadToEnd(QStringLiteral("ZeroDCE"), base);
    EXPECT_EQ(m.state, ModelState::downloaded) << m.errorMsg.toStdString();
    EXPECT_TRUE(alerts.shown.empty()) << alerts.texts().join('\n').toStdString();
    // At least three reports lie strictly between 0 and 1, so a copy that told only its start and
    // its end would fail here.
    EXPECT_GT(std::count_if(progress.begin(), progress.end(), [](float p) { return p > 0 && p < 1; }), 2);
    EXPECT_EQ(modelsFolderEntries(), QStringList{QStringLiteral("ZeroDCE.onnxc")});
    // The origin keeps its archive: it was copied, not moved.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ZeroDCE.onnx.zip")));

    // A row the folder's manifest doesn't list, and a folder without manifest, are refused.
    struct Case {
        const char* name;
        bool manifest;
        const char* message;
    };
    // The order matters: the unlisted case needs the manifest that the second case deletes.
    for (const Case c : {Case{"unlisted", true, "doesn't offer u2net"}, Case{"no manifest", false, "manifest.json"}}) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        // Puts an archive for u2net in place, so that only the manifest speaks against it. The
        // second time round the file exists already, and QFile::copy, which doesn't overwrite,
        // leaves it there.
        QFile::copy(folder + QStringLiteral("/ZeroDCE.onnx.zip"), folder + QStringLiteral("/u2net.onnx.zip"));
        if (!c.manifest)
            QFile::remove(folder + QStringLiteral("/manifest.json"));
        const RModel refused = downloadToEnd(QStringLiteral("u2net"), base);
        EXPECT_EQ(refused.state, ModelState::notDownload);
        EXPECT_TRUE(refused.errorMsg.contains(QLatin1String(c.message))) << refused.errorMsg.toStdString();
        EXPECT_TRUE(waitUntil([&] { return alerts.shown.size() == 1u; }));
        EXPECT_EQ(alerts.texts(), QStringList{refused.errorMsg + QLatin1Char('|')});
        EXPECT_EQ(modelsFolderEntries(), QStringList{QStringLiteral("ZeroDCE.onnxc")});
    }
}

// What a fresh first start finds: the model folder built with the program is
// origin A, and each model it holds downloads, passes its digest and compiles.
// One model a test, so that their compilations run side by side.
class BuiltModelFolder : public ModelConfViewModelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BuiltModelFolder, IsTheDefaultOriginAndTheModelInstalls) {
    ModelSources::serverA().reset();
    const QString expected = QUrl::fromLocalFile(QStringLiteral(CORVANE_BUILD_DIR "/resources/models")).toString();
    ASSERT_EQ(ModelSources::origin(ModelSource::a), expected);
    // For a folder the base address is the origin itself. A web address gets a path appended, as
    // ModelSourcesTest shows further down.
    EXPECT_EQ(ModelSources::baseURL(ModelSource::a), expected);
    vm->setTimeoutInterval(60);
    const QString key = QString::fromLatin1(GetParam());
    // Uses the overload that takes a source and not an address, so finding A's address is part of
    // what is tested.
    vm->download(stored(key), ModelSource::a);
    ASSERT_TRUE(waitUntil([&] { return ended > 0; }, std::chrono::seconds(240)));
    const RModel m = stored(key);
    EXPECT_EQ(m.state, ModelState::downloaded) << m.errorMsg.toStdString();
    EXPECT_TRUE(QFileInfo(m.compiledModelPath() + QStringLiteral("/meta.json")).isFile());
    // The network enlarges by the factor its row is named after.
    if (const int factor = superResolutionFactor(m.modelKey)) {
        const QJsonObject meta =
            QJsonDocument::fromJson(fileBytes(m.compiledModelPath() + QStringLiteral("/meta.json"))).object();
        EXPECT_EQ(meta.value(QStringLiteral("scale")).toDouble(), factor);
        EXPECT_EQ(m.processType, ModelProcessType::freeInOut);
    }
    EXPECT_TRUE(alerts.shown.empty()) << alerts.texts().join('\n').toStdString();
}

// Each key doubles as the name of its test, where GoogleTest accepts only letters, digits and
// underscores. A key with a dash or a dot would have to be converted in the lambda.
INSTANTIATE_TEST_SUITE_P(Each, BuiltModelFolder,
                         ::testing::Values("bsrgan", "aesrgan", "MMRealSRGAN", "u2net", "ZeroDCE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ModelSourcesTest, BaseAddressesComeFromTheSettings) {
    ModelSources::serverA().reset();
    // Unset, A is the model folder built or installed with the program; it holds the archives itself.
    ASSERT_FALSE(ModelSources::defaultOrigin().isEmpty());
    EXPECT_EQ(ModelSources::baseURL(ModelSource::a), ModelSources::defaultOrigin());
    EXPECT_EQ(ModelSources::originName(ModelSource::a), AppText::get(QStringLiteral("textModelOriginThisComputer")));
    ModelSources::serverA().set(QStringLiteral("https://models.example.org/"));
    EXPECT_EQ(ModelSources::originName(ModelSource::a), QStringLiteral("models.example.org"));
    ModelSources::serverB().reset();
    // The address was set with a slash at its end, and the result still has a single slash before
    // the path that is appended.
    EXPECT_EQ(ModelSources::baseURL(ModelSource::a),
              QStringLiteral("https://models.example.org/Dunmere/Corvane/resolve/main"));
    // Without a setting B yields an empty string, where A falls back to the local model folder.
    EXPECT_EQ(ModelSources::baseURL(ModelSource::b), QString());
    ModelSources::serverB().set(QStringLiteral("https://dl.example.org"));
    EXPECT_EQ(RModel(QStringLiteral("u2net"), ModelState::notDownload, QStringLiteral("u2net.onnx"), {}, {}, 0)
                  .downloadURL(ModelSources::baseURL(ModelSource::b))
                  .toString(),
              QStringLiteral("https://dl.example.org/corvane/u2net.onnx.zip"));
    // The settings are shared by the whole program, so both go back to unset for the tests that
    // follow.
    ModelSources::serverA().reset();
    ModelSources::serverB().reset();
}

#include "ModelConfViewModel_test.moc"
