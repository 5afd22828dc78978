/*
 * Holds the main window's state in memory and drives one queue run at a time. Database changes
 * come in through projectsChanged, which rereads the list before passing the signal on; setters
 * store a value and then emit, so a slot reads the new state. A run lives in batchThread_ from
 * startGlobalRun() until runFinished() or finishStop() drops it. stopPending_ marks a stop under
 * way, and runGeneration_ ties a stop's completion to the run it was asked for.
 * selectionGeneration_ does the same for selections that settle one event-loop turn later.
 */
#include "app/GlobalViewModel.h"

#include <QApplication>
#include <QTimer>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/KeyDownMonitor.h"
#include "app/MTrack.h"
#include "app/MWinKit.h"
#include "app/PowerActivity.h"
#include "runner/GlobalRunnerThread.h"
#include "runner/ProjectRunner.h"
#include "store/CacheFolderMoveJob.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

GlobalViewModel* sharedInstance = nullptr;

// The real queue: one GlobalRunnerThread for one run.
class RunnerQueue : public QueueRun {
public:
    explicit RunnerQueue(RunnerHost* host) : thread_(new GlobalRunnerThread(host)) {}
    ~RunnerQueue() override {
        // The thread object waits for its loop; it ends right after runFinished
        // or the stop's completion, which is where the model drops it.
        GlobalRunnerThread* t = thread_.release();
        QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
        // A thread that ended before the connection was made sends no further finished(). Should
        // both paths ask for the deletion, the second deleteLater() does no harm.
        if (t->isFinished())
            t->deleteLater();
    }
    void start() override { thread_->start(); }
    void stopTask(std::function<void()> done) override { thread_->stopTask(std::move(done)); }
    std::optional<VProject> currentProject() const override {
        // The runner is fetched once into a local, so the null test and project() concern the same
        // object.
        auto runner = thread_->currentRunner();
        if (!runner)
            return std::nullopt;
        return runner->project();
    }

private:
    std::unique_ptr<GlobalRunnerThread> thread_;
};

RModel catalogueRecord(const QString& key) {
    auto m = MDBHelper::shared().database().modelByKey(key);
    // The dereference below relies on Database::fatal not returning.
    if (!m)
        Database::fatal(QStringLiteral("The model catalogue has no record \"%1\"").arg(key));
    return *m;
}

}  // namespace

GlobalViewModel& GlobalViewModel::shared() {
    if (!sharedInstance)
        sharedInstance = new GlobalViewModel();
    return *sharedInstance;
}

bool GlobalViewModel::exists() { return sharedInstance != nullptr; }

GlobalViewModel::GlobalViewModel() {
    // Set before anything else is built, so code reached from this constructor that calls shared()
    // finds this object instead of creating a second one.
    sharedInstance = this;
    hudManager_ = new tessel::HUDManager(this);
    queueRunFactory_ = [](GlobalViewModel* m) { return std::make_unique<RunnerQueue>(m); };
    Database& db = MDBHelper::shared().database();
    // The first fill comes before the connection below and emits nothing; views read the list when
    // they are built.
    queryProjects();
    keyDownMonitor_ = new KeyDownMonitor(this);
    modelResr_ = catalogueRecord(QStringLiteral("Resr"));
    modelResAni_ = catalogueRecord(QStringLiteral("ResrAni"));
    modelColora_ = catalogueRecord(QStringLiteral("colorizerA"));
    modelAnimeStyle_ = catalogueRecord(QStringLiteral("animegan"));
    modelPen_ = catalogueRecord(QStringLiteral("pen1"));
    modelU2Net_ = catalogueRecord(QStringLiteral("u2net"));
    // The list follows the database: rows redraw on every committed change.
    connect(&db, &Database::projectsChanged, this, [this] {
        // Reread before the signal goes out, so slots see the new rows.
        queryProjects();
        emit projectsChanged();
        // Every state change moves projects in or out of the queue.
        refreshRunnableCount();
    });
    // Passed straight on: aiModels() queries the database on every call, so there is no cached
    // list to renew here.
    connect(&db, &Database::modelsChanged, this, &GlobalViewModel::aiModelsChanged);
    refreshRunnableCount();
}

