// The start-up warm-up: project repair, catalogue seeding, the built-in models'
// installation, and the archive checks of the extractor.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <mutex>

#include "StoreFixture.h"
#include "ZipMaker.h"
#include "store/LogMan.h"
#include "store/ZipExtractor.h"
#include "runner/RunnerServices.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

// A failed ASSERT_TRUE marks the test as failed but returns only from this helper; the caller goes
// on. The macro also requires the helper to return void.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Flushes first, so that lines logged just before the call are in the file when it is read.
QString logText() {
    LogMan::shared().flush();
    return fileText(LogMan::shared().logFileURL());
}

class WarmUpTest : public StoreTest {
protected:
    void SetUp() override {
        // Must come first: it saves the services that are replaced below.
        StoreTest::SetUp();
        // The models folder is not part of the test's temporary folder, so models left by an
        // earlier test would count as installed here.
        QDir(modelsFolder()).removeRecursively();
        QDir().mkpath(modelsFolder());
        // A compiler that moves "K.onnx" into "K.onnxc/" as the real one does.
        StoreServices::shared().compileModel = [this](const QString& key) -> QString {
            {
                // Guards the list in case the compiler is called off the test's thread. The tests
                // read compiled_ without the lock, after install has returned.
                std::lock_guard lock(mutex_);
                compiled_ << key;
            }
            // Comes after the key is noted, so failed attempts are listed too. A non-empty result
            // is the error text, an empty one means success.
            if (failCompile_)
                return QStringLiteral("OpenCV can't read the model");
            const QString dir = modelsFolder() + QLatin1Char('/');
            if (!QFile::exists(dir + key + QStringLiteral(".onnx")))
                return QStringLiteral("no source");
            QDir().mkpath(dir + key + QStringLiteral(".onnxc"));
            // A move, not a copy: afterwards the plain .onnx file is gone, which the installation
            // test checks.
            QFile::rename(dir + key + QStringLiteral(".onnx"), dir + key + QStringLiteral(".onnxc/model.onnx"));
            // Written last. A model folder without meta.json counts as unfinished and is compiled
            // again.
            writeFile(dir + key + QStringLiteral(".onnxc/meta.json"), "{}");
            return {};
        };
        StoreServices::shared().reportError = [this](const QString& d) { reports_ << d; };
    }
    // Writes both files a finished model needs. The content "net" differs from that of
    // builtInArchive, so a test can tell whether a model was replaced.
    void installCompiled(const QStringList& keys) {
        for (const QString& key : keys) {
            writeFile(modelsFolder() + QLatin1Char('/') + key + QStringLiteral(".onnxc/model.onnx"), "net");
            writeFile(modelsFolder() + QLatin1Char('/') + key + QStringLiteral(".onnxc/meta.json"), "{}");
        }
    }
    // Packs the three built-in models with the kind of __MACOSX entries macOS adds to archives,
    // which must not be unpacked. Extra entries go to the end, so valid ones precede a bad one.
    QString builtInArchive(std::vector<ZipEntry> extra = {}) {
        std::vector<ZipEntry> entries{{QStringLiteral("Resr.onnx"), "resr"},
                                      {QStringLiteral("ResrNDN.onnx"), "ndn"},
                                      {QStringLiteral("ResrAni.onnx"), "ani"},
                                      {QStringLiteral("__MACOSX/"), {}},
                                      {QStringLiteral("__MACOSX/._Resr.onnx"), "junk"}};
        entries.insert(entries.end(), extra.begin(), extra.end());
        const QString path = tempPath(QStringLiteral("embed.models.zip"));
        makeZip(path, entries);
        return path;
    }
    // Runs the installation and waits for its end; false when it reported none.
    std::optional<bool> install(const QString& archive) {
        // The spy must exist before the installation starts, or an early signal would be missed.
        QSignalSpy done(&MDBHelper::shared(), &MDBHelper::embeddedModelsInstalled);
        // False means that no installation was started, so there is no signal to wait for. Callers
        // must tell this empty result from a contained false, which means that an installation ran
        // and failed.
        if (!MDBHelper::shared().installEmbeddedModels(archive))
            return std::nullopt;
        if (!waitUntil([&] { return done.count() > 0; }))
            return std::nullopt;
        return done[0][0].toBool();
    }

    std::mutex mutex_;
    QStringList compiled_, reports_;
    RecordingAlerts alerts_;
    bool failCompile_ = false;
};

