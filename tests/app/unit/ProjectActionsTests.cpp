// The project actions over selections of projects in every state, with the
// project the queue works on left alone whatever its stage.
#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <future>
#include <memory>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/TesselApp.h"
#include "app/GlobalViewModel.h"
#include "app/ProjectKit.h"
#include "runner/ProjectRunner.h"
#include "store/AppSettings.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "store/StoreServices.h"
#include "projects/ProjectRow.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Drives the app-wide model against a scripted queue. The model outlives each test, so SetUp
// empties the database and TearDown ends a run that is still open. script_ is how a test tells the
// queue which project is current and whether its loop has ended.
class ProjectActions : public ::testing::Test {
protected:
    void SetUp() override {
        // The launch comes first: it makes the demo projects, which clearProjects then removes.
        ensureLaunched();
        clearProjects();
        cache_ = std::make_unique<QTemporaryDir>();
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_->path()));
        // The model owns the queue object, but the queue reads and writes script_ through a
        // pointer, so the test can go on steering it after the run has started.
        model().setQueueRunFactory([this](GlobalViewModel*) { return std::make_unique<ScriptedQueue>(&script_); });
    }
    void TearDown() override {
        // An open run would carry over into the next test and keep a pointer to a script_ that is
        // gone. loopEnded is set first, so that a stop request made from here on is answered at
        // once and not parked in pendingStop.
        if (model().hasBatchThread()) {
            script_.loopEnded = true;
            model().runFinished();
        }
        AppSettings::cacheFolder().set(std::nullopt);
    }
    static GlobalViewModel& model() { return GlobalViewModel::shared(); }

    // Stores one project per state, selects them all and makes the queue work on
    // the one in `inRun` (when given).
    std::vector<VProject> selectionOf(const std::vector<ProjectState>& states, std::optional<size_t> inRun = {}) {
        std::vector<VProject> made;
        // Result i has state i of the argument, so tests address the projects by position. Each
        // one also gets a cache folder named after its pid, which shows later whether an action
        // removed files.
        for (ProjectState s : states) {
            made.push_back(addProject(s));
            QDir().mkpath(cache_->path() + QLatin1Char('/') + made.back().pid);
        }
        // addProject writes to the database behind the model's back, so the model is reloaded
        // before its selection is set.
        model().reloadProjects();
        QSet<qint64> ids;
        for (const auto& p : made)
            ids.insert(p.id());
        model().setProjectSelections(ids);
        if (inRun) {
            // The current project has to be in the script before the run starts, so that the model
            // finds it from the start. inRun is a zero-based index into the given states.
            script_.current = made[*inRun];
            model().startGlobalRun();
        }
        return made;
    }
    bool folderExists(const VProject& p) const { return QFileInfo(cache_->path() + QLatin1Char('/') + p.pid).isDir(); }

    ScriptedQueue::Script script_;
    std::unique_ptr<QTemporaryDir> cache_;
};

using S = ProjectState;

}  // namespace

TEST_F(ProjectActions, StateActionsSkipRunningFinishedAndTheQueuesProject) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<S> expected;
    };
    // The fifth project is running; the sixth is in extract and is the queue's current one.
    const std::vector<S> start{S::created, S::pause, S::stop, S::finish, S::running, S::extract};
    // The actions differ on a finished project: pause and queue again move it, stop leaves it
    // finished, and space stops it along with the rest. The last two entries stay the same in each
    // row.
    const std::vector<Case> cases{
        {"pause",
         [] { model().markProjectsPaused(); },
         {S::pause, S::pause, S::pause, S::pause, S::running, S::extract}},
        {"queue again",
         [] { model().markProjectsCreated(); },
         {S::created, S::created, S::created, S::created, S::running, S::extract}},
        {"stop", [] { model().markProjectsStopped(); }, {S::stop, S::stop, S::stop, S::finish, S::running, S::extract}},
        {"space: not all stopped",
         [] { model().toggleStopSelected(); },
         {S::stop, S::stop, S::stop, S::stop, S::running, S::extract}},
    };
    for (const Case& c : cases) {
        clearProjects();
        // Index 5 is the sixth project, the one in extract. Its state alone doesn't protect it,
        // being the queue's current project does.
        const auto made = selectionOf(start, 5);
        const QSet<qint64> before = model().projectSelections();
        c.act();
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(stateOf(made[i]), c.expected[i]) << c.name << " #" << i;
        // An action changes states but must leave the selection as it was, so the user can apply
        // another one to the same projects.
        EXPECT_EQ(model().projectSelections(), before) << c.name;
        // Ends this round's run, so that the next round starts a new one with its own current
        // project.
        script_.loopEnded = true;
        model().runFinished();
    }
}

