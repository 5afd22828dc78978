/*
 * Drives Downloader against a local HTTP server and checks the files, errors, progress and
 * requests that result. Most tests set up routes, start a run that writes into a temporary folder,
 * wait for its outcome and then look at the folder, counting hidden files so that leftovers show.
 * The first tests use Downloader objects with callbacks; the last ones use Downloader::fetch,
 * which gives a QFuture that carries the error as an exception. A run's result is itself an
 * optional error, so an empty one means success.
 */
#include "models/Downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using namespace corvane;
using corvane::test::fileBytes;
using corvane::test::HttpRoute;
using corvane::test::LocalHttpServer;
using corvane::test::waitUntil;
using Policy = Downloader::CachePolicy;
using Kind = DownloadingError::Kind;

namespace {

// Two levels of optional: `result` is unset until the completion has run, and the Result inside
// holds a value only when the run failed. Hence `run.result->has_value()` being true means an
// error.
struct RunOutcome {
    std::optional<Downloader::Result> result;
    QVector<float> fractions;
};

// The callbacks are attached after construction, so a run must still deliver its outcome to a
// completion registered late, even when it has no items.
RunOutcome runToEnd(Downloader* d) {
    RunOutcome run;
    d->onFractionProgress([&](float f) { run.fractions << f; });
    d->completion([&](const Downloader::Result& r) { run.result = r; });
    EXPECT_TRUE(waitUntil([&] { return run.result.has_value(); }, std::chrono::seconds(20)));
    return run;
}

// GoogleTest builds a new fixture for each test, so the folder starts empty and the server's
// request counts start at zero. That is what lets tests assert exact numbers of files and
// requests.
class DownloaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LocalHttpServer server;
    QString dest(const QString& name) const { return dir.filePath(name); }
    Downloader::Item item(const QByteArray& path, const QString& name) const {
        return {server.url(path), dest(name), std::nullopt, std::nullopt, {}};
    }
};

}  // namespace

