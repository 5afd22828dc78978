#pragma once
// The app-wide model: the project list as the main window shows it, the
// selection, the main window's alert and heads-up display, the run state of the
// queue and the project actions. One instance for the process (shared()),
// created after the database warm-up; everything runs on the main thread except
// showAlertAsync, which any thread may call.
//
// Views bind to the change signals: every published field has one, and
// modelChanged() says "redraw everything" after reloadProjects.

#include <QObject>
#include <QSize>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runner/ModelWork.h"
#include "runner/RunnerHost.h"
#include "store/RModel.h"
#include "store/VProject.h"

#include <QWidget>

namespace tessel {
class HUDManager;
}

namespace corvane {

class KeyDownMonitor;

// The queue thread as the model drives it. The real one wraps
// GlobalRunnerThread; tests put in a scripted one.
class QueueRun {
public:
    virtual ~QueueRun() = default;
    virtual void start() = 0;
    // Asks the queue to stop; `done` runs on the main thread once the queue loop
    // has ended (at once when it has ended already).
    virtual void stopTask(std::function<void()> done) = 0;
    // The snapshot of the project the queue is working on, none between projects.
    virtual std::optional<VProject> currentProject() const = 0;
};

class GlobalViewModel : public QObject, public RunnerHost {
    Q_OBJECT
    Q_PROPERTY(bool isAlertShow READ isAlertShow WRITE setAlertShow NOTIFY isAlertShowChanged)
    Q_PROPERTY(QString alertMsg READ alertMsg NOTIFY alertMsgChanged)
    Q_PROPERTY(bool isGlobalRunning READ isGlobalRunning NOTIFY isGlobalRunningChanged)
    Q_PROPERTY(bool isActiveFrameResultViewer READ isActiveFrameResultViewer WRITE setActiveFrameResultViewer NOTIFY
                   isActiveFrameResultViewerChanged)
    Q_PROPERTY(int currentRunSessionFinishedCount READ currentRunSessionFinishedCount NOTIFY
                   currentRunSessionFinishedCountChanged)
    Q_PROPERTY(
        int currentRunableProjectsCount READ currentRunableProjectsCount NOTIFY currentRunableProjectsCountChanged)
    Q_PROPERTY(double sideMinWidth READ sideMinWidth NOTIFY sideWidthsChanged)
    Q_PROPERTY(double sideMaxWidth READ sideMaxWidth NOTIFY sideWidthsChanged)

public:
    static constexpr double defaultSideMinWidth = 260;
    static constexpr double defaultSideMaxWidth = 260;

    // Created on first use (after MDBHelper::warmUp), never released.
    static GlobalViewModel& shared();
    // Whether shared() was made already (lower-level helpers ask before using it).
    static bool exists();

    ~GlobalViewModel() override;

    // --- published state -------------------------------------------------
    std::optional<QUrl> selectedVideo() const { return selectedVideo_; }
    void setSelectedVideo(const std::optional<QUrl>& url);
    bool isAlertShow() const { return isAlertShow_; }
    void setAlertShow(bool on);
    QString alertMsg() const { return alertMsg_; }
    bool scrollTopMark() const { return scrollTopMark_; }
    void toggleScrollTopMark();
    std::optional<VProject> scrollToProject() const { return scrollToProject_; }
    void setScrollToProject(const std::optional<VProject>& project);
    std::optional<VProject> selectedProject() const { return selectedProject_; }
    std::optional<QString> currentProjectCompletePercent() const { return currentProjectCompletePercent_; }
    int currentRunSessionFinishedCount() const { return currentRunSessionFinishedCount_; }
    double sideMinWidth() const { return sideMinWidth_; }
    double sideMaxWidth() const { return sideMaxWidth_; }
    bool isGlobalRunning() const { return isGlobalRunning_; }
    bool isActiveFrameResultViewer() const { return isActiveFrameResultViewer_; }
    void setActiveFrameResultViewer(bool on);
    // The identifiers (VProject::id()) of the selected rows; the list binds to it.
    const QSet<qint64>& projectSelections() const { return projectSelections_; }
    void setProjectSelections(const QSet<qint64>& ids);
    int currentRunableProjectsCount() const { return currentRunableProjectsCount_; }
    // Every project not deleted, in queue order.
    const std::vector<VProject>& projects() const { return projects_; }
    // The rows of the list: files being probed (VProject::isProbing), then the
    // projects sorted by the table's order (the queue order).
    const std::vector<VProject>& tableData() const { return tableData_; }
    // The usable models for the pickers: every model not in state error, by mOrder.
    std::vector<RModel> aiModels() const;
    tessel::HUDManager* hudManager() const { return hudManager_; }
    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* window);