TEST_F(ProjectActions, SpaceOnAnAllStoppedSelectionQueuesThemAgain) {
    const auto made = selectionOf({S::stop, S::stop});
    // With the whole selection stopped, the toggle goes the other way and queues it. The second
    // call finds nothing stopped and stops it again.
    model().toggleStopSelected();
    EXPECT_EQ(stateOf(made[0]), S::created);
    EXPECT_EQ(stateOf(made[1]), S::created);
    model().toggleStopSelected();
    EXPECT_EQ(stateOf(made[0]), S::stop);
}

TEST_F(ProjectActions, DeleteAndResetConfirmAndKeepTheQueuesProjectAndItsFolder) {
    RecordingAlerts alerts;
    // The queue's project is tried in three different stages, since the protection must not hang
    // on one particular state.
    for (S inRunState : {S::extract, S::framed, S::combine}) {
        clearProjects();
        const auto made = selectionOf({S::finish, S::error, inRunState}, 2);
        // The first button confirms. The answer is scripted anew in each round because each delete
        // asks its own question.
        alerts.answers = {tessel::ModalResponse::firstButton};
        model().deleteProjects();
        EXPECT_EQ(stateOf(made[0]), S::deleted);
        EXPECT_EQ(stateOf(made[1]), S::deleted);
        EXPECT_FALSE(folderExists(made[0]));
        EXPECT_EQ(stateOf(made[2]), inRunState);
        // The folder counts as much as the record: the queue is still working with the files in
        // it.
        EXPECT_TRUE(folderExists(made[2]));
        script_.loopEnded = true;
        model().runFinished();
    }
    ASSERT_FALSE(alerts.shown.empty());
    // The queue's project is named apart, as left as it is.
    const QString question = alerts.shown.back().informativeText;
    EXPECT_TRUE(question.contains(AppText::textDeleteNamedProjects().arg(
        QLocale().createSeparatedList({QStringLiteral("clip"), QStringLiteral("clip")}))))
        << question.toStdString();
    EXPECT_TRUE(
        question.contains(AppText::get(QStringLiteral("textRunningProjectLeftAsIs")).arg(QStringLiteral("clip"))))
        << question.toStdString();

    clearProjects();
    // No queue project this time, so the reset may touch both. The finished one shows that the
    // cancel worked, and both then go back to created with their folders removed.
    const auto made = selectionOf({S::finish, S::error});
    alerts.answers = {tessel::ModalResponse::secondButton};
    model().resetProjects();
    EXPECT_EQ(stateOf(made[0]), S::finish);  // cancelled
    alerts.answers = {tessel::ModalResponse::firstButton};
    model().resetProjects();
    EXPECT_EQ(stateOf(made[0]), S::created);
    EXPECT_EQ(stateOf(made[1]), S::created);
    EXPECT_FALSE(folderExists(made[1]));
}

// A file the file system refuses to remove, for the superuser too; unset when the scope ends.
class ImmutableFile {
public:
    // The file is made and closed before the flag is set, because an immutable file can't be
    // opened for writing.
    explicit ImmutableFile(const QString& path) : path_(path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        set(FS_IMMUTABLE_FL);
    }
    ~ImmutableFile() { set(0); }

private:
    // FS_IOC_SETFLAGS replaces the whole set of flags, so 0 clears the immutable one. A read-only
    // descriptor is enough, and it is the kind that can still be opened while the flag is on.
    // Setting the flag needs a privilege on Linux and support by the file system. The fatal checks
    // are in a void function because gtest doesn't allow them in a constructor or destructor.
    void set(int flags) {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const int rc = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
        ASSERT_EQ(rc, 0) << "the test folder's file system takes no immutable flag";
    }
    QString path_;
};

