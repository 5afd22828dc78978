#pragma once
// What the shell's tests share: alerts that answer as scripted and record what
// they showed, a scripted queue, and projects written straight to the database.

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "TesselKit/services/MacOSKit.h"
#include "app/GlobalViewModel.h"
#include "store/VProject.h"
#include "support/RecordingAlerts.h"

namespace corvane { class AppDelegate; }

namespace corvane::test {

// A queue that does nothing by itself: the test says which project it works
// on and when its loop ends.
class ScriptedQueue : public QueueRun {
public:
    struct Script {
        int starts = 0;
        int stopRequests = 0;
        std::optional<VProject> current;
        std::function<void()> pendingStop;
        bool loopEnded = false;
    };
    explicit ScriptedQueue(Script* s) : s_(s) {}
    void start() override { ++s_->starts; }
    void stopTask(std::function<void()> done) override {
        ++s_->stopRequests;
        if (s_->loopEnded)
            done();
        else
            s_->pendingStop = std::move(done);
    }
    std::optional<VProject> currentProject() const override { return s_->current; }

private:
    Script* s_;
};

// Launches the shell once for the whole program (the app-wide model is one per process).
void ensureLaunched();
AppDelegate* launchedDelegate();
// Every project right after the launch (the first launch made the demos).
const std::vector<VProject>& projectsAfterLaunch();
// The folder the demo media were made in (the resources folder of this test program).
QString demoMediaFolder();
// Removes every project record.
void clearProjects();
// Stores a project in `state` whose source is a generated video.
VProject addProject(ProjectState state, const QString& name = QStringLiteral("clip"));
// The stored state of a project.
ProjectState stateOf(const VProject& p);

}  // namespace corvane::test
