/*
 * Serves the project views from the application's one GlobalViewModel: its signals are passed on
 * as the ProjectViewsModel signals, and reads and actions are forwarded to it. Opening outputs,
 * sources, folders and logs goes to ProjectKit instead, and a settings change goes straight to the
 * database in a write transaction. installProjectViews hands factories to ContentView and MWinKit.
 * These run later, and the list, detail, batch and bottom bar factories all fetch the same shared
 * instance, so those views act on one selection and one table.
 */
#include "projects/GlobalProjectViewsModel.h"

#include "app/ContentView.h"
#include "app/GlobalViewModel.h"
#include "app/MWinKit.h"
#include "app/ProjectKit.h"
#include "projects/BottomStatusBar.h"
#include "projects/FrameResultWin.h"
#include "projects/ProjectContextMenus.h"
#include "projects/ProjectDetailView.h"
#include "projects/ProjectListView.h"
#include "projects/SmallControls.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"

namespace corvane {

GlobalProjectViewsModel::GlobalProjectViewsModel(GlobalViewModel& model, QObject* parent)
    : ProjectViewsModel(parent), model_(model) {
    connect(&model_, &GlobalViewModel::projectsChanged, this, &ProjectViewsModel::tableReloaded);
    connect(&model_, &GlobalViewModel::projectSelectionsChanged, this, &ProjectViewsModel::projectSelectionsChanged);
    connect(&model_, &GlobalViewModel::currentRunableProjectsCountChanged, this,
            &ProjectViewsModel::currentRunableProjectsCountChanged);
    // The signal carries no project, so the target is read back from the model. An empty target
    // emits nothing, and the views receive just the key.
    connect(&model_, &GlobalViewModel::scrollToProjectChanged, this, [this] {
        if (auto p = model_.scrollToProject())
            emit scrollToProjectRequested(p->key);
    });
}

GlobalProjectViewsModel& GlobalProjectViewsModel::shared() {
    // Created once, on the first call, and not deleted, so views may keep the plain pointer for
    // the life of the program.
    static auto* instance = new GlobalProjectViewsModel(GlobalViewModel::shared());
    return *instance;
}

std::vector<VProject> GlobalProjectViewsModel::tableData() const { return model_.tableData(); }
QSet<qint64> GlobalProjectViewsModel::projectSelections() const { return model_.projectSelections(); }
void GlobalProjectViewsModel::setProjectSelections(const QSet<qint64>& keys) {
    // A set equal to the current one stops here, so a view that writes back the selection it was
    // just told about does not start another round of updates.
    if (keys != model_.projectSelections())
        model_.setProjectSelections(keys);
}
int GlobalProjectViewsModel::currentRunableProjectsCount() const { return model_.currentRunableProjectsCount(); }
std::vector<RModel> GlobalProjectViewsModel::aiModels() const { return model_.aiModels(); }

// The model's verbs differ from the view's: queueing marks projects paused, pausing marks them
// stopped, and resuming marks them created. Follow the model's name when tracing a state change.
// An empty optional, which the batch actions pass, goes through unchanged.
void GlobalProjectViewsModel::queueProjects(const std::optional<VProject>& p) { model_.markProjectsPaused(p); }
void GlobalProjectViewsModel::pauseProjects(const std::optional<VProject>& p) { model_.markProjectsStopped(p); }
void GlobalProjectViewsModel::resumeProjects(const std::optional<VProject>& p) { model_.markProjectsCreated(p); }
void GlobalProjectViewsModel::resetProjects(const std::optional<VProject>& p) { model_.resetProjects(p); }
void GlobalProjectViewsModel::deleteProjects(const std::optional<VProject>& p) { model_.deleteProjects(p); }
void GlobalProjectViewsModel::moveProjectToTop(const VProject& p) { model_.moveProjectToTop(p); }
void GlobalProjectViewsModel::moveSelectedToTop() { model_.moveSelectedToTop(); }
void GlobalProjectViewsModel::duplicateProject(const VProject& p) { model_.duplicateProject(p); }
void GlobalProjectViewsModel::reuseOutputAsMedia(const VProject& p) { model_.reuseOutputAsMedia(p); }
void GlobalProjectViewsModel::changeProjectSettings(const VProject& project,
                                                    const std::function<void(VProject&)>& change) {
    WriteTransaction txn(MDBHelper::shared().database());
    // The change is applied to the record thawed inside this transaction, not to the caller's
    // copy, which may be out of date. If thaw yields nothing, the callback is not called and
    // nothing is updated.
    if (auto live = txn.db().thaw(project)) {
        change(*live);
        txn.update(*live);
    }
}
void GlobalProjectViewsModel::openOutput(const VProject& p) { ProjectKit::openOutput(p); }
void GlobalProjectViewsModel::openSourceVideo(const VProject& p) { ProjectKit::openSourceVideo(p); }
void GlobalProjectViewsModel::revealOutputInFinder(const VProject& p) { ProjectKit::revealOutput(p); }
void GlobalProjectViewsModel::openTaskFolder(const VProject& p) { ProjectKit::openTaskFolder(p); }
void GlobalProjectViewsModel::openProjectLog(const VProject& p) { ProjectKit::openProjectLog(p); }

void installProjectViews() {
    // The models are reached when a view is first built, after the database
    // warm-up has made GlobalViewModel.
    ContentView::setListFactory([](GlobalViewModel*, QWidget* parent) -> QWidget* {
        return new ProjectListView(&GlobalProjectViewsModel::shared(), MDBHelper::shared().database(), parent);
    });
    ContentView::setDetailFactory([](const VProject& project, QWidget* parent) -> QWidget* {
        return new ProjectDetailView(project, &GlobalProjectViewsModel::shared(), parent);
    });
    ContentView::setBatchFactory([](GlobalViewModel*, QWidget* parent) -> QWidget* {
        return new BatchActionsView(&GlobalProjectViewsModel::shared(), parent);
    });
    ContentView::setBottomBarFactory([](GlobalViewModel*, QWidget* parent) -> QWidget* {
        return new BottomStatusBar(&GlobalProjectViewsModel::shared(), parent);
    });
    MWinKit::setFrameResultWinFactory(
        [](const VProject& project) -> QWidget* {
            // The close handler captures nothing, so it stays valid whatever happens to the
            // project or the window.
            return new FrameResultWin(new FrameResultView(project), [] {
                GlobalViewModel::shared().setActiveFrameResultViewer(false);
                MWinKit::closeFrameResultWin();
            });
        },
        [](QWidget* win, const VProject& project) {
            LogMan::shared().info(QStringLiteral("Reinit FrameResultWin"));
            // A null window or one of another type fails the cast. The new view is made only after
            // that check, so none is left without an owner.
            if (auto* w = qobject_cast<FrameResultWin*>(win))
                w->setRootView(new FrameResultView(project));
        });
}

}  // namespace corvane