TEST_F(ProjectActions, AFolderThatCantBeRemovedIsReportedWithItsReason) {
    RecordingAlerts alerts;
    const auto made = selectionOf({S::finish});
    // The pinned file keeps its folder from being emptied. As a local it is destroyed before the
    // fixture's temporary folder, which can then be removed.
    const ImmutableFile pinned(cache_->path() + QLatin1Char('/') + made[0].pid + QStringLiteral("/frame.png"));
    alerts.answers = {tessel::ModalResponse::firstButton};
    model().deleteProjects();
    // Linux answers the removal of an immutable file with EPERM, and the alert must carry the
    // system's own text for it.
    const QString expected = AppText::get(QStringLiteral("textCantRemoveProjectFolder"))
                                 .arg(made[0].displayName(), QString::fromLocal8Bit(std::strerror(EPERM)));
    // This failure is reported through the model's alertMsg, not through the recorded alerts, and
    // may come after deleteProjects has returned, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return model().alertMsg() == expected; })) << model().alertMsg().toStdString();
    EXPECT_TRUE(folderExists(made[0]));
    // The alert state is part of the shared model and would still be up in the next test.
    model().setAlertShow(false);
}

TEST_F(ProjectActions, CleanUpsRetireTheirStatesButNeverTheQueuesProject) {
    RecordingAlerts alerts;
    const auto made = selectionOf({S::finish, S::error, S::created, S::combine}, 3);
    ProjectKit::cleanFinished();
    EXPECT_EQ(stateOf(made[0]), S::deleted);
    // Checked between the two calls to show that cleaning the finished projects leaves the failed
    // one alone.
    EXPECT_EQ(stateOf(made[1]), S::error);
    ProjectKit::cleanError();
    EXPECT_EQ(stateOf(made[1]), S::deleted);
    // Cleaning everything asks first. The second button cancels and the created project stays,
    // then the first button lets it go.
    alerts.answers = {tessel::ModalResponse::secondButton};
    ProjectKit::cleanAll();
    EXPECT_EQ(stateOf(made[2]), S::created);
    alerts.answers = {tessel::ModalResponse::firstButton};
    ProjectKit::cleanAll();
    EXPECT_EQ(stateOf(made[2]), S::deleted);
    // The project in combine is the queue's current one, so even cleaning everything leaves both
    // its record and its folder.
    EXPECT_EQ(stateOf(made[3]), S::combine);
    EXPECT_TRUE(folderExists(made[3]));
    EXPECT_FALSE(folderExists(made[2]));
}

TEST_F(ProjectActions, SelectAllTwiceLeavesTheTopProjectAndMoveToTopKeepsOrder) {
    const auto made = selectionOf({S::created, S::created, S::created});
    model().setProjectSelections({});
    model().selectAllProjects();
    EXPECT_EQ(model().projectSelections().size(), 3);
    // With everything selected already, a second call narrows the selection to the first project
    // in the list.
    model().selectAllProjects();
    ASSERT_EQ(model().projectSelections().size(), 1);
    EXPECT_EQ(*model().projectSelections().begin(), model().projects().front().id());
    EXPECT_EQ(model().sideMinWidth(), 260);

    // The two lowest, selected, move up and keep their order.
    const VProject a = model().projects()[1], b = model().projects()[2];
    model().setProjectSelections({a.id(), b.id()});
    model().moveSelectedToTop();
    ASSERT_GE(model().projects().size(), 3u);
    EXPECT_EQ(model().projects()[0].pid, a.pid);
    EXPECT_EQ(model().projects()[1].pid, b.pid);
}

TEST_F(ProjectActions, AddMediaMakesASelectedProjectWithItsCover) {
    QDir().mkpath(testHome() + QStringLiteral("/media"));
    const QString video = testHome() + QStringLiteral("/media/added.mp4");
    VideoSpec spec;
    spec.seconds = 2;
    makeVideo(video, spec);
    // A probe that takes its time (a slow disk): the window goes on meanwhile
    // and the list shows the file as being probed.
    auto& probe = StoreServices::shared().readMediaInfo;
    const auto realProbe = probe;
    // A std::function has to be copyable, so the lambda holds a shared_future and not the plain
    // future.
    auto release = std::make_shared<std::promise<void>>();
    probe = [realProbe, released = release->get_future().share()](const QString& path) {
        // The wait is bounded at 5 seconds, so a probe that is not released goes on by itself and
        // doesn't hang the program.
        released.wait_for(std::chrono::seconds(5));
        return realProbe(path);
    };
    model().addMedia(QUrl::fromLocalFile(video));
    // Read while the probe is still held back but checked after the release, so a failed check
    // can't leave the probe waiting.
    const bool shownProbing =
        !model().tableData().empty() && model().tableData().front().isProbing() &&
        ProjectRow::statusSegments(model().tableData().front()).front().text == AppText::textProbing();
    release->set_value();
    EXPECT_TRUE(shownProbing);
    // A file that is still being probed has a row in the table but is not a project yet. The
    // project is awaited on the next line.
    EXPECT_TRUE(model().projects().empty());
    ASSERT_TRUE(waitUntil([&] { return model().projects().size() == 1u; }));
    probe = realProbe;
    // One row in total: the project takes the place of the probing row and doesn't come in
    // addition to it.
    EXPECT_EQ(model().tableData().size(), 1u);
    ASSERT_EQ(model().projects().size(), 1u);
    const VProject p = model().projects().front();
    EXPECT_EQ(model().selectedProject()->pid, p.pid);
    EXPECT_TRUE(model().projectSelections().contains(p.id()));
    // The cover is made after the project is stored, so the record is read again on each try. Both
    // the path in the record and the file on disk are needed.
    ASSERT_TRUE(waitUntil([&] {
        auto live = MDBHelper::shared().database().thaw(p);
        return live && live->cover && QFileInfo::exists(*live->cover);
    }));
    EXPECT_TRUE(MDBHelper::shared().database().thaw(p)->cover->endsWith(p.pid + QStringLiteral(".jpg")));

    // A file that can't be read: the thrown text, no project.
    EXPECT_THROW(model().addMedia(QUrl::fromLocalFile(testHome() + QStringLiteral("/media/none.mp4"))),
                 tessel::TextError);
    EXPECT_EQ(model().projects().size(), 1u);
}

