#pragma once
// The project actions offered by a row's context menu (one project selected:
// the clicked row's; several: the whole selection) and by the batch bar of the
// side panel. Which items show is decided here; the actions themselves are the
// view model's.

#include <QMenu>
#include <QWidget>
#include <vector>

#include "store/VProject.h"

class QLabel;

namespace corvane {

class ActionButtonView;
class ProjectViewsModel;

enum class ProjectMenuItem {
    playResult,
    playSource,
    enhanceRepeat,
    taskFolder,
    taskLogs,
    reset,
    duplicate,
    remove,
    pause,
    addToQueue,
    resumeToRun,
    moveUp,
    separator,
};

class SingleProjectContextMenu : public QMenu {
    Q_OBJECT
public:
    SingleProjectContextMenu(const VProject& project, ProjectViewsModel* viewModel, QWidget* parent = nullptr);
    // The items, dividers included, for the project's stored state, finished
    // frames and order group.
    static std::vector<ProjectMenuItem> items(const VProject& project);
};

class MultiProjectContextMenu : public QMenu {
    Q_OBJECT
public:
    explicit MultiProjectContextMenu(ProjectViewsModel* viewModel, QWidget* parent = nullptr);
    static std::vector<ProjectMenuItem> items();
};

// The side panel while two or more projects are selected.
class BatchActionsView : public QWidget {
    Q_OBJECT
public:
    explicit BatchActionsView(ProjectViewsModel* viewModel, QWidget* parent = nullptr);
    QString headerText() const;

private:
    void refreshHeader();
    // Pause while a selected project is queued; once every one is paused or
    // failed the same button resumes them, as the Space key does.
    void refreshStateButton();
    ProjectViewsModel* viewModel_;
    QLabel* header_ = nullptr;
    ActionButtonView* stateButton_ = nullptr;
    bool resumes_ = false;
};

}  // namespace corvane