TEST_F(DownloaderTest, DownloadsEveryItemWithProgressAndStampsLastModified) {
    const QDateTime stamp(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    server.route("/a.zip", HttpRoute{200, QByteArray(300000, 'a'), {}, stamp});
    server.route("/b.zip", HttpRoute{200, QByteArray(100000, 'b'), {}, {}});
    // The `true` asks for sizes to be probed before the transfer, seen below as one HEAD request.
    // Here the probes add up to 300000 + 100000 = 400000 bytes, the total that the last fraction
    // is measured against.
    auto* d = new Downloader({item("/a.zip", "a.zip"), item("/b.zip", "b.zip")}, true,
                             Policy::reloadIgnoringLocalCacheData, 30);
    const RunOutcome run = runToEnd(d);
    ASSERT_FALSE(run.result->has_value()) << run.result->value().describe().toStdString();
    EXPECT_EQ(fileBytes(dest("a.zip")).size(), 300000);
    EXPECT_EQ(fileBytes(dest("b.zip")), QByteArray(100000, 'b'));
    EXPECT_EQ(QFileInfo(dest("a.zip")).lastModified().toUTC(), stamp);
    ASSERT_FALSE(run.fractions.isEmpty());
    EXPECT_FLOAT_EQ(run.fractions.last(), 1.0f);  // bytes over the probed total
    EXPECT_EQ(server.count("HEAD", "/a.zip"), 1);
    // No temporary file is left beside the destinations.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    delete d;
}

TEST_F(DownloaderTest, UnchangedFileIsNotFetchedAgain) {
    const QDateTime stamp(QDate(2024, 3, 1), QTime(10, 0, 0), QTimeZone::utc());
    server.route("/m.zip", HttpRoute{200, "model", {}, stamp});
    for (bool precise : {true, false}) {
        auto* first =
            new Downloader({item("/m.zip", "m.zip")}, precise, Policy::returnCacheDataIfUnmodifiedElseLoad, 30);
        ASSERT_FALSE(runToEnd(first).result->has_value());
        // Counts add up over both passes, so the baseline is taken after the first download. With
        // the probe it is 1 and stays 1; in the second pass the first download makes it 2 and the
        // conditional GET makes it 3.
        const int gets = server.count("GET", "/m.zip");
        auto* second =
            new Downloader({item("/m.zip", "m.zip")}, precise, Policy::returnCacheDataIfUnmodifiedElseLoad, 30);
        ASSERT_FALSE(runToEnd(second).result->has_value());
        // With the probe: no GET at all; without: a GET answered 304.
        EXPECT_EQ(server.count("GET", "/m.zip"), precise ? gets : gets + 1);
        // The last request belongs to the second run: the HEAD probe in the precise pass, the GET
        // in the other. Either one must carry the condition.
        EXPECT_TRUE(server.requests().last().headers.contains("if-modified-since"));
        EXPECT_EQ(fileBytes(dest("m.zip")), QByteArray("model"));
        // Without this the next pass would start with a file on disk, and its first run would no
        // longer be a plain download.
        QFile::remove(dest("m.zip"));
        delete first;
        delete second;
    }
}

TEST_F(DownloaderTest, FailuresGiveTheirErrorAndLeaveNoFile) {
    server.route("/slow", HttpRoute{200, "x", {}, {}, true});
    server.route("/drop", HttpRoute{200, QByteArray(200000, 'd'), {}, {}, false, true});
    // Only the stalled route relies on the short time-out: on a busy machine the
    // others must not run into it.
    struct Case {
        QByteArray path;
        Kind kind;
        int status;
        double timeout;
    };
    const Case cases[] = {
        {"/missing", Kind::response, 404, 20}, {"/slow", Kind::timeout, 0, 0.5}, {"/drop", Kind::network, 0, 20}};
    for (const Case& c : cases) {
        auto* d = new Downloader({item(c.path, "out.bin")}, false, Policy::reloadIgnoringLocalCacheData, c.timeout);
        const RunOutcome run = runToEnd(d);
        ASSERT_TRUE(run.result->has_value()) << c.path.constData();
        EXPECT_EQ(run.result->value().kind, c.kind) << c.path.constData();
        // The status is filled in for Kind::response alone among these cases; /drop expects 0
        // although its route is set up with status 200.
        EXPECT_EQ(run.result->value().httpStatus, c.status);
        // The three cases share one destination name, so this must hold after each failure. Hidden
        // entries are listed as well, which also catches an abandoned temporary file.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.path.constData();
        delete d;
    }
    // A retry after the server is mended succeeds.
    server.route("/drop", HttpRoute{200, "whole", {}, {}});
    // The same path now has a complete route, and the same destination is used again, so nothing
    // from the broken transfer may get in the way.
    auto* retry = new Downloader({item("/drop", "out.bin")}, false, Policy::reloadIgnoringLocalCacheData, 30);
    EXPECT_FALSE(runToEnd(retry).result->has_value());
    EXPECT_EQ(fileBytes(dest("out.bin")), QByteArray("whole"));
    delete retry;
}

TEST_F(DownloaderTest, MissingFolderIsAnIoError) {
    server.route("/f", HttpRoute{200, "f", {}, {}});
    // The server would answer 200, so the error has to come from the destination: the downloader
    // doesn't create missing parent folders.
    auto* d = new Downloader({{server.url("/f"), dir.filePath("no/such/f"), {}, {}, {}}}, false,
                             Policy::reloadIgnoringLocalCacheData, 30);
    const RunOutcome run = runToEnd(d);
    ASSERT_TRUE(run.result->has_value());
    EXPECT_EQ(run.result->value().kind, Kind::io);
    delete d;
}

TEST_F(DownloaderTest, FileThatCantBeWrittenIsAnIoError) {
    server.route("/big", HttpRoute{200, QByteArray(16 << 20, 'b'), {}, {}});
    // Files may not grow past 1 MiB while this runs: the write fails with EFBIG.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ terminates the process. Ignoring it turns the oversized write into an
    // ordinary error that the downloader can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, to 1048576 bytes against a body of 16777216. The hard limit
    // stays, so the process may raise the soft one again without privileges.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto* d = new Downloader({item("/big", "big.bin")}, false, Policy::reloadIgnoringLocalCacheData, 30);
    const RunOutcome run = runToEnd(d);
    // The limit and the signal handler apply to the whole process, so both are restored before the
    // assertions, since a failing ASSERT leaves the test at once.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(run.result->has_value());
    EXPECT_EQ(run.result->value().kind, Kind::io);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    delete d;
}

TEST_F(DownloaderTest, CancelEndsTheRunOnceAndKeepsTheOldFile) {
    server.route("/slow", HttpRoute{200, "x", {}, {}, true});
    QFile old(dest("keep.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    auto* d = new Downloader({item("/slow", "keep.bin")}, false, Policy::reloadIgnoringLocalCacheData, 30);
    std::optional<Downloader::Result> first, second;
    d->completion([&](const Downloader::Result& r) { first = r; });
    // A second completion adds to the first instead of replacing it; both must receive the
    // outcome.
    d->completion([&](const Downloader::Result& r) { second = r; });
    // Cancelling waits until the server has seen the GET, so it hits a transfer in progress and
    // not a run that has yet to start.
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", "/slow") == 1; }));
    d->cancel();
    d->cancel();
    // No events are processed between cancel() and this check, so the completions must have run by
    // the time cancel() returns. The repeated cancel() has to be harmless.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->value().kind, Kind::cancelled);
    EXPECT_EQ(second->value().kind, Kind::cancelled);
    // Gives work still queued by the cancelled transfer a chance to run before the old file is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(fileBytes(dest("keep.bin")), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    delete d;
}

TEST_F(DownloaderTest, EmptyRunSucceedsAtOnceAndOutsideHttpIsRefused) {
    auto* empty = new Downloader({}, true, Policy::reloadIgnoringLocalCacheData, 30);
    EXPECT_FALSE(runToEnd(empty).result->has_value());
    delete empty;
    // Plain http to an outside host must end as Kind::insecure, not as a network error.
    auto* plain = new Downloader({{QUrl("http://example.com/m.zip"), dest("m.zip"), {}, {}, {}}}, false,
                                 Policy::reloadIgnoringLocalCacheData, 30);
    const RunOutcome run = runToEnd(plain);
    ASSERT_TRUE(run.result->has_value());
    EXPECT_EQ(run.result->value().kind, Kind::insecure);
    delete plain;
}

TEST(DownloaderProgress, FractionRules) {
    using P = Downloader::Progress;
    // Per item when the total is unknown: half of the second of four items.
    EXPECT_FLOAT_EQ((P{0, std::nullopt, 1, 4, 50, 100}.fractionCompleted()), 0.375f);
    // With a known total, bytes decide: 250 / 1000 = 0.25. The per-item rule agrees here, (0 + 250
    // / 500) / 2.
    EXPECT_FLOAT_EQ((P{250, 1000, 0, 2, 250, 500}.fractionCompleted()), 0.25f);
    // An item of unknown size adds nothing while it is under way, so the second of two items gives
    // (1 + 0) / 2 = 0.5.
    EXPECT_FLOAT_EQ((P{0, std::nullopt, 1, 2, 0, std::nullopt}.fractionCompleted()), 0.5f);
    EXPECT_EQ(httpDate(QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc())),
              QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"));
    EXPECT_FALSE(parseHttpDate(QStringLiteral("yesterday")).has_value());
}

namespace {
// The future's outcome once it has finished: none for success, else the run's error.
std::optional<DownloadingError> failureOf(QFuture<void> future) {
    // waitForFinished rethrows the exception stored in the future, which is how the run's error
    // gets out. An exception of another type isn't caught here and passes on to the test.
    try {
        future.waitForFinished();
    } catch (const DownloadFailure& failure) {
        return failure.error();
    }
    return std::nullopt;
}
}  // namespace

TEST_F(DownloaderTest, FetchAwaitsTheRunWithEachProgressForm) {
    server.route("/a", HttpRoute{200, QByteArray(1000, 'a'), {}, {}});
    server.route("/b", HttpRoute{200, QByteArray(3000, 'b'), {}, {}});
    QVector<float> fractions;
    QVector<qint64> bytes;
    int reports = 0;
    // One observer for each progress form, and last an empty one, since a fetch must also work
    // with nobody listening.
    const Downloader::Observer observers[] = {
        Downloader::Observer::fraction([&](float f) { fractions << f; }),
        Downloader::Observer::bytes([&](qint64 done, std::optional<qint64>) { bytes << done; }),
        Downloader::Observer::values(
            [&](qint64, std::optional<qint64>, qint64, qint64, std::optional<qint64>) { ++reports; }),
        Downloader::Observer::progress([&](const Downloader::Progress&) { ++reports; }),
        {},
    };
    for (const auto& observer : observers) {
        // Removing both files makes the content check depend on this round's download, not on what
        // the previous observer's round left.
        QFile::remove(dest("a.bin"));
        QFile::remove(dest("b.bin"));
        QFuture<void> done = Downloader::fetch(
            QVector<QPair<QUrl, QString>>{{server.url("/a"), dest("a.bin")}, {server.url("/b"), dest("b.bin")}},
            observer, true, Policy::reloadIgnoringLocalCacheData, 30);
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
        EXPECT_FALSE(failureOf(done));
        EXPECT_EQ(fileBytes(dest("b.bin")), QByteArray(3000, 'b'));
    }
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_FLOAT_EQ(fractions.last(), 1.0f);
    // Fractions come from a single observer's round, so they must never go backwards, even when
    // the run moves from the first file to the second.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    ASSERT_FALSE(bytes.isEmpty());
    // The byte count runs over the whole fetch, not per file: 1000 + 3000 = 4000.
    EXPECT_EQ(bytes.last(), 4000);
    EXPECT_GE(reports, 2);

    // A fetch without items must finish successfully without contacting the server, so the request
    // count has to stay as it is here.
    const int before = int(server.requests().size());
    QFuture<void> nothing =
        Downloader::fetch(QVector<Downloader::Item>{}, {}, true, Policy::reloadIgnoringLocalCacheData, 30);
    ASSERT_TRUE(waitUntil([&] { return nothing.isFinished(); }));
    EXPECT_FALSE(failureOf(nothing));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(DownloaderTest, FetchFailsWithTheRunsErrorAndCancelFromAnyThreadStopsIt) {
    // No route is registered for this path, so the server answers 404 and the future must carry
    // that status.
    QFuture<void> missing = Downloader::fetch(QVector<Downloader::Item>{item("/none", "none.bin")}, {}, false,
                                              Policy::reloadIgnoringLocalCacheData, 30);
    ASSERT_TRUE(waitUntil([&] { return missing.isFinished(); }));
    const auto error = failureOf(missing);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::response);
    EXPECT_EQ(error->httpStatus, 404);

    server.route("/slow", HttpRoute{200, "x", {}, {}, true});
    QFile old(dest("keep.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QFuture<void> slow = Downloader::fetch(QVector<Downloader::Item>{item("/slow", "keep.bin")}, {}, false,
                                           Policy::reloadIgnoringLocalCacheData, 30);
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", "/slow") == 1; }));
    // Copies of a QFuture share one state, so cancelling the captured copy cancels `slow`. The
    // lambda is mutable because cancel() isn't const, and join() makes sure the request was made
    // before the wait below.
    std::thread([slow]() mutable { slow.cancel(); }).join();
    ASSERT_TRUE(waitUntil([&] { return slow.isFinished(); }));
    EXPECT_TRUE(slow.isCanceled());
    // The run itself ended: its transfer is gone and the old file is whole.
    ASSERT_TRUE(waitUntil([&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1; }));
    EXPECT_EQ(fileBytes(dest("keep.bin")), QByteArray("old"));

    // Cancelling after the end changes nothing.
    QFuture<void> ended =
        Downloader::fetch(QVector<Downloader::Item>{}, {}, false, Policy::reloadIgnoringLocalCacheData, 30);
    // The future must have finished before cancel() is called, otherwise this would test
    // cancelling a live run instead of a completed one.
    ASSERT_TRUE(waitUntil([&] { return ended.isFinished(); }));
    ended.cancel();
    EXPECT_FALSE(failureOf(ended));
}
