// Starting and stopping the queue: one queue at a time, the refusal while the
// current project extracts or waits between passes, and a stop that always ends
// with the run state idle and the heads-up display down.
#include <QThread>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/GlobalViewModel.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "support/RecordingAlerts.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

class RunControl : public ::testing::Test {
protected:
    void SetUp() override {
        ensureLaunched();
        clearProjects();
        model().reloadProjects();
        model().setQueueRunFactory([this](GlobalViewModel*) {
            ++made_;
            return std::make_unique<ScriptedQueue>(&script_);
        });
    }
    void TearDown() override {
        if (model().hasBatchThread()) {
            script_.loopEnded = true;
            model().runFinished();
        }
        model().setAlertShow(false);
    }
    static GlobalViewModel& model() { return GlobalViewModel::shared(); }
    // The next alert's text, once it is up.
    static QString nextAlert() {
        waitUntil([] { return model().isAlertShow(); });
        const QString text = model().isAlertShow() ? model().alertMsg() : QString();
        model().setAlertShow(false);
        return text;
    }

    ScriptedQueue::Script script_;
    int made_ = 0;
};

}  // namespace

TEST_F(RunControl, ASecondStartIsRefusedAndKeepsOneQueue) {
    model().startGlobalRun();
    model().startGlobalRun();
    EXPECT_EQ(made_, 1);
    EXPECT_EQ(script_.starts, 1);
    EXPECT_EQ(nextAlert(), AppText::textAlreadyHasRunningTask());
}

TEST_F(RunControl, StopWithoutARunOnlySaysSo) {
    model().stopGlobalRun();
    EXPECT_EQ(nextAlert(), AppText::textNoTasksRunning());
    EXPECT_EQ(script_.stopRequests, 0);
}

TEST_F(RunControl, StopIsRefusedWhileTheProjectExtractsOrIsFramed) {
    for (ProjectState s : {ProjectState::extract, ProjectState::framed}) {
        script_.current = addProject(s);
        model().startGlobalRun();
        model().setGlobalRunning(true);
        model().stopGlobalRun();
        EXPECT_EQ(nextAlert(), AppText::textProjectInCombineStateCantStop());
        EXPECT_EQ(script_.stopRequests, 0);
        EXPECT_TRUE(model().isGlobalRunning());
        EXPECT_FALSE(model().hudManager()->isPresented());
        script_.loopEnded = true;
        model().runFinished();
        script_.loopEnded = false;
    }
}

TEST_F(RunControl, StopWhileRunningShowsTheDisplayUntilTheQueueHasStopped) {
    script_.current = addProject(ProjectState::running);
    model().startGlobalRun();
    model().setGlobalRunning(true);
    model().setCurrentProjectCompletePercent(QStringLiteral("40.0%"));
    model().projectFinishedInRun();
    model().stopGlobalRun();
    EXPECT_TRUE(model().hudManager()->isPresented());
    ASSERT_TRUE(waitUntil([&] { return script_.stopRequests == 1; }));
    // A second request while the first waits joins it.
    model().stopGlobalRun();
    EXPECT_EQ(script_.stopRequests, 1);
    EXPECT_TRUE(model().isGlobalRunning());
    script_.pendingStop();  // the runner reached a safe point
    EXPECT_TRUE(waitUntil([] { return !model().hudManager()->isPresented(); }));
    EXPECT_FALSE(model().isGlobalRunning());
    EXPECT_FALSE(model().hasBatchThread());
    EXPECT_FALSE(model().currentProjectCompletePercent().has_value());
    EXPECT_EQ(model().currentRunSessionFinishedCount(), 0);
}

TEST_F(RunControl, AStopAfterTheLoopEndedReturnsAtOnce) {
    script_.current = addProject(ProjectState::running);
    model().startGlobalRun();
    script_.loopEnded = true;  // the loop is over, runFinished not yet delivered
    model().stopGlobalRun();
    EXPECT_TRUE(waitUntil([] { return !model().hasBatchThread() && !model().hudManager()->isPresented(); }));
}

