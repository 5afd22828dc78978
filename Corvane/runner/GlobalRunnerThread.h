#pragma once
// The queue thread: runs the runnable projects one after another until none is
// left or the user stops the run. For each it checks the model, opens the
// project's own log, makes the project folder, starts a ProjectRunner on the main
// thread and waits for the run's end; then records success or failure. It never
// touches the database itself: it holds snapshots and posts every write to the
// main thread.

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "store/VProject.h"

namespace corvane {

class LogMan;
class ProjectRunner;
class RunGroup;
class RunnerHost;

enum class GlobalRunnerState { normal, interrupt, interruptFinish, finish };

class GlobalRunnerThread : public QThread {
    Q_OBJECT
public:
    explicit GlobalRunnerThread(RunnerHost* host, QObject* parent = nullptr);
    ~GlobalRunnerThread() override;

    // Main thread: asks the loop to stop after the current stage; `done` runs on
    // the main thread once the loop has ended (at once when it has already ended).
    void stopTask(std::function<void()> done);

    GlobalRunnerState state() const { return globaRunnerState_.load(); }
    // The runner of the project being run (none between projects).
    std::shared_ptr<ProjectRunner> currentRunner() const;

protected:
    void run() override;

private:
    void alertOnMain(const QString& error);  // logs it and shows it through the host
    // Main thread: makes the project folder and the runner and starts it.
    std::shared_ptr<ProjectRunner> initProjectContext(const VProject& project, const QString& cacheFolder,
                                                      const std::shared_ptr<LogMan>& logman,
                                                      const std::shared_ptr<RunGroup>& group);
    void startProject(const VProject& project, const std::shared_ptr<LogMan>& logman,
                      const std::shared_ptr<RunGroup>& group);
    std::optional<VProject> failProject(const VProject& project, const QString& error, bool writeState = true);
    void finishLoop();

    RunnerHost* host_;
    std::atomic<GlobalRunnerState> globaRunnerState_{GlobalRunnerState::normal};
    mutable std::mutex mutex_;
    std::shared_ptr<LogMan> projectLogman_;
    std::shared_ptr<ProjectRunner> currentPRunner_;
    std::optional<QString> taskError_;
    bool loopEnded_ = false;
    std::vector<std::function<void()>> stopWaiters_;
};

}  // namespace corvane