// Stores projects in the states a stopped program can leave behind, checks what the warm-up makes
// of each, then runs it again and expects no write at all.
TEST_F(WarmUpTest, RepairsLeftoverProjectsAndIsStableOnTheSecondRun) {
    // With the models in place and the catalogue seeded, the warm-up has only projects to repair.
    // Seeding also has to come before addProject, which looks up the "Resr" row.
    installCompiled(MDBHelper::embeddedModelKeys());
    ModelDBHelper::initAIModels();
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-100);
    VProject running = addProject(ProjectState::running, 0, t0);
    {
        // addProject takes no frame counts, so they are stored by a second write; the repair must
        // keep them.
        WriteTransaction txn;
        running.finish_frames = 120;
        running.real_frames = 300;
        txn.update(running);
    }
    const VProject framed = addProject(ProjectState::framed, 0, t0.addSecs(1));
    const VProject extract = addProject(ProjectState::extract, 0, t0.addSecs(2));
    const VProject combine = addProject(ProjectState::combine, 0, t0.addSecs(3));
    const VProject deleted = addProject(ProjectState::deleted, 0, t0.addSecs(4));
    // The order numbers 7 and 3 are not zero on purpose: the finished project's is reset to 0, the
    // stopped one's stays 3.
    const VProject finished = addProject(ProjectState::finish, 7, t0.addSecs(5));
    const VProject stopped = addProject(ProjectState::stop, 3, t0.addSecs(6));
    // A run killed after its verified output was written, and one killed while
    // it removed its frames.
    QTemporaryDir cache;
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache.path()));
    // Both get an existing output file below. It makes the running project end as finished, where
    // the one without an output ends as paused.
    VProject written = addProject(ProjectState::running, 0, t0.addSecs(7));
    VProject cleaning = addProject(ProjectState::finish, 0, t0.addSecs(8));
    for (VProject* p : {&written, &cleaning}) {
        p->out_file = cache.filePath(p->pid + QStringLiteral("/clip.mp4"));
        // The five bytes of "video" are the cache size expected once everything else in the folder
        // is removed.
        writeFile(p->out_file, "video");
        WriteTransaction txn;
        txn.update(*p);
    }
    // Leftovers of each kind: frames, a partly written frame and audio. All of them must go while
    // clip.mp4 stays.
    for (const char* name : {"001.png", "001_.png", "002_.png.part", "audio.flac", "audio.aac"})
        writeFile(cache.filePath(cleaning.pid + QLatin1Char('/') + QLatin1String(name)), "frame");

    MDBHelper::shared().warmUp();

    struct Expect {
        // A reference, so the projects must outlive the table; they are locals of the same test.
        const VProject& project;
        ProjectState state;
        OrderGroup group;
        qint64 orderNum;
    };
    const Expect expected[] = {
        {running, ProjectState::pause, OrderGroup::runnable, 0},
        {framed, ProjectState::pause, OrderGroup::runnable, 0},
        {extract, ProjectState::pause, OrderGroup::runnable, 0},
        {written, ProjectState::finish, OrderGroup::finish, 0},
        {combine, ProjectState::combine, OrderGroup::runnable, 0},
        {finished, ProjectState::finish, OrderGroup::finish, 0},
        {stopped, ProjectState::stop, OrderGroup::stop, 3},
    };
    for (const Expect& e : expected) {
        // Reads the stored row again, because the local copies still hold the values from before
        // the warm-up.
        const auto now = db().thaw(e.project);
        ASSERT_TRUE(now) << e.project.pid.toStdString();
        EXPECT_EQ(now->state, e.state) << e.project.displayName().toStdString();
        EXPECT_EQ(now->order_group, e.group) << e.project.displayName().toStdString();
        EXPECT_EQ(now->order_num, e.orderNum) << e.project.displayName().toStdString();
    }
    // A project in the deleted state is not repaired; its row is removed.
    EXPECT_FALSE(db().thaw(deleted));
    const QDir cleaned(cache.filePath(cleaning.pid));
    // The clean-up may end after warmUp returns. Its stored size of 5 bytes shows that it is done,
    // and only then is the folder listed.
    EXPECT_TRUE(waitUntil([&] { return db().thaw(cleaning)->cache_size == 5; }));
    EXPECT_EQ(cleaned.entryList(QDir::Files), QStringList{QStringLiteral("clip.mp4")});
    EXPECT_EQ(db().thaw(running)->finish_frames, 120);
    EXPECT_EQ(db().thaw(running)->real_frames, 300);
    EXPECT_TRUE(logText().contains(QStringLiteral("fixed video ") + running.displayName() +
                                   QStringLiteral(" state to 'pause'")));

    const auto projectsBefore = db().projects();
    const auto modelsBefore = db().models();
    // The spies are made after the first run, so they count only the second one. No signal and
    // equal rows together show that a repaired database is left alone.
    QSignalSpy projectsChanged(&db(), &Database::projectsChanged);
    QSignalSpy modelsChanged(&db(), &Database::modelsChanged);
    MDBHelper::shared().warmUp();
    EXPECT_EQ(projectsChanged.count(), 0);
    EXPECT_EQ(modelsChanged.count(), 0);
    EXPECT_EQ(db().models(), modelsBefore);
    const auto projectsAfter = db().projects();
    // Must stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(projectsAfter.size(), projectsBefore.size());
    for (size_t i = 0; i < projectsAfter.size(); ++i)
        EXPECT_TRUE(projectsAfter[i].samePersistedFields(projectsBefore[i]));
}

