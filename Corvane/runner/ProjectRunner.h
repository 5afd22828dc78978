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
struct JobOutcome;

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

    // Stops the run at once (any thread): the workers stop before their next
    // frame and the model's passes under way end now; their frames have no
    // file and are converted again when the project runs next.
    void interrupt();

    // Posts the state write for the project (main thread, skipped when the
    // project is gone or was taken away from the runner).
    void setProjectState(ProjectState state);

    // Called by workers on their own threads.
    std::optional<VTask> nextTask(bool scan);
    void frameFinished(const VTask& task);
    // A frame whose source repeats the frame before exactly: it takes that
    // frame's converted file instead of being converted again.
    void frameRepeats(const VTask& task);
    // A frame that got no converted file; `diskFullBytes` > 0 when the disk
    // had no room for its file (the bytes it needed).
    void frameFailed(const VTask& task, const QString& reason, qint64 diskFullBytes = 0);
    // A worker that could not go on (its thread caught the exception).
    void workerFailed(const QString& reason);
    void workerLeft(FramesConvThread* worker);
    // Keeps the run's loaded model (its sessions) for the next pass of the
    // run, so the validation pass does not load it again.
    void holdModel(std::shared_ptr<OnnxModel> model);

    // Main-thread bodies, public for the workers' hops and the tests.
    // The conversion pass hands out every unconverted frame once, in order; the
    // validation pass walks the frames once, retrying an unconverted one a
    // bounded number of times.
    std::optional<VTask> getScanTask();
    std::optional<VTask> getNextTask();
    void onFrameFinished(const VTask& task);
    void onFrameRepeats(const VTask& task);
    void onFrameFailed(const VTask& task, const QString& reason, qint64 diskFullBytes);
    void startConvThread(ConvMode mode);
    // Converted frames as counted from the folder and the frames finished since.
    qint64 convertedCount() const { return convertedCount_; }
    // Of those, the frames that took the converted file of the frame before.
    qint64 repeatedCount() const { return repeatedCount_; }
    // The reason the run will fail with once its workers have left.
    std::optional<QString> pendingFailure() const { return pendingFailure_; }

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
    // The run fails at once when this many first frames fail for the same reason.
    static constexpr int failFastFrames = 3;
    // Frame lanes of one worker (each on a thread of its own) in the current pass.
    int lanesPerWorker() const { return lanesPerWorker_; }
    // The pass's inference sessions, pass size and frames in flight.
    const PassLayout& passLayout() const { return passLayout_; }
    // Bytes the frames of a whole run of `project` take in the cache folder
    // (its extracted and its converted frames), estimated from the frame
    // count, size, output scale and quality, each file in whole blocks of
    // `blockSize` bytes.
    static qint64 cacheBytesNeeded(const VProject& project, qint64 blockSize);
    // The files (inodes) a whole run of `project` makes in its folder.
    static qint64 cacheFilesNeeded(const VProject& project);
    // How many times the source's sides the converted frames are.
    static int outputScale(const VProject& project);
    // Why the project's output video can't be written at the size and in the
    // container it is set to; none when it can.
    static std::optional<QString> outputRefusal(const VProject& project);
    // The layout of a conversion pass of `project` with `workers` workers,
    // `keptScale` of the model's output side kept.
    static PassLayout planPass(const VProject& project, int workers, double keptScale);

private:
    // False when the project was changed or removed outside the run: nothing is
    // written and the run is stopped (it ends as abandoned).
    [[nodiscard]] bool writeProject(const std::function<void(VProject&)>& change,
                                    std::optional<ProjectState> state = {});
    // A count or size of the run under way: a refused write has stopped the run
    // already, whose next step then ends it; logged, nothing else to do here.
    void writeCounts(const std::function<void(VProject&)>& change);
    bool ownsRecord(const VProject& live) const;
    // The project was changed or removed outside the run: it stops now and
    // ends abandoned.
    void leaveProject();
    void onProjectChanged(qint64 key);
    // Ends the passes of the project's model under way (see interrupt).
    void cancelPasses();
    // Warns, with the figures, when the cache folder's disk lacks the bytes or
    // the files (inodes) the run's frames need.
    void warnIfCacheTooSmall();
    void runExtraction(bool keepConverted);
    void resumeConversion();
    // Reads which frames are converted; returns the frames lost (neither file).
    qint64 takeInventory();
    void ensureInventory();
    void stopWorkersWith(const QString& reason);
    // The full-disk message with what the rest of the run needs.
    QString diskFullText(qint64 neededBytes) const;
    std::optional<QString> extractionDiskFull(const QString& jobLog) const;
    std::optional<QString> combinationDiskFull(const JobOutcome& out) const;
    void startWorkerPass();
    // Ends a run abandoned, failed or interrupted while its workers ran; true when it did.
    bool endedBetweenPasses();
    void onConvThreadsDone();
    void onScanThreadDone();
    void runCombination();
    void finishCombination(const QString& output);
    void updateCacheSize();
    void failRun(const QString& error);
    void endRun(RunOutcome outcome, const QString& error = {});
    void refreshSnapshot();
    // Gives a repeated frame the converted file of the frame before (converted).
    void takePreviousResult(const VTask& task);

    VProject project_;
    std::shared_ptr<LogMan> logman_;
    QString cacheFolder_;
    QString projectFolder_;
    ProjectFiles files_;
    QString modelFolder_;  // the compiled model's folder, empty without a model
    std::shared_ptr<RunGroup> globalRunnerGroup_;
    RunnerHost* host_;
    float aiImageRescale_ = 1.0f;
    float combineScale_ = 1.0f;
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
    // Frames with a converted file ([n], index 0 unused), counted once each.
    std::vector<char> converted_;
    qint64 convertedCount_ = 0;
    qint64 repeatedCount_ = 0;
    // Repeated frames waiting for the frame before them, by that frame.
    std::map<qint64, VTask> repeatsWaiting_;
    bool inventoryTaken_ = false;
    qint64 nextFrame_ = 1;  // conversion pass cursor
    qint64 scanFrame_ = 1;  // validation pass cursor
    int scanTries_ = 0;     // of the frame at scanFrame_
    qint64 successes_ = 0, failures_ = 0;
    QString firstFailure_;
    bool sameFailure_ = true;
    std::optional<QString> pendingFailure_;
    std::optional<int> savedCvThreads_;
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
