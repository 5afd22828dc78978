// The project operations: queue order across threads, state changes, order
// numbers, marking for removal, covers, guarded file removal and creation.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "StoreFixture.h"
#include "TesselKit/foundation/TextError.h"
#include "runner/RunnerServices.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

// Asks for the next project from another thread while the main loop runs.
std::optional<VProject> nextFromQueueThread() {
    // Needs no lock: the worker writes it before setting `done`, and it is read only after the
    // join.
    std::optional<VProject> answer;
    std::atomic<bool> done{false};
    std::thread queue([&] {
        answer = ProjectDBHelper::nextRunnableProject();
        done = true;
    });
    // Waiting comes before the join because a bare join would block the main thread, and its event
    // loop with it, until the worker ends.
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    queue.join();
    return answer;
}

// One project to store. `ageSeconds` is subtracted from a common time, so the larger number is the
// older project.
struct Shape {
    const char* name;
    ProjectState state;
    qint64 orderNum;
    int ageSeconds;
    const char* model;                // catalogue key, or nullptr for none
    std::optional<OrderGroup> group;  // a stored group that differs from the state's
};

// A set of projects and the one that must be taken first. `what` also becomes part of the database
// file's name, so it has to be unique among the cases.
struct QueueCase {
    const char* what;
    std::vector<Shape> projects;
    const char* first;  // nullptr: none is runnable
};

class ProjectHelperTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ModelDBHelper::initAIModels();
        // Resr and ResrNDN installed; ResrAni's installation still running.
        for (const char* key : {"Resr", "ResrNDN"})
            markCompiled(QString::fromLatin1(key));
    }
    // Two empty files in the model's folder are enough for it to count as installed. The assertion
    // inside requires a void function, and a failure leaves only this function, not the set-up
    // that called it.
    static void markCompiled(const QString& key) {
        const QString folder = modelsFolder() + QLatin1Char('/') + key + QStringLiteral(".onnxc");
        QDir().mkpath(folder);
        for (const char* name : {"model.onnx", "meta.json"}) {
            QFile f(folder + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
};

TEST_F(ProjectHelperTest, QueueOrderFromAnotherThread) {
    // Taken once for all cases, so the ages differ by exactly the seconds given.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The expected order is stored group by ascending raw value, then higher order number, then
    // newer creation. So "moved" with number 2 beats "new" with 0 although it is 20 seconds older.
    // In the last case `unknow` is stored as 0 and goes ahead of the runnable group, despite order
    // number 0 against 9. Whether a project may run at all depends on its state and on an
    // installed model, not on the stored group: "nomodel" has number 5 and is still passed over
    // for "ok".
    const std::vector<QueueCase> cases{
        {"empty", {}, nullptr},
        {"only stopped, errored and finished",
         {{"stop", ProjectState::stop, 9, 1, "Resr", {}},
          {"error", ProjectState::error, 9, 2, "Resr", {}},
          {"finish", ProjectState::finish, 0, 3, "Resr", {}}},
         nullptr},
        {"model missing or not downloaded",
         {{"none", ProjectState::created, 0, 1, nullptr, {}}, {"absent", ProjectState::created, 0, 2, "u2net", {}}},
         nullptr},
        {"newest first among equal numbers",
         {{"old", ProjectState::created, 0, 20, "Resr", {}}, {"new", ProjectState::pause, 0, 10, "ResrNDN", {}}},
         "new"},
        {"higher order number first",
         {{"new", ProjectState::created, 0, 10, "Resr", {}}, {"moved", ProjectState::extract, 2, 30, "Resr", {}}},
         "moved"},
        {"usable model wins over a newer unusable one",
         {{"ok", ProjectState::combine, 0, 30, "ResrNDN", {}}, {"nomodel", ProjectState::created, 5, 1, "pen1", {}}},
         "ok"},
        {"built-in model not compiled yet waits",
         {{"installing", ProjectState::created, 9, 1, "ResrAni", {}},
          {"ready", ProjectState::created, 0, 50, "Resr", {}}},
         "ready"},
        {"stored group sorts by raw value",
         {{"runnable", ProjectState::created, 9, 1, "Resr", {}},
          {"unknow", ProjectState::pause, 0, 50, "Resr", OrderGroup::unknow}},
         "unknow"},
    };
    for (const QueueCase& c : cases) {
        // Each case gets a database of its own, so projects of earlier cases can't be picked. The
        // catalogue has to be filled again for the new file, while the compiled model folders on
        // disk stay from the set-up.
        MDBHelper::shared().useFile(tempPath(QStringLiteral("queue-%1.sqlite").arg(QString::fromLatin1(c.what))));
        ModelDBHelper::initAIModels();
        // Maps the stored key back to the short name, as the helper returns whole records and the
        // table knows only names.
        std::map<qint64, QString> names;
        for (const Shape& s : c.projects) {
            VProject p = addProject(s.state, s.orderNum, now.addSecs(-s.ageSeconds),
                                    s.model ? std::optional(QString::fromLatin1(s.model)) : std::nullopt);
            // The group is overwritten in a second step, after the project has been added with the
            // one that goes with its state.
            if (s.group) {
                WriteTransaction txn;
                p.order_group = *s.group;
                txn.update(p);
            }
            names[p.key] = QString::fromLatin1(s.name);
        }
        const auto next = nextFromQueueThread();
        if (!c.first) {
            EXPECT_FALSE(next) << c.what;
            EXPECT_TRUE(ProjectDBHelper::runnableProjects().empty()) << c.what;
        } else {
            ASSERT_TRUE(next) << c.what;
            EXPECT_EQ(names[next->key], QString::fromLatin1(c.first)) << c.what;
        }
    }
}

TEST_F(ProjectHelperTest, TakingAProjectRefreshesItsQualityText) {
    // The text each quality must produce when the project is taken. All start with "0.7" stored,
    // so normal has to change to "0.8", while for ultra the stored text already agrees.
    const std::pair<ImageQuality, const char*> cases[] = {{ImageQuality::normal, "0.8"},
                                                          {ImageQuality::hight, "0.9"},
                                                          {ImageQuality::max, "1.0"},
                                                          {ImageQuality::ultra, "0.7"}};
    for (const auto& [quality, text] : cases) {
        MDBHelper::shared().useFile(tempPath(QStringLiteral("quality-%1.sqlite").arg(rawValue(quality))));
        ModelDBHelper::initAIModels();
        VProject p = addProject(ProjectState::created);
        {
            WriteTransaction txn;
            p.ui_quality = quality;
            p.quality = QStringLiteral("0.7");
            txn.update(p);
        }
        const auto next = nextFromQueueThread();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->quality, QString::fromLatin1(text));
        // The new text must be in the store as well, not just in the returned copy.
        EXPECT_EQ(db().thaw(p)->quality, QString::fromLatin1(text));
    }
}

TEST_F(ProjectHelperTest, StateChangesCarryTheirSideEffects) {
    VProject p = addProject(ProjectState::pause, 4);
    {
        // Gives each field that a reset clears a value other than zero or empty, and sets an
        // output file that must survive. The block ends the transaction, which stores the change
        // before the state is updated.
        WriteTransaction txn;
        p.finish_frames = 10;
        p.real_frames = 20;
        p.extract_frames = 20;
        p.combine_frames = 5;
        p.avg_conv_time = 1.5;
        p.used_time = 15;
        p.cache_size = 999;
        p.estimate_time = QStringLiteral("1 min");
        p.out_file = QStringLiteral("/out/a.mp4");
        txn.update(p);
    }
    ProjectDBHelper::updateState(p, ProjectState::created);
    VProject reset = *db().thaw(p);
    // One sum covers five counters; before the reset it would be 10 + 20 + 20 + 5 + 999 = 1054.
    EXPECT_EQ(reset.finish_frames + reset.real_frames + reset.extract_frames + reset.combine_frames + reset.cache_size,
              0);
    EXPECT_EQ(reset.avg_conv_time + reset.used_time, 0);
    EXPECT_TRUE(reset.estimate_time.isEmpty());
    // Going back to created clears the run's figures but keeps the output file and the place in
    // the queue.
    EXPECT_EQ(reset.out_file, QStringLiteral("/out/a.mp4"));
    EXPECT_EQ(reset.order_num, 4);

    ProjectDBHelper::updateState(p, ProjectState::finish);
    const VProject done = *db().thaw(p);
    EXPECT_EQ(done.order_group, OrderGroup::finish);
    // Finishing also gives up the place in the queue: the number falls from 4 to 0.
    EXPECT_EQ(done.order_num, 0);
    ASSERT_TRUE(done.finish_time);
    EXPECT_LE(done.finish_time->secsTo(QDateTime::currentDateTimeUtc()), 5);

    WriteTransaction txn;
    txn.remove(p);
    // Committed explicitly because `txn` lives until the end of the test, and the state update
    // below has to find the project already gone.
    txn.commit();
    ProjectDBHelper::updateState(p, ProjectState::error);  // gone: nothing happens
    EXPECT_FALSE(db().thaw(p));
}

TEST_F(ProjectHelperTest, MoveToTopAndOrderNumbers) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const VProject older = addProject(ProjectState::created, 0, now.addSecs(-60));
    const VProject newer = addProject(ProjectState::created, 0, now);
    // Both have order number 0, so the newer creation time decides.
    EXPECT_EQ(ProjectDBHelper::runnableProjects().front().key, newer.key);
    ProjectDBHelper::moveToTop(older);
    EXPECT_EQ(db().thaw(older)->order_num, 1);
    EXPECT_EQ(ProjectDBHelper::runnableProjects().front().key, older.key);
    // `older` is still the copy read before the first move, with order number 0. The result of 2
    // therefore has to come from the stored maximum: 0 + 1 on the first call, 1 + 1 on this one.
    ProjectDBHelper::moveToTop(older);
    EXPECT_EQ(db().thaw(older)->order_num, 2) << "the only top project still moves up by one";
    EXPECT_EQ(db().thaw(older)->order_group, OrderGroup::runnable);

    MDBHelper::shared().useFile(tempPath(QStringLiteral("deleted-only.sqlite")));
    // A project marked as deleted does not count towards the maximum, so its 12 is ignored and the
    // answer is 0, as for an empty store.
    addProject(ProjectState::deleted, 12, now, std::nullopt);
    WriteTransaction txn;
    EXPECT_EQ(ProjectDBHelper::maxOrderNum(txn), 0);
}