TEST_F(ProjectActions, TheDeleteQuestionShowsAFileNameAsItIs) {
    RecordingAlerts alerts;
    clearProjects();
    // The name is full of placeholders on purpose. If it were put into the question and a further
    // arg() ran over the result, "%1" or "%2" in it would be replaced and the name would come out
    // wrong.
    const VProject p = addProject(S::finish, QStringLiteral("x%1%2 50%25 off"));
    alerts.answers = {tessel::ModalResponse::secondButton};
    model().deleteProjects(p);
    ASSERT_FALSE(alerts.shown.empty());
    // The "?" that ends the question is part of the match, so the name must be whole up to its
    // last character.
    EXPECT_TRUE(alerts.shown.back().informativeText.contains(QStringLiteral("x%1%2 50%25 off?")))
        << alerts.shown.back().informativeText.toStdString();
    EXPECT_EQ(stateOf(p), S::finish);
}

TEST_F(ProjectActions, FilesRefusedFromOneHandOverAreNamedInOneAlert) {
    clearProjects();
    const QString media = testHome() + QStringLiteral("/handed");
    ASSERT_TRUE(QDir().mkpath(media));
    // Four paths that don't exist and three files that aren't videos make the 7 refusals the alert
    // must count. The eighth file is a good one and must get through all the same.
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths << media + QStringLiteral("/gone %1.mp4").arg(i);
    for (int i = 0; i < 3; ++i) {
        paths << media + QStringLiteral("/notes %1.mp4").arg(i);
        QFile f(paths.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video");
    }
    paths << media + QStringLiteral("/fine.mp4");
    makeVideo(paths.back(), {.width = 64, .height = 48, .seconds = 0.5});
    int alertsSeen = 0;
    const auto counting = QObject::connect(&model(), &GlobalViewModel::alertMsgChanged, [&] { ++alertsSeen; });
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    model().addUserMedia(urls);
    // Waits for both outcomes, the alert and the added project, since either may come first.
    ASSERT_TRUE(waitUntil([&] { return alertsSeen > 0 && model().projects().size() == 1u; }));
    QObject::disconnect(counting);
    EXPECT_EQ(alertsSeen, 1);
    // The alert gives the number 7 but spells out the first two names, and the "…" at the end
    // stands for the others.
    EXPECT_TRUE(model().alertMsg().startsWith(
        AppText::get(QStringLiteral("textFilesNotAdded")).arg(7).arg(QStringLiteral("gone 0.mp4, gone 1.mp4"))))
        << model().alertMsg().toStdString();
    EXPECT_TRUE(model().alertMsg().endsWith(QStringLiteral(", …")));
}

// What the command line and a later launch hand over is refused, when it
// can't become a project, with the reason it can't: an animated GIF is named
// for what it is, not taken for an unreadable file; a source no encoder could
// write at the scale new projects start with is refused now, as that scale is
// when it is chosen, not once the run starts. A source that fits is added.
TEST_F(ProjectActions, AHandedOverFileThatCantBecomeAProjectIsRefusedSayingWhy) {
    const QString media = testHome() + QStringLiteral("/refused");
    ASSERT_TRUE(QDir().mkpath(media));
    const QString gif = media + QStringLiteral("/waving.gif"), banner = media + QStringLiteral("/banner.mkv");
    // The GIF has several frames and loops endlessly, so it is a real animation that could be
    // mistaken for a video.
    ASSERT_TRUE(writeFromLavfi(gif, QStringLiteral("testsrc2=size=64x48:rate=10:duration=0.6"), {"-loop", "0"}));
    // At the scale of 4 this would become 64000 x 64, while the source itself is a readable video.
    ASSERT_TRUE(writeFromLavfi(banner, QStringLiteral("testsrc2=size=16000x16:rate=25:duration=0.2"),
                               {"-c:v", "mjpeg", "-an"}));
    AppSettings::newprojModelKey().set(QStringLiteral("Resr"));
    AppSettings::newprojScale().set(4);
    // The guard also restores the settings when a fatal check leaves the test early.
    const auto restore = qScopeGuard([] {
        AppSettings::newprojModelKey().reset();
        AppSettings::newprojScale().reset();
    });
    // A project with the banner's size, scale and model is put to the runner directly. Its reason
    // then becomes the expected text, so the hand-over must refuse in the same words as the
    // runner.
    VProject atFourTimes;
    atFourTimes.width = 16000;
    atFourTimes.height = 16;
    atFourTimes.ui_scale = 4;
    atFourTimes.aiModel = MDBHelper::shared().database().modelByKey(QStringLiteral("Resr"));
    const auto tooLarge = ProjectRunner::outputRefusal(atFourTimes);
    ASSERT_TRUE(tooLarge);
    struct Case {
        QString path;
        QString refusal;  // none: added
    };
    const Case cases[] = {
        {gif, AppText::get(QStringLiteral("textNotAVideoCorvaneConverts")).arg("waving.gif", "GIF image")},
        {banner, AppText::get(QStringLiteral("textFileNotAdded")).arg("banner.mkv", *tooLarge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        clearProjects();
        model().reloadProjects();
        int alertsSeen = 0;
        const auto counting = QObject::connect(&model(), &GlobalViewModel::alertMsgChanged, [&] { ++alertsSeen; });
        model().addUserMedia({QUrl::fromLocalFile(c.path)});
        ASSERT_TRUE(waitUntil([&] { return alertsSeen > 0; }));
        // The alert alone doesn't prove that nothing more is coming. The posted work is run down
        // first, so that a project added late would be seen by the checks below.
        ASSERT_TRUE(waitForPostedWork());
        QObject::disconnect(counting);
        EXPECT_EQ(model().alertMsg(), c.refusal);
        EXPECT_TRUE(model().projects().empty());
        // The database is checked next to the model, as a project could be stored without showing
        // up in the model's list.
        EXPECT_TRUE(ProjectDBHelper::allProjects().empty());
        model().setAlertShow(false);  // closed, so the next refusal gets an alert of its own
    }
    // At 1X the banner fits the encoder: it becomes a project, without a word.
    AppSettings::newprojScale().set(1);
    // The signal is counted to show silence: at 1X the output stays at 16000 x 16 and no alert may
    // appear, not even after the project has been added.
    int alertsSeen = 0;
    const auto counting = QObject::connect(&model(), &GlobalViewModel::alertMsgChanged, [&] { ++alertsSeen; });
    model().addUserMedia({QUrl::fromLocalFile(banner)});
    ASSERT_TRUE(waitUntil([&] { return model().projects().size() == 1u; }));
    ASSERT_TRUE(waitForPostedWork());
    QObject::disconnect(counting);
    EXPECT_EQ(alertsSeen, 0) << model().alertMsg().toStdString();
}

TEST_F(ProjectActions, OpenProjectLogNamesWhatIsMissing) {
    const VProject p = addProject(S::finish);
    const QString folder = ProjectKit::projectLogFolder(p);
    // The folder may be left over from other tests, so it is removed to be sure of the first case.
    // The two cases have different messages: no folder at all, and a folder with no log in it.
    QDir(folder).removeRecursively();
    try {
        ProjectKit::openProjectLog(p);
        // Reached when nothing was thrown. FAIL returns from the test, so a missing error can't
        // pass unnoticed.
        FAIL();
    } catch (const tessel::TextError& e) {
        EXPECT_EQ(e.text(), AppText::textProjectLogsFolderNotExist());
    }
    QDir().mkpath(folder);
    try {
        ProjectKit::openProjectLog(p);
        FAIL();
    } catch (const tessel::TextError& e) {
        EXPECT_EQ(e.text(), AppText::textProjectLogsNotExist());
    }
}
