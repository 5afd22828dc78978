#pragma once
// What the runner needs of the application shell: the run flag and counters,
// the progress text, alerts, notifications, analytics and the power activity.
// GlobalViewModel implements it; every call arrives on the main thread.

#include <QString>
#include <QVariantMap>
#include <optional>

namespace corvane {

struct VProject;

class RunnerHost {
public:
    virtual ~RunnerHost() = default;

    virtual void setGlobalRunning(bool running) = 0;
    // The current project's completion ("40.0%"), none when no project runs.
    virtual void setCurrentProjectCompletePercent(const std::optional<QString>& percent) = 0;
    // One more project finished in this run.
    virtual void projectFinishedInRun() = 0;
    // The queue ended by itself (not by a stop): clear the run state.
    virtual void runFinished() = 0;
    virtual void showAlertAsync(const QString& text) = 0;
    virtual void sendNotification(const QString& title, const QString& body) = 0;
    virtual void track(const QString& event, const QVariantMap& properties) = 0;
    // Held around a whole queue run so the system keeps the work going.
    virtual void beginActivity(const QString& reason) = 0;
    virtual void endActivity() = 0;
    // Asked before the queue starts a project: start it, leave it out of this
    // run (stopped, the queue goes on), or not now (the program quits: the
    // project stays as it is and the queue ends).
    enum class StartAnswer { start, leaveOut, notNow };
    virtual StartAnswer confirmProjectStart(const VProject& project) {
        (void)project;
        return StartAnswer::start;
    }
};

}  // namespace corvane