GlobalViewModel::~GlobalViewModel() {
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

// --- published state ------------------------------------------------------

void GlobalViewModel::setSelectedVideo(const std::optional<QUrl>& url) {
    selectedVideo_ = url;
    emit selectedVideoChanged();
}

void GlobalViewModel::setAlertShow(bool on) {
    // Closing forgets the refused files before the signal goes out, so the next refusal starts an
    // alert of its own. The signal is sent even when the value stays the same, which lets a new
    // message reach the view while an alert is already open.
    if (!on) {
        refusals_ = {};
        alertJoinsRefusals_ = false;
    }
    isAlertShow_ = on;
    emit isAlertShowChanged(on);
}

void GlobalViewModel::toggleScrollTopMark() {
    scrollTopMark_ = !scrollTopMark_;
    emit scrollTopMarkChanged();
}

void GlobalViewModel::setScrollToProject(const std::optional<VProject>& project) {
    scrollToProject_ = project;
    emit scrollToProjectChanged();
}

void GlobalViewModel::setActiveFrameResultViewer(bool on) {
    isActiveFrameResultViewer_ = on;
    emit isActiveFrameResultViewerChanged(on);
}

// Sets the selected rows at once and the selected project a turn later. With several ids that
// project is whichever the set yields first, not necessarily the topmost row; an empty set chooses
// no new project.
void GlobalViewModel::setProjectSelections(const QSet<qint64>& ids) {
    projectSelections_ = ids;
    emit projectSelectionsChanged();
    if (ids.isEmpty())
        return;
    // One main-queue turn later, as a list selection settles first.
    const qint64 first = *ids.begin();
    // Only the latest request counts. If {4} and then {7} arrive in one turn, with generations 1
    // and 2, the first timer finds 1 against 2 and stops, and project 7 is selected.
    const int generation = ++selectionGeneration_;
    QPointer<GlobalViewModel> self(this);
    QTimer::singleShot(0, this, [self, first, generation] {
        if (!self || generation != self->selectionGeneration_)
            return;
        // Looked up when the turn comes, so a project that has left the list meanwhile gives none.
        self->selectedProject_ = self->project(first);
        emit self->selectedProjectChanged();
    });
}

void GlobalViewModel::setMainWindow(QWidget* window) { mainWindow_ = window; }

std::vector<RModel> GlobalViewModel::aiModels() const {
    Query q;
    q.filter(QStringLiteral("state"), Condition::Op::ne, {enumValue(ModelState::error)});
    q.sortBy(QStringLiteral("mOrder"), true);
    return MDBHelper::shared().database().models(q);
}

void GlobalViewModel::setCurrentProjectCompletePercent(const std::optional<QString>& percent) {
    currentProjectCompletePercent_ = percent;
    emit currentProjectCompletePercentChanged();
}

void GlobalViewModel::setFinishedCount(int count) {
    currentRunSessionFinishedCount_ = count;
    emit currentRunSessionFinishedCountChanged(count);
}

void GlobalViewModel::setGlobalRunningFlag(bool running) {
    // The runner and the end of a run both report here; the second report of the same value stays
    // silent.
    if (isGlobalRunning_ == running)
        return;
    isGlobalRunning_ = running;
    emit isGlobalRunningChanged(running);
}

// --- list and selection -----------------------------------------------------

void GlobalViewModel::queryProjects() {
    // Refills the cached lists only; the callers emit the signals.
    projects_ = ProjectDBHelper::allProjects();
    // The table's sort order equals the queue order of the query; files still
    // being probed come first, as rows only (no project yet).
    tableData_ = probing_;
    tableData_.insert(tableData_.end(), projects_.begin(), projects_.end());
}

void GlobalViewModel::refreshRunnableCount() {
    // Counted by a query of its own, not from projects_, and announced even when the number is the
    // same.
    currentRunableProjectsCount_ = static_cast<int>(ProjectDBHelper::runnableProjects().size());
    emit currentRunableProjectsCountChanged(currentRunableProjectsCount_);
}

// Clears the selected rows but leaves selectedProject_ alone. modelChanged() goes last, when the
// list, the selection and the count are all in place for the redraw.
void GlobalViewModel::reloadProjects() {
    queryProjects();
    emit projectsChanged();
    projectSelections_.clear();
    emit projectSelectionsChanged();
    refreshRunnableCount();
    emit modelChanged();
}

std::optional<VProject> GlobalViewModel::project(qint64 id) const {
    for (const VProject& p : projects_)
        if (p.id() == id)
            return p;
    return std::nullopt;
}

void GlobalViewModel::selectProject(const std::optional<VProject>& project) {
    selectedProject_ = project;
    // Cancels a choice still waiting from setProjectSelections(), which would otherwise replace
    // this one a turn later.
    ++selectionGeneration_;
    emit selectedProjectChanged();
    if (project) {
        // Added to the selected rows, not put in their place; a caller that wants this row alone
        // clears the set first, as resetSelection() does.
        projectSelections_.insert(project->id());
        emit projectSelectionsChanged();
    }
    updateSideWidths();
    // An open result window shows the selected project, so it has to be refreshed with the
    // selection.
    if (isActiveFrameResultViewer_) {
        LogMan::shared().info(QStringLiteral("Reinit FrameResultWin"));
        MWinKit::refreshFrameResultWin();
    }
}

void GlobalViewModel::updateSideWidths() {
    // Both limits are 0 without a project and 260 with one; with minimum and maximum equal, the
    // side has a fixed width.
    sideMinWidth_ = selectedProject_ ? defaultSideMinWidth : 0;
    sideMaxWidth_ = selectedProject_ ? defaultSideMaxWidth : 0;
    emit sideWidthsChanged();
}

void GlobalViewModel::resetSelection() {
    projectSelections_.clear();
    selectedProject_.reset();
    ++selectionGeneration_;
    emit projectSelectionsChanged();
    emit selectedProjectChanged();
    // Taken from the database rather than from projects_, so the first project is current even if
    // the cached list is not. selectProject() sets the side widths itself; only the empty case has
    // to do it here.
    const auto all = ProjectDBHelper::allProjects();
    if (!all.empty())
        selectProject(all.front());
    else
        updateSideWidths();
}

std::vector<VProject> GlobalViewModel::selectedProjects() const {
    std::vector<VProject> out;
    // Walks the list rather than the ids, which gives list order and drops ids whose project is no
    // longer there.
    for (const VProject& p : projects_)
        if (projectSelections_.contains(p.id()))
            out.push_back(p);
    return out;
}

void GlobalViewModel::showAlertAsync(const QString& text) {
    tessel::postTo(this, [this, text] {
        // This text replaces the message shown, so files refused later must not be added to it as
        // if it named refused files.
        alertJoinsRefusals_ = false;
        showAlert(text);
    });
}

void GlobalViewModel::showAlert(const QString& text) {
    // The text is set before the alert is shown, so a view that opens on isAlertShowChanged reads
    // the new message and not the previous one.
    alertMsg_ = text;
    emit alertMsgChanged(text);
    setAlertShow(true);
}

QString GlobalViewModel::aboutTitle() {
    QString title = QStringLiteral("Corvane ");
    if (tessel::KitKeys::sysDevTester().get())
        title += QStringLiteral("[") + QStringList{QStringLiteral("Dev")}.join(QLatin1Char(' ')) + QStringLiteral("]");
    return title;
}

// --- RunnerHost ---------------------------------------------------------------

void GlobalViewModel::setGlobalRunning(bool running) { setGlobalRunningFlag(running); }

// Counts within one run: runFinished() and finishStop() set it back to 0.
void GlobalViewModel::projectFinishedInRun() { setFinishedCount(currentRunSessionFinishedCount_ + 1); }

void GlobalViewModel::sendNotification(const QString& title, const QString& body) {
    tessel::MacOSKit::sendNotification(title, body);
}

void GlobalViewModel::track(const QString& event, const QVariantMap& properties) { MTrack::track(event, properties); }

void GlobalViewModel::beginActivity(const QString& reason) { PowerActivity::queue().begin(reason); }

void GlobalViewModel::endActivity() { PowerActivity::queue().end(); }

// Takes effect at the next start; a run already going keeps the object it was made with.
void GlobalViewModel::setQueueRunFactory(QueueRunFactory factory) { queueRunFactory_ = std::move(factory); }

void GlobalViewModel::setMediaPicker(MediaPicker picker) { mediaPicker_ = std::move(picker); }

// --- run control --------------------------------------------------------------

bool GlobalViewModel::isProjectInCurrentRun(const VProject& project) const {
    if (!batchThread_)
        return false;
    auto current = batchThread_->currentProject();
    // Compared by pid, because the queue's copy is a snapshot whose state may differ from that of
    // the project passed in.
    return current && current->pid == project.pid;
}

bool GlobalViewModel::isUntouchable(const VProject& project) const {
    // Both tests are needed: the queue's project may be in a stage such as extract or framed,
    // where its state is not running.
    return project.state == ProjectState::running || isProjectInCurrentRun(project);
}

void GlobalViewModel::startGlobalRun() {
    // Project folders are on their way to a new cache folder: no run may touch them.
    if (batchThread_ || CacheFolderMoveJob::shared().isRunning()) {
        showAlertAsync(AppText::textAlreadyHasRunningTask());
        return;
    }
    // Asked before anything is created, so a cancelled start leaves no run behind.
    if (!confirmLargeRuns())
        return;
    // Raised before the new run exists, so a completion left over from the one before no longer
    // matches.
    ++runGeneration_;
    batchThread_ = queueRunFactory_(this);
    // Stored before it starts, so whatever the run reports first already finds it in batchThread_.
    batchThread_->start();
    refreshRunnableCount();
}

void GlobalViewModel::stopGlobalRun() {
    refreshRunnableCount();
    if (!batchThread_) {
        showAlertAsync(AppText::textNoTasksRunning());
        return;
    }
    // One stop at a time: a second request joins the one under way.
    if (stopPending_)
        return;
    if (auto current = batchThread_->currentProject()) {
        // The state is read afresh from the database, as the snapshot may date from an earlier
        // stage. In extract or framed the stop is refused; if the record is gone, the stop goes
        // ahead.
        auto live = MDBHelper::shared().database().thaw(*current);
        if (live && (live->state == ProjectState::extract || live->state == ProjectState::framed)) {
            showAlertAsync(AppText::textProjectInCombineStateCantStop());
            return;
        }
    }
    // Set before the delay, so a second click within those 10 ms is ignored by the test above.
    stopPending_ = true;
    hudManager_->show(AppText::textStoppingTaskPleaseWait());
    QPointer<GlobalViewModel> self(this);
    const int generation = runGeneration_;
    // The short delay returns to the event loop, which can draw the waiting display before the
    // queue is asked to stop.
    QTimer::singleShot(10, this, [self, generation] {
        if (!self)
            return;
        // The run may have ended by itself during the delay. runFinished() has then cleared
        // stopPending_ already, and finishStop() returns without doing anything.
        if (!self->batchThread_) {
            self->finishStop(generation);
            return;
        }
        self->batchThread_->stopTask([self, generation] {
            if (self)
                self->finishStop(generation);
        });
    });
}

// Unlike stopGlobalRun() this shows no display and makes no exception for a project in extract or
// framed.
void GlobalViewModel::stopQueueForQuit() {
    if (!batchThread_)
        return;
    // At once, even with the stop button's stop on its way (it waits a moment).
    // An interrupted loop reports its end only to a stop's completion: without
    // one the run would stay up (the thread held, a start refused) after the end.
    std::function<void()> done;
    // With a stop already pending, `done` stays empty: that stop brings its own completion, and
    // one is enough to end the run.
    if (!stopPending_) {
        stopPending_ = true;
        QPointer<GlobalViewModel> self(this);
        done = [self, generation = runGeneration_] {
            if (self)
                self->finishStop(generation);
        };
    }
    batchThread_->stopTask(std::move(done));
}

void GlobalViewModel::finishStop(int generation) {
    // A completion that comes after its run has ended already changes nothing.
    if (generation != runGeneration_ || !stopPending_)
        return;
    batchThread_.reset();
    stopPending_ = false;
    // Queued, so the display goes away on a later turn, after the run state below has been reset.
    QMetaObject::invokeMethod(hudManager_, &tessel::HUDManager::hide, Qt::QueuedConnection);
    setGlobalRunningFlag(false);
    setCurrentProjectCompletePercent(std::nullopt);
    setFinishedCount(0);
}

void GlobalViewModel::runFinished() {
    // Can be dropped although the thread may still be finishing: RunnerQueue's destructor leaves
    // the thread object to delete itself.
    batchThread_.reset();
    if (stopPending_) {
        // The loop ended by itself while a stop was on its way: the stop is done.
        stopPending_ = false;
        QMetaObject::invokeMethod(hudManager_, &tessel::HUDManager::hide, Qt::QueuedConnection);
    }
    setGlobalRunningFlag(false);
    setCurrentProjectCompletePercent(std::nullopt);
    setFinishedCount(0);
    // Counted last, once the run is gone and the projects it worked through have left the queue or
    // gone back to it.
    refreshRunnableCount();
}

}  // namespace corvane
