#pragma once
// One project's run from the stage where it stands to the finished video:
// extraction of frames and audio, conversion by several worker threads, a
// validation pass that converts what is still missing, and the combination into
// the output video with the clean-up of the frames. Lives on the main thread;
// the workers reach it only through nextTask() and frameFinished(). The end of
// the run is reported once, through the run group, with its outcome.

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "runner/PassLayout.h"
#include "runner/ProjectFiles.h"
#include "store/VProject.h"
#include "store/VTask.h"

namespace corvane {

class FramesConvThread;
class OnnxModel;
class LogMan;
class RunnerHost;
class RunGroup;
enum class ConvMode;

enum class ProjectRunState { normal, interrupt, interruptFinish, finish, error };

// How a run ended, for the queue thread.
enum class RunOutcome {
    running,
    finished,   // the output video is written and verified
    paused,     // stopped after a pass; the project is in state pause
    failed,     // see lastError
    abandoned,  // the project was deleted or reset meanwhile: nothing more is written
};

class ProjectRunner : public QObject, public std::enable_shared_from_this<ProjectRunner> {
    Q_OBJECT
public:
    ProjectRunner(VProject project, std::shared_ptr<LogMan> logman, QString cacheFolder, QString projectFolder,
                  std::shared_ptr<RunGroup> globalRunnerGroup, RunnerHost* host);
    ~ProjectRunner() override;

    // Starts the project's work at its stage (main thread) and returns; throws
    // tessel::TextError when the project can't be started. The end comes
    // through the run group.
    void run();

    // Posts the state write for the project (main thread, skipped when the
    // project is gone or was taken away from the runner).
    void setProjectState(ProjectState state);

    // Called by workers on their own threads.
    std::optional<VTask> nextTask(bool scan);
    void frameFinished(const VTask& task);
    void workerLeft(FramesConvThread* worker);
    // Keeps the run's loaded model (its sessions) for the next pass of the
    // run, so the validation pass does not load it again.
    void holdModel(std::shared_ptr<OnnxModel> model);

    // Main-thread bodies, public for the workers' hops and the tests.
    std::optional<VTask> getNewTaskByIdx(qint64 frame);
    std::optional<VTask> getScanTask(qint64 from);
    std::optional<VTask> getNextTask();
    void onFrameFinished(const VTask& task);
    void startConvThread(ConvMode mode);

    // Main thread: whether the stored project is still the one this run writes
    // (not deleted, reset or changed by the user meanwhile).
    bool ownsProject() const;

    std::atomic<ProjectRunState> runningState{ProjectRunState::normal};
    RunOutcome outcome() const { return outcome_; }
    QString lastError() const { return lastError_; }

    const VProject& project() const { return project_; }
    const std::shared_ptr<LogMan>& logman() const { return logman_; }
    float aiImageRescale() const { return aiImageRescale_; }
    const ProjectFiles& files() const { return files_; }

    // Tries a frame of the validation pass gets before the project fails.
    static constexpr int scanAttemptsPerFrame = 2;
    // Frame lanes of one worker (each on a thread of its own) in the current pass.
    int lanesPerWorker() const { return lanesPerWorker_; }
    // The pass's inference sessions, pass size and frames in flight.
    const PassLayout& passLayout() const { return passLayout_; }
    // Bytes the frames of a whole run of `project` take in the cache folder
    // (its extracted and its converted frames), estimated from the frame
    // count, size, output scale and quality.
    static qint64 cacheBytesNeeded(const VProject& project);
    // The layout of a conversion pass of `project` with `workers` workers.
    static PassLayout planPass(const VProject& project, int workers);

private:
    bool writeProject(const std::function<void(VProject&)>& change, std::optional<ProjectState> state = {});
    bool ownsRecord(const VProject& live) const;
    void warnIfCacheTooSmall();
    void runExtraction();
    void startWorkerPass();
    void onConvThreadsDone();
    void onScanThreadDone();
    void runCombination();
    void finishCombination(const QString& output);
    void updateCacheSize();
    void failRun(const QString& error);
    void endRun(RunOutcome outcome, const QString& error = {});
    void refreshSnapshot();

    VProject project_;
    std::shared_ptr<LogMan> logman_;
    QString cacheFolder_;
    QString projectFolder_;
    ProjectFiles files_;
    std::shared_ptr<RunGroup> globalRunnerGroup_;
    RunnerHost* host_;
    float aiImageRescale_ = 1.0f;
    float combineScale_ = 1.0f;
    qint64 taskMaxFrame_ = 0;
    double contextStartTime_;
    double contextUsedTime_ = 0;
    std::vector<VTask> tasks_;
    std::vector<std::shared_ptr<FramesConvThread>> cacheThreads_;
    int activeWorkers_ = 0;
    int lanesPerWorker_ = 1;
    PassLayout passLayout_;
    std::mutex heldModelMutex_;
    std::shared_ptr<OnnxModel> heldModel_;
    std::function<void()> onWorkersDone_;
    std::map<qint64, int> scanAttempts_;
    std::optional<ProjectState> lastWrittenState_;
    bool abandoned_ = false;
    RunOutcome outcome_ = RunOutcome::running;
    QString lastError_;
};

// The queue thread's wait for one project's run: entered once, left once.
class RunGroup {
public:
    void enter();
    void leave();
    // Blocks until every enter has been left.
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
};

}  // namespace corvane