TEST_F(ProjectHelperTest, MarkingForRemovalWritesOnlyTheState) {
    const VProject finished = addProject(ProjectState::finish);
    const VProject errored = addProject(ProjectState::error);
    const VProject gone = addProject(ProjectState::deleted);
    std::vector<VProject> marked;
    {
        WriteTransaction txn;
        // Works inside the caller's transaction and reports the projects it changed through
        // `marked`. One that was already deleted is not reported, hence two out of three.
        ProjectDBHelper::markAllAsDeleted(txn, marked);
    }
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].key, finished.key);
    EXPECT_EQ(marked[1].key, errored.key);
    EXPECT_EQ(db().thaw(finished)->state, ProjectState::deleted);
    // The group stays as it was, although a deleted state by itself maps to `unknow`.
    EXPECT_EQ(db().thaw(finished)->order_group, OrderGroup::finish);
    // Marked projects vanish from the list while their rows remain, as the lookup of `gone` shows.
    EXPECT_TRUE(ProjectDBHelper::allProjects().empty());
    EXPECT_TRUE(db().thaw(gone));

    // The copy passed in still says error, so the stored state has to be consulted for the update
    // to be refused.
    ProjectDBHelper::updateState(errored, ProjectState::pause);  // a late write of its run
    EXPECT_EQ(db().thaw(errored)->state, ProjectState::deleted) << "a marked project stays marked";
}