    // The catalogue records of the demo projects.
    const RModel& modelResr() const { return modelResr_; }
    const RModel& modelResAni() const { return modelResAni_; }
    const RModel& modelColora() const { return modelColora_; }
    const RModel& modelAnimeStyle() const { return modelAnimeStyle_; }
    const RModel& modelPen() const { return modelPen_; }
    const RModel& modelU2Net() const { return modelU2Net_; }

    // --- list and selection ----------------------------------------------
    void reloadProjects();
    std::optional<VProject> project(qint64 id) const;
    void selectProject(const std::optional<VProject>& project);
    void updateSideWidths();
    void resetSelection();
    // The selected projects in list order.
    std::vector<VProject> selectedProjects() const;
    // Any thread: the alert comes up on the main thread.
    void showAlertAsync(const QString& text) override;
    void showAlert(const QString& text);
    // "Corvane " and, in developer mode, "[Dev]".
    static QString aboutTitle();

    // --- adding media ----------------------------------------------------
    void openMediaPanel();
    // Throws tessel::TextError when the file can't be accessed; other failures
    // are shown in the alert.
    void addMedia(const QUrl& url);
    // The one way in for media the user adds (a drop, the file picker, the
    // command line, a later launch's hand-over): each file is bookmarked, its
    // access checked and it is probed into a project; the files refused, at
    // once or by the probe, are named in one alert at the end.
    void addUserMedia(const QList<QUrl>& urls);
    // Whether the alert shown now names refused files: files refused while it
    // is open join it (a flood of hand-overs gives one alert, not one each),
    // until setAlertShow(false).
    bool alertJoinsRefusals() const { return alertJoinsRefusals_; }
    void makeCover(const QString& pid, const QUrl& videoUrl, int second);
    // The frame size a run of the result would produce with the new project's model and scale.
    static QSize enhanceAgainSize(const VProject& project);
    void reuseOutputAsMedia(const VProject& project);
    void duplicateProject(const VProject& project);

    // --- project state actions (none: the selected projects) --------------
    void markProjectsPaused(const std::optional<VProject>& project = {});
    void markProjectsCreated(const std::optional<VProject>& project = {});
    void markProjectsStopped(const std::optional<VProject>& project = {});
    void resetProjects(const std::optional<VProject>& project = {});
    void deleteProjects(const std::optional<VProject>& project = {});
    void selectAllProjects();
    void toggleStopSelected();
    void moveSelectedToTop();
    void moveProjectToTop(const VProject& project);

    // --- run control -----------------------------------------------------
    // Starts the queue; a queued project that would make a video above 4K or
    // take an hour or more asks first, once (Start, Change Scale, Cancel).
    void startGlobalRun();
    // The size of the video a run of the project makes, and the seconds its
    // frames still to convert: the model's multiply-adds for them over this
    // machine's rate, measured in the runs of any model (before the first, the
    // rate of the model's compile-time probe). A model without a count falls
    // back on its own mean speed per output pixel (none before its first run).
    static QSize runOutputSize(const VProject& project);
    using WorkOf = std::function<std::optional<ModelWork>(const VProject& project)>;
    static std::optional<double> runSecondsEstimate(const VProject& project, const std::vector<VProject>& measured,
                                                    const WorkOf& workOf = &ModelWork::ofProject);
    void stopGlobalRun();
    void runFinished() override;
    // The application quits: the queue takes no further frame or stage. The
    // quit does not wait for it; the run ends with the loop, as after a stop,
    // and the next start resumes the project.
    void stopQueueForQuit();
    // The quit has been asked for (before it closes the open windows): a
    // question the queue is asking then is no answer.
    void quitComing() { quitComing_ = true; }
    bool hasBatchThread() const { return batchThread_ != nullptr; }
    // True for the project the queue is working on, whatever its stage: no
    // project action may touch it.
    bool isProjectInCurrentRun(const VProject& project) const;
    // The project a project action must leave alone: running, or the queue's.
    bool isUntouchable(const VProject& project) const;

    // --- injection points (the composition root and tests) ---------------
    using QueueRunFactory = std::function<std::unique_ptr<QueueRun>(GlobalViewModel*)>;
    void setQueueRunFactory(QueueRunFactory factory);
    // The open panel for one or more videos; none when cancelled.
    using MediaPicker = std::function<QList<QUrl>(QWidget* parent)>;
    void setMediaPicker(MediaPicker picker);
    // Progress text writes arrive here from the runner; also used by views.
    void setCurrentProjectCompletePercent(const std::optional<QString>& percent) override;