// Checks the full catalogue in an empty database first, then that seeding a partly filled one adds
// only what is absent.
TEST_F(WarmUpTest, SeedingFillsTheCatalogueAndAddsMissingRows) {
    ModelDBHelper::initAIModels();
    const auto models = db().models();
    // The order matters: a key's index here must equal both its mOrder and its place in the result
    // of models().
    const QStringList keys{"Resr",     "ResrNDN", "ResrAni",    "colorizerA", "u2net",   "pen1",
                           "animegan", "ZeroDCE", "StableLLVE", "bsrgan",     "aesrgan", "MMRealSRGAN"};
    ASSERT_EQ(models.size(), 12u);
    for (size_t i = 0; i < models.size(); ++i) {
        EXPECT_EQ(models[i].modelKey, keys[int(i)]);
        EXPECT_EQ(models[i].mOrder, qint64(i));
        EXPECT_EQ(models[i].fileName, keys[int(i)] + QStringLiteral(".onnx"));
        // The first three rows are the models built into the program, the same three that
        // builtInArchive packs; the other nine start as not downloaded.
        EXPECT_EQ(models[i].state, i < 3 ? ModelState::embed : ModelState::notDownload);
    }
    // The low-light model has a fixed input; the super-resolution rows take the frame as it is.
    EXPECT_EQ(models[7].processType, ModelProcessType::fixedSizeInOut);
    EXPECT_EQ(models[7].fixedWidth, 512);
    // Rows 0 and 9 to 11 are Resr, bsrgan, aesrgan and MMRealSRGAN. A width of 0 goes with free
    // input.
    for (size_t i : {0, 9, 10, 11}) {
        EXPECT_EQ(models[i].processType, ModelProcessType::freeInOut) << i;
        EXPECT_EQ(models[i].fixedWidth, 0) << i;
    }

    // A database of an earlier version: only some rows, one downloaded, an old size.
    MDBHelper::shared().useFile(tempPath(QStringLiteral("partial.sqlite")));
    // Rows 0 and 6 of the catalogue are Resr and animegan.
    RModel resr = ModelDBHelper::catalogue()[0];
    RModel anime = ModelDBHelper::catalogue()[6];
    anime.state = ModelState::downloaded;
    anime.fileSize = QStringLiteral("22 MB");
    anime.progress = 1;
    {
        WriteTransaction txn;
        txn.add(resr);
        txn.add(anime);
    }
    // Adds the ten absent rows to the two stored ones, 12 in all. The size update then turns
    // animegan's "22 MB" into the catalogue's "69 MB".
    ModelDBHelper::initAIModels();
    ModelDBHelper::updateAIModelSizes();
    ASSERT_EQ(db().models().size(), 12u);
    const auto storedAnime = db().modelByKey(QStringLiteral("animegan"));
    // An unchanged key shows that the row was updated in place and not replaced; the download
    // state and progress survive as well.
    EXPECT_EQ(storedAnime->key, anime.key);
    EXPECT_EQ(storedAnime->state, ModelState::downloaded);
    EXPECT_EQ(storedAnime->progress, 1.f);
    EXPECT_EQ(storedAnime->fileSize, QStringLiteral("69 MB"));
    EXPECT_TRUE(db().modelByKey(QStringLiteral("colorizerA")));
}

