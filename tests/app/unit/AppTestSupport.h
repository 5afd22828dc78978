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

namespace corvane { class AppDelegate; }

namespace corvane::test {

class RecordingAlerts : public tessel::AlertPresenter {
public:
    RecordingAlerts() { tessel::MacOSKit::setAlertPresenter(this); }
    ~RecordingAlerts() override { tessel::MacOSKit::setAlertPresenter(nullptr); }
    tessel::AlertResult runModal(const tessel::AlertSpec& spec) override {
        shown.push_back(spec);
        tessel::AlertResult r;
        r.response = answers.empty() ? tessel::ModalResponse::firstButton : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return r;
    }
    void beginSheet(const tessel::AlertSpec& spec, QWidget*, std::function<void(int)> done) override {
        shown.push_back(spec);
        if (done)
            done(tessel::ModalResponse::firstButton);
    }
    QStringList messages() const {
        QStringList m;
        for (const auto& s : shown)
            m << s.messageText + (s.informativeText.isEmpty() ? QString() : QLatin1Char('|') + s.informativeText);
        return m;
    }
    std::vector<tessel::AlertSpec> shown;
    std::deque<int> answers;
};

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