    // RunnerHost
    void setGlobalRunning(bool running) override;
    void projectFinishedInRun() override;
    void sendNotification(const QString& title, const QString& body) override;
    void track(const QString& event, const QVariantMap& properties) override;
    void beginActivity(const QString& reason) override;
    void endActivity() override;
    // The large-run question for a project the queue is about to start (once a project).
    StartAnswer confirmProjectStart(const VProject& project) override;

signals:
    void selectedVideoChanged();
    void isAlertShowChanged(bool shown);
    void alertMsgChanged(const QString& message);
    // The open alert of refused files has more of them now.
    void refusalAlertChanged(const QString& message);
    void scrollTopMarkChanged();
    void scrollToProjectChanged();
    void selectedProjectChanged();
    void currentProjectCompletePercentChanged();
    void currentRunSessionFinishedCountChanged(int count);
    void sideWidthsChanged();
    void isGlobalRunningChanged(bool running);
    void isActiveFrameResultViewerChanged(bool active);
    void projectSelectionsChanged();
    void currentRunableProjectsCountChanged(int count);
    void projectsChanged();  // projects and tableData
    void aiModelsChanged();
    // The whole model changed (after reloadProjects): views redraw.
    void modelChanged();

private:
    GlobalViewModel();
    void queryProjects();
    void refreshRunnableCount();
    void setGlobalRunningFlag(bool running);
    void setFinishedCount(int count);
    void applyStateAction(const std::optional<VProject>& project, ProjectState state);
    void restoreSelection(const QSet<qint64>& ids);
    std::vector<VProject> targets(const std::optional<VProject>& project) const;
    static QString joinedNames(const std::vector<VProject>& targets);
    // The targets reset and delete may change; the note on a running one goes to `runningNote`.
    std::vector<VProject> removableTargets(const std::optional<VProject>& project, std::optional<QString>* runningNote);
    [[nodiscard]] bool removeProjectFolders(const std::vector<VProject>& targets, ProjectState state);
    void finishStop(int generation);

    std::optional<QUrl> selectedVideo_;
    bool isAlertShow_ = false;
    QString alertMsg_;
    bool scrollTopMark_ = false;
    std::optional<VProject> scrollToProject_;
    std::optional<VProject> selectedProject_;
    std::optional<QString> currentProjectCompletePercent_;
    int currentRunSessionFinishedCount_ = 0;
    double sideMinWidth_ = 0;
    double sideMaxWidth_ = 0;
    bool isGlobalRunning_ = false;
    bool isActiveFrameResultViewer_ = false;
    QSet<qint64> projectSelections_;
    int currentRunableProjectsCount_ = 0;
    QPointer<QWidget> mainWindow_;
    std::vector<VProject> projects_;
    std::vector<VProject> tableData_;
    std::vector<VProject> probing_;  // rows of files being probed (keys below 0)
    qint64 probingKeys_ = 0;
    struct AddBatch;
    void addMedia(const QUrl& url, const std::shared_ptr<AddBatch>& batch);
    void endOfAdding(const std::shared_ptr<AddBatch>& batch);
    // The files refused since the alert naming them came up, and the text of
    // that alert.
    struct Refusals {
        bool open = false;  // asked for or shown, not closed yet
        qint64 count = 0;
        QStringList names;  // the first few
        QString firstError;
        QString text() const;
    };
    Refusals refusals_;
    bool alertJoinsRefusals_ = false;
    void showRefusals(const QStringList& names, const QString& firstError);
    RModel modelResr_, modelResAni_, modelColora_, modelAnimeStyle_, modelPen_, modelU2Net_;
    tessel::HUDManager* hudManager_ = nullptr;
    KeyDownMonitor* keyDownMonitor_ = nullptr;
    std::unique_ptr<QueueRun> batchThread_;
    bool stopPending_ = false;
    int runGeneration_ = 0;         // which run a late stop completion belongs to
    QSet<QString> largeRunsAsked_;  // projects (pid) whose size or time was told
    bool quitComing_ = false;
    // False when the user chose to change a large run's scale or cancelled.
    bool confirmLargeRuns();
    // Asks about a run above 4K or of an hour or more; the answer, none when not asked.
    std::optional<int> askLargeRun(const VProject& project, const std::vector<VProject>& measured);
    QueueRunFactory queueRunFactory_;
    MediaPicker mediaPicker_;
    int selectionGeneration_ = 0;
};

}  // namespace corvane