TEST_F(WarmUpTest, RowsAnEarlierVersionSeededTakeTheCataloguesProcessType) {
    // An earlier catalogue fed the downloadable super-resolution rows a fixed square.
    RModel bsrgan(QStringLiteral("bsrgan"), ModelState::downloaded, QStringLiteral("bsrgan.onnx"),
                  QStringLiteral("62 MB"), ModelProcessType::fixedSizeInOut, 2048);
    bsrgan.mOrder = 9;
    bsrgan.progress = 1;
    RModel resr = ModelDBHelper::catalogue()[0];
    // Resr and ZeroDCE are stored as the catalogue has them. ZeroDCE keeps its fixed size, so the
    // update must not simply make every row free.
    RModel zero = ModelDBHelper::catalogue()[7];
    {
        WriteTransaction txn;
        txn.add(resr);
        txn.add(bsrgan);
        txn.add(zero);
    }
    // Linked to the outdated row, so that the test can check that the project sees the new process
    // type too.
    const VProject p = addProject(ProjectState::created, 0, QDateTime::currentDateTimeUtc(), QStringLiteral("bsrgan"));
    installCompiled(MDBHelper::embeddedModelKeys());  // nothing else for the warm-up to do
    MDBHelper::shared().warmUp();
    const auto stored = db().modelByKey(QStringLiteral("bsrgan"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->processType, ModelProcessType::freeInOut);
    EXPECT_EQ(stored->fixedWidth, 0);
    EXPECT_EQ(stored->state, ModelState::downloaded);
    EXPECT_EQ(stored->key, bsrgan.key);
    EXPECT_EQ(db().thaw(p)->aiModel->processType, ModelProcessType::freeInOut);
    EXPECT_EQ(db().modelByKey(QStringLiteral("ZeroDCE"))->processType, ModelProcessType::fixedSizeInOut);
    // The log gives the types as numbers: 1 is fixedSizeInOut with width 2048, 2 is freeInOut with
    // width 0.
    EXPECT_TRUE(logText().contains(QStringLiteral("ai model bsrgan: process type 1, width 2048 -> 2, 0")));

    // Once updated, nothing more is written.
    QSignalSpy modelsChanged(&db(), &Database::modelsChanged);
    ModelDBHelper::updateAIModelProcessTypes();
    EXPECT_EQ(modelsChanged.count(), 0);
}

TEST_F(WarmUpTest, InstallsTheBuiltInModelsAfterCompiling) {
    const auto ok = install(builtInArchive());
    ASSERT_TRUE(ok);
    EXPECT_TRUE(*ok);
    // Compares the order as well: the models are compiled in the order of embeddedModelKeys().
    EXPECT_EQ(compiled_, MDBHelper::embeddedModelKeys());
    for (const QString& key : MDBHelper::embeddedModelKeys()) {
        EXPECT_TRUE(MDBHelper::isCompiled(key)) << key.toStdString();
        EXPECT_FALSE(QFile::exists(modelsFolder() + QLatin1Char('/') + key + QStringLiteral(".onnx")));
    }
    EXPECT_FALSE(QFileInfo::exists(modelsFolder() + QStringLiteral("/__MACOSX")));
    EXPECT_TRUE(reports_.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("Init system model finished")));

    // Emptied so that any compilation during the second call would show.
    compiled_.clear();
    // Tests the optional itself: it must be empty because no installation started, not hold a
    // false.
    EXPECT_FALSE(install(builtInArchive())) << "a complete installation is skipped";
    EXPECT_TRUE(compiled_.isEmpty());
}

// One model is complete, one lacks its meta.json and one is absent, so only the last two may be
// compiled.
TEST_F(WarmUpTest, RepairsAnInstallationCutShort) {
    installCompiled({QStringLiteral("Resr")});
    writeFile(modelsFolder() + QStringLiteral("/ResrNDN.onnxc/model.onnx"), "half");  // no meta.json
    const auto ok = install(builtInArchive());
    ASSERT_TRUE(ok);
    EXPECT_TRUE(*ok);
    EXPECT_EQ(compiled_, (QStringList{QStringLiteral("ResrNDN"), QStringLiteral("ResrAni")}));
    EXPECT_FALSE(QFile::exists(modelsFolder() + QStringLiteral("/Resr.onnx")));
    // Still "net" from installCompiled and not "resr" from the archive: the finished model was not
    // overwritten.
    EXPECT_EQ(fileText(modelsFolder() + QStringLiteral("/Resr.onnxc/model.onnx")), QStringLiteral("net"));
}

