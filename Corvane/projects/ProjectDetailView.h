#pragma once
// The right-hand panel for one selected project: the source's name, its media
// facts, its conversion settings, and either the buttons that play the source
// and move the project into or out of the queue or, once finished, the result
// links. The panel follows its project: every committed write redraws it. One
// panel per project; selecting another builds a new one.

#include <QWidget>
#include <memory>

#include "store/VProject.h"

class QLabel;
class QVBoxLayout;

namespace corvane {

class DetailInfoBox;
class DetailSettingsBox;
template <class T>
class RecordObserver;
class ProjectViewsModel;

class ProjectDetailView : public QWidget {
    Q_OBJECT
public:
    ProjectDetailView(const VProject& project, ProjectViewsModel* viewModel, QWidget* parent = nullptr);

    // "detail_" and the project's pid: the host's identity of the panel.
    QString identity() const { return QStringLiteral("detail_") + project_.pid; }
    const VProject& project() const { return project_; }
    DetailInfoBox* mediaInfoBox() const { return info_; }
    DetailSettingsBox* settingsBox() const { return settings_; }
    // The texts of the buttons in the lower area (empty for the result links).
    QStringList queueActionTexts() const;
    QWidget* lowerArea() const { return lower_; }
    bool headerIconIsRunning() const { return project_.state == ProjectState::running; }

private:
    void projectChanged(const VProject& project);
    void rebuildHeader();
    void rebuildLower();

    VProject project_;
    ProjectViewsModel* viewModel_;
    RecordObserver<VProject>* observer_;
    QLabel* headerIcon_;
    QLabel* headerName_;
    DetailInfoBox* info_;
    DetailSettingsBox* settings_;
    QVBoxLayout* stack_;
    QWidget* lower_ = nullptr;
    ProjectState lowerState_ = ProjectState::deleted;
};

}  // namespace corvane