TEST_F(RunControl, TheLoopEndingWhileAStopWaitsTakesTheDisplayDown) {
    script_.current = addProject(ProjectState::running);
    model().startGlobalRun();
    model().stopGlobalRun();
    ASSERT_TRUE(waitUntil([&] { return script_.stopRequests == 1; }));
    model().runFinished();
    EXPECT_TRUE(waitUntil([] { return !model().hudManager()->isPresented(); }));
    // The late completion of the stop is harmless.
    script_.pendingStop();
    EXPECT_FALSE(model().hasBatchThread());
    model().startGlobalRun();
    EXPECT_TRUE(model().hasBatchThread());
}

// A run above 4K, or one that takes an hour at the model's mean speed here,
// is told once before it starts, with the way to its scale; the same job gets
// the same time, the mean of every measured run, not the latest one.
TEST_F(RunControl, ALargeRunSaysWhatItMakesOnceAndOffersTheScale) {
    RecordingAlerts alerts;
    alerts.answers = {tessel::ModalResponse::firstButton,    // Start, for the first
                      tessel::ModalResponse::secondButton};  // Change Scale, for the other
    const VProject big = addProject(ProjectState::created, QStringLiteral("wide"));
    const VProject twin = addProject(ProjectState::created, QStringLiteral("wide"));
    const VProject measured = addProject(ProjectState::finish, QStringLiteral("measured"));
    const VProject later = addProject(ProjectState::finish, QStringLiteral("measured"));
    {
        Database& db = MDBHelper::shared().database();
        WriteTransaction txn(db);
        for (const VProject& job : {big, twin}) {
            auto b = db.thaw(job);
            b->width = 1280;
            b->height = 720;
            b->ui_scale = 4;
            b->total_frames = 500;
            txn.update(*b);
        }
        // Two runs at 2560 x 1440, 4 s and 8 s a frame: 6 s for a quarter of the output.
        const std::pair<VProject, double> runs[] = {{measured, 4.0}, {later, 8.0}};
        for (const auto& [run, seconds] : runs) {
            auto m = db.thaw(run);
            m->width = 640;
            m->height = 360;
            m->ui_scale = 4;
            m->avg_conv_time = seconds;
            m->start_time = QDateTime::currentDateTime().addSecs(seconds == 4.0 ? -60 : -3600);
            txn.update(*m);
        }
    }
    model().reloadProjects();
    model().startGlobalRun();
    ASSERT_EQ(alerts.shown.size(), 2u);
    for (const auto& shown : alerts.shown) {
        EXPECT_EQ(shown.messageText, AppText::get("textLargeRunMakes").arg(big.displayName()).arg(5120).arg(2880));
        // Four times the output of the measured runs, 500 frames, 6 s a frame: 12000 s.
        EXPECT_TRUE(shown.informativeText.contains(
            AppText::get("textLargeRunTakesAbout").arg(tessel::durationText(12000, tessel::UnitsStyle::Abbreviated))))
            << shown.informativeText.toStdString();
        EXPECT_EQ(shown.buttons,
                  (QStringList{AppText::textStart(), AppText::get("textChangeScale"), AppText::textCancel()}));
    }
    EXPECT_EQ(made_, 0) << "Change Scale starts nothing";
    ASSERT_TRUE(model().selectedProject());
    const qint64 selected = model().selectedProject()->id();
    EXPECT_TRUE(selected == big.id() || selected == twin.id()) << "the one whose scale is to change";

    model().startGlobalRun();
    EXPECT_EQ(alerts.shown.size(), 2u) << "told once";
    EXPECT_EQ(made_, 1);
    // Nor again when the queue reaches them.
    EXPECT_EQ(model().confirmProjectStart(big), RunnerHost::StartAnswer::start);
    EXPECT_EQ(model().confirmProjectStart(twin), RunnerHost::StartAnswer::start);
    EXPECT_EQ(alerts.shown.size(), 2u);
}