TEST_F(WarmUpTest, FailuresAreReportedAndTheStartGoesOn) {
    failCompile_ = true;
    const auto ok = install(builtInArchive());
    // The first check says that the installation came to its end, the second that it ended in
    // failure.
    ASSERT_TRUE(ok);
    EXPECT_FALSE(*ok);
    EXPECT_TRUE(reports_.contains(QStringLiteral("Init system model fail")));

    reports_.clear();
    // Without an archive nothing is started, and the problem takes another way: the user gets an
    // alert, while reportError is not called.
    EXPECT_FALSE(MDBHelper::shared().installEmbeddedModels(tempPath(QStringLiteral("missing.zip"))));
    ASSERT_TRUE(waitUntil([&] { return !alerts_.texts().isEmpty(); }));
    EXPECT_TRUE(alerts_.texts()[0].contains(QStringLiteral("upgrade")));
    EXPECT_TRUE(reports_.isEmpty());
}

TEST_F(WarmUpTest, UnsafeArchiveEntriesWriteNothing) {
    // The place both climbing names lead to: "../x" leaves the models folder directly,
    // "sub/../../x" goes one folder down and two up. An old file there would spoil the check, so
    // it is removed first.
    const QString outside = QFileInfo(modelsFolder()).path() + QStringLiteral("/x");
    QFile::remove(outside);
    const std::vector<std::vector<ZipEntry>> archives{
        {{QStringLiteral("../x"), "escaped"}},
        {{QStringLiteral("sub/../../x"), "escaped"}},
        {{QStringLiteral("/tmp/corvane-absolute-x"), "absolute"}},
        {{QStringLiteral("link"), "/etc", true}},
    };
    for (const auto& bad : archives) {
        // Each archive starts without a models folder and with an empty report list, so the one
        // report expected below belongs to this archive.
        QDir(modelsFolder()).removeRecursively();
        reports_.clear();
        // Passes on an empty optional, that is, when no end of an installation was signalled.
        EXPECT_FALSE(install(builtInArchive(bad))) << bad[0].name.toStdString();
        ASSERT_EQ(reports_.size(), 1) << bad[0].name.toStdString();
        // The report must name the offending entry.
        EXPECT_TRUE(reports_[0].contains(bad[0].name)) << reports_[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/corvane-absolute-x")));
        // Resr.onnx is a valid entry and stands before the bad one, so its absence shows that one
        // bad entry stops the whole archive.
        EXPECT_FALSE(QFileInfo::exists(modelsFolder() + QStringLiteral("/Resr.onnx"))) << "nothing is unpacked";
        EXPECT_TRUE(compiled_.isEmpty());
    }
}

TEST_F(WarmUpTest, RealCompilerInstallsModelsFromTheArchive) {
    const QString made = tempPath(QStringLiteral("made"));
    const auto script = runProgram(QStringLiteral(CORVANE_PYTHON3),
                                   {QStringLiteral(CORVANE_SOURCE_DIR "/tools/make_test_models.py"), made});
    // Stops here if the script failed, since the model files read below would not exist.
    ASSERT_EQ(script.exitCode, 0) << script.err.constData();
    auto model = [&](const char* name) {
        QFile f(made + QLatin1Char('/') + QString::fromLatin1(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    installRunnerServices();
    // Set again after installRunnerServices(), so that reports still reach reports_ whatever that
    // call puts into the services.
    StoreServices::shared().reportError = [this](const QString& d) { reports_ << d; };
    const QString archive = tempPath(QStringLiteral("real.zip"));
    // The files are stored under the built-in names, since those are the keys that get installed.
    // Only the third one can't be loaded, and the first two must be installed all the same.
    makeZip(archive, {{QStringLiteral("Resr.onnx"), model("TestFree4x.onnx")},
                      {QStringLiteral("ResrNDN.onnx"), model("TestIdentity.onnx")},
                      {QStringLiteral("ResrAni.onnx"), model("TestBroken.onnx")}});
    const auto first = install(archive);
    ASSERT_TRUE(first);
    EXPECT_FALSE(*first) << "a model OpenCV can't load is not installed";
    EXPECT_TRUE(MDBHelper::isCompiled(QStringLiteral("Resr")));
    EXPECT_TRUE(MDBHelper::isCompiled(QStringLiteral("ResrNDN")));
    EXPECT_FALSE(MDBHelper::isCompiled(QStringLiteral("ResrAni")));
    EXPECT_FALSE(reports_.isEmpty());

    // Overwrites the same archive with a working third model. The two models installed before are
    // still in place, so this run has only ResrAni to complete.
    makeZip(archive, {{QStringLiteral("Resr.onnx"), model("TestFree4x.onnx")},
                      {QStringLiteral("ResrNDN.onnx"), model("TestIdentity.onnx")},
                      {QStringLiteral("ResrAni.onnx"), model("TestTile2x.onnx")}});
    const auto repaired = install(archive);
    ASSERT_TRUE(repaired);
    EXPECT_TRUE(*repaired) << "the next start repairs the installation";
    for (const QString& key : MDBHelper::embeddedModelKeys())
        EXPECT_TRUE(MDBHelper::isCompiled(key)) << key.toStdString();
}

TEST_F(WarmUpTest, DamagedEntryFailsItsCrcCheck) {
    // Changes one byte of the packed data and leaves the length alone, so the sizes still match
    // and the checksum has to reveal the damage.
    const QString path = tempPath(QStringLiteral("damaged.zip"));
    makeZip(path, {{QStringLiteral("Resr.onnx"), QByteArray(4096, 'a')}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Finds the content only if the archive holds it uncompressed; otherwise the run of 64 letters
    // is absent and the next check stops the test.
    const int at = bytes.indexOf(QByteArray(64, 'a'));
    ASSERT_GE(at, 0);
    bytes[at + 10] = 'b';
    // Reading moved the position to the end. Writing from the start replaces the old bytes one for
    // one, as the size is unchanged.
    f.seek(0);
    f.write(bytes);
    // Writes out buffered data before unzip opens the file by its path.
    f.close();
    const QString why = ZipExtractor::unzip(path, tempPath(QStringLiteral("out")));
    EXPECT_FALSE(why.isEmpty());
    // Neither the finished file nor its .part file may remain after the failure.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("out/Resr.onnx"))));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("out/Resr.onnx.part"))));
}

TEST_F(WarmUpTest, ArchivesUnpackWithinTheirLimitsAndOnlyTheNamesAsked) {
    struct Case {
        const char* name;
        int entries;
        // Holds, in this order, the most bytes, the most entries and the names wanted; an empty
        // list of names sets no restriction.
        ZipLimits limits;
        QStringList unpacked;  // empty: the unpacking fails
    };
    // Each entry has 1 MiB. Three need 3145728 bytes, more than the 2.5 MiB limit of 2621440; six
    // entries exceed a limit of five. The last case stays within both limits and picks one file of
    // three.
    const Case cases[] = {
        {"bytes beyond the limit", 3, {qint64(2.5 * (1 << 20)), 100, {}}, {}},
        {"entries beyond the limit", 6, {qint64(1) << 30, 5, {}}, {}},
        {"only the names asked", 3, {qint64(1) << 30, 100, {QStringLiteral("1.bin")}}, {QStringLiteral("1.bin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZipEntry> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.push_back({QStringLiteral("%1.bin").arg(i), QByteArray(1 << 20, char('a' + i))});
        const QString path = tempPath(QStringLiteral("limits.zip"));
        makeZip(path, entries);
        const QString out = tempPath(QStringLiteral("limits-out"));
        // The cases share one output folder, so files of the case before must go.
        QDir(out).removeRecursively();
        const QString why = ZipExtractor::unzip(path, out, {}, c.limits);
        // An empty result means success, which is expected exactly where the case lists files.
        EXPECT_EQ(why.isEmpty(), !c.unpacked.isEmpty()) << why.toStdString();
        // Hidden files are included so that no leftover is overlooked; sorting by name makes the
        // list comparable.
        const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // Under the byte limit, two files of 1 MiB fit into 2.5 MiB but a third does not.
        if (c.unpacked.isEmpty())
            EXPECT_LT(files.size(), 3) << "no more than the limit was written";
        else
            EXPECT_EQ(files, c.unpacked);
        // Holds for failed and successful runs alike: no partly written file is left behind.
        EXPECT_EQ(files.filter(QStringLiteral(".part")), QStringList{});
    }
}

}  // namespace
}  // namespace corvane::test
