// Starting and stopping the queue: one queue at a time, the refusal while the
// current project extracts or waits between passes, and a stop that always ends
// with the run state idle and the heads-up display down.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/GlobalViewModel.h"
#include "store/MDBHelper.h"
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