TEST_F(ProjectHelperTest, CoverOfAnUnknownKeyChangesNothing) {
    const VProject p = addProject(ProjectState::created);
    // Attached after the project is added, so its count covers only the cover updates.
    QSignalSpy changed(&db(), &Database::projectsChanged);
    ProjectDBHelper::updateCover(QStringLiteral("20240101-nosuchkey0"),
                                 QUrl::fromLocalFile(QStringLiteral("/c/x.jpg")));
    EXPECT_EQ(changed.count(), 0);
    ProjectDBHelper::updateCover(p.pid, QUrl::fromLocalFile(QStringLiteral("/c/with space.jpg")));
    // Stored as a plain local path: the space is not turned into %20.
    EXPECT_EQ(db().thaw(p)->cover, QStringLiteral("/c/with space.jpg"));
}

TEST_F(ProjectHelperTest, FilesAreRemovedOnlyForWellFormedKeys) {
    QTemporaryDir root;
    const QString cache = root.filePath(QStringLiteral("cache"));
    QDir().mkpath(cache);
    // Sits directly in the cache folder as a witness. An empty key or "." would point at that
    // folder itself and ".." at its parent, so a removal that accepted them would take this file
    // along.
    QFile(cache + QStringLiteral("/keep.txt")).open(QIODevice::WriteOnly);
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache));
    // Besides path tricks, the list has a key of the right length in upper case and one that
    // begins with a date but goes on with a path.
    for (const char* bad : {"", "..", ".", "../cache", "20240101-ABCDEFGHIJ", "20240101-abc/../..", "x"}) {
        VProject p;
        p.pid = QString::fromLatin1(bad);
        EXPECT_FALSE(ProjectDBHelper::removeProjectFolder(p)) << bad;
        EXPECT_FALSE(ProjectDBHelper::removeLogFolder(p)) << bad;
        EXPECT_FALSE(ProjectDBHelper::removeCover(p)) << bad;
        EXPECT_TRUE(QFile::exists(cache + QStringLiteral("/keep.txt"))) << bad;
    }
    VProject good;
    // The accepted form: eight digits, a hyphen and ten lower-case letters.
    good.pid = QStringLiteral("20240101-abcdefghij");
    // The nested folder shows that the removal goes down into subfolders.
    QDir().mkpath(cache + QLatin1Char('/') + good.pid + QStringLiteral("/deep"));
    QDir().mkpath(tessel::TesselApp::logsFolder() + QLatin1Char('/') + good.pid);
    EXPECT_TRUE(ProjectDBHelper::removeProjectFolder(good));
    EXPECT_TRUE(ProjectDBHelper::removeLogFolder(good));
    EXPECT_TRUE(ProjectDBHelper::removeCover(good)) << "no cover counts as removed";
    EXPECT_FALSE(QFileInfo::exists(cache + QLatin1Char('/') + good.pid));
    EXPECT_FALSE(QFileInfo::exists(tessel::TesselApp::logsFolder() + QLatin1Char('/') + good.pid));
    EXPECT_TRUE(QFile::exists(cache + QStringLiteral("/keep.txt")));
    // The setting outlives this test, and the temporary folder it names is about to be deleted.
    AppSettings::cacheFolder().set(std::nullopt);
}