// The time of a job is its model's multiply-adds over this machine's rate: the
// compile-time probe's on every core before any run, then that of every measured run of any
// model; the same job gets the same seconds until another run is stored.
TEST(RunEstimate, ARunOfAnyModelTellsTheTimeOfEveryModel) {
    const QHash<QString, ModelWork> works{{"heavy", {1000, 2e9}}, {"light", {10, 0}}};
    const GlobalViewModel::WorkOf workOf = [&](const VProject& p) -> std::optional<ModelWork> {
        if (!works.contains(p.aiModel->modelKey))
            return std::nullopt;
        return works.value(p.aiModel->modelKey);
    };
    auto project = [](const QString& key, double secondsAFrame) {
        VProject p;
        p.aiModel = RModel(key, ModelState::downloaded, key + ".onnx", "1 MB", ModelProcessType::freeInOut, 512);
        p.width = 1280;
        p.height = 720;
        p.ui_scale = 1;
        p.total_frames = 100;
        p.finish_frames = secondsAFrame > 0 ? 100 : 0;
        p.avg_conv_time = secondsAFrame;
        return p;
    };
    const VProject heavy = project("heavy", 0);
    const VProject light = project("light", 0);
    const double macs = 1000.0 * 1280 * 720 * 100;
    std::vector<VProject> measured{project("light", 0)};  // never run: no rate

    // Before any run: the heavy model's probe, one session's rate, on every
    // core; the light one has none yet.
    const double probed = 2e9 * std::max(1, QThread::idealThreadCount());
    EXPECT_DOUBLE_EQ(*GlobalViewModel::runSecondsEstimate(heavy, measured, workOf), macs / probed);
    EXPECT_DOUBLE_EQ(*GlobalViewModel::runSecondsEstimate(heavy, measured, workOf), macs / probed);
    EXPECT_FALSE(GlobalViewModel::runSecondsEstimate(light, measured, workOf));

    // One run of the light model, 10 x 1280 x 720 multiply-adds in 0.01 s a
    // frame, gives the rate of both.
    measured.push_back(project("light", 0.01));
    const double rate = 10.0 * 1280 * 720 / 0.01;
    EXPECT_DOUBLE_EQ(*GlobalViewModel::runSecondsEstimate(heavy, measured, workOf), macs / rate);
    EXPECT_DOUBLE_EQ(*GlobalViewModel::runSecondsEstimate(heavy, measured, workOf), macs / rate);
    EXPECT_DOUBLE_EQ(*GlobalViewModel::runSecondsEstimate(light, measured, workOf), macs / 100 / rate);

    // A run of a model without a count refines nothing; a half-done job counts what is left.
    measured.push_back(project("uncounted", 50));
    VProject half = heavy;
    half.finish_frames = 50;
    EXPECT_DOUBLE_EQ(*GlobalViewModel::runSecondsEstimate(half, measured, workOf), macs / 2 / rate);
    // Without a count the model's own mean speed per output pixel tells it.
    EXPECT_DOUBLE_EQ(*GlobalViewModel::runSecondsEstimate(project("uncounted", 0), measured, workOf), 50.0 * 100);
}

// "Queue: N" counts the projects the queue still has, whoever changed them.
TEST_F(RunControl, TheQueueCountFollowsEveryStateChange) {
    const VProject a = addProject(ProjectState::created, QStringLiteral("a"));
    const VProject b = addProject(ProjectState::created, QStringLiteral("b"));
    addProject(ProjectState::finish, QStringLiteral("c"));
    model().reloadProjects();
    EXPECT_EQ(model().currentRunableProjectsCount(), 2);
    ProjectDBHelper::updateState(a, ProjectState::running);  // as the runner writes
    EXPECT_EQ(model().currentRunableProjectsCount(), 2);
    ProjectDBHelper::updateState(a, ProjectState::finish);
    EXPECT_EQ(model().currentRunableProjectsCount(), 1);
    ProjectDBHelper::updateState(b, ProjectState::error);
    EXPECT_EQ(model().currentRunableProjectsCount(), 0);
}