TEST_F(ProjectHelperTest, CreateProjectFromAProbedVideo) {
    installRunnerServices();
    AppSettings::newprojModelKey().set(QStringLiteral("ResrAni"));
    AppSettings::newprojScale().set(2);
    AppSettings::newprojQuality().set(ImageQuality::max);
    const QString video = tempPath(QStringLiteral("clip with space.mp4"));
    makeVideo(video, VideoSpec{320, 240, QStringLiteral("30000/1001"), 2.0, true, QStringLiteral("mp4")});
    const QString pid = tessel::UIDKit::dateId();
    const VProject p = ProjectDBHelper::createProject(pid, QUrl::fromLocalFile(video));
    // The settings can go back at once, since `p` already holds what it took from them. Doing it
    // before the checks means a failed assertion can't leave them behind for later tests.
    AppSettings::newprojModelKey().reset();
    AppSettings::newprojScale().reset();
    AppSettings::newprojQuality().reset();

    EXPECT_EQ(p.pid, pid);
    // The address is stored percent-encoded, with the space as %20, and `displayName` decodes it
    // again.
    EXPECT_EQ(p.video_url, QUrl::fromLocalFile(video).toString(QUrl::FullyEncoded));
    EXPECT_EQ(p.displayName(), QStringLiteral("clip with space.mp4"));
    EXPECT_EQ(p.video_size, QFileInfo(video).size());
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.rate, QStringLiteral("30000/1001"));
    EXPECT_NEAR(p.fps(), 29.97, 0.01);
    // Two seconds at 30000/1001 frames give 59.94 frames, so one frame either way is allowed.
    EXPECT_NEAR(p.total_frames, 60, 1);
    EXPECT_NEAR(p.duration, 2.0, 0.1);
    EXPECT_EQ(p.codec_name, QStringLiteral("h264"));
    EXPECT_FALSE(p.pix_fmt.isEmpty());
    EXPECT_EQ(p.audio, 1);
    EXPECT_EQ(p.audio_codec_name, QStringLiteral("aac"));
    EXPECT_FALSE(p.audio_rate.isEmpty());
    EXPECT_TRUE(p.start_time);
    EXPECT_EQ(p.state, ProjectState::created);
    // The text is still the default of a new record, although `ui_quality` is max. It becomes
    // "1.0" only when the project is taken from the queue.
    EXPECT_EQ(p.quality, QStringLiteral("0.9"));
    EXPECT_EQ(p.ui_scale, 2);
    EXPECT_EQ(p.ui_quality, ImageQuality::max);
    ASSERT_TRUE(p.aiModel);
    EXPECT_EQ(p.aiModel->modelKey, QStringLiteral("ResrAni"));
    EXPECT_TRUE(db().projectByPid(pid));

    // The same path without a sound track, so that 0 and 1 in `audio` are both seen.
    const QString silent = tempPath(QStringLiteral("silent.mp4"));
    makeVideo(silent, VideoSpec{64, 48, QStringLiteral("25"), 1.0, false, QStringLiteral("mp4")});
    EXPECT_EQ(ProjectDBHelper::createProject(tessel::UIDKit::dateId(), QUrl::fromLocalFile(silent)).audio, 0);
}

TEST_F(ProjectHelperTest, CreateProjectFromANonVideoStoresNothing) {
    installRunnerServices();
    // Named like a video but holding text, so the refusal has to come from the contents and not
    // from the suffix.
    const QString fake = tempPath(QStringLiteral("notes.mp4"));
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a video\n");
    f.close();
    QSignalSpy changed(&db(), &Database::projectsChanged);
    // Caught by hand because the error's text is checked too. FAIL leaves the test when nothing is
    // thrown.
    try {
        ProjectDBHelper::createProject(tessel::UIDKit::dateId(), QUrl::fromLocalFile(fake));
        FAIL() << "a text file became a project";
    } catch (const tessel::TextError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_TRUE(db().projects().empty());
    // A refused file must not even announce a change to listeners.
    EXPECT_EQ(changed.count(), 0);
}

TEST(FrameCleanUp, RemovesOurFramesOnlyInAFolderOfOurOwn) {
    QTemporaryDir root;
    // A name of 17 digits is what marks a folder as one of ours here; "elsewhere" gets the same
    // four files under another name.
    const QString real = root.filePath(QStringLiteral("20260101000000000"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    for (const QString& folder : {real, elsewhere}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* name : {"0001.jpg", "0001_.jpg", "audio.flac", "holiday.jpg"}) {
            QFile f(folder + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // The link's name fits the digit pattern as well, so only its being a link can keep the files
    // behind it from removal.
    const QString link = root.filePath(QStringLiteral("20260101000000001"));
    ASSERT_TRUE(QFile::link(elsewhere, link));

    EXPECT_EQ(ProjectDBHelper::removeFrameFiles(link), 0) << "a link is no project folder of ours";
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files).size(), 4);
    // Three go: the frame, its underscore twin and the extracted sound. A file with any other name
    // belongs to the user and stays.
    EXPECT_EQ(ProjectDBHelper::removeFrameFiles(real), 3);
    EXPECT_EQ(QDir(real).entryList(QDir::Files), QStringList{QStringLiteral("holiday.jpg")});
}

}  // namespace
}  // namespace corvane::test
