#pragma once
// The result actions of a finished project in the detail panel: play the
// source, play the result, show it in the file manager, and make it the source
// of a new project.

#include <QWidget>

#include "store/VProject.h"

namespace corvane {

class ProjectViewsModel;

class DetailResultLink : public QWidget {
    Q_OBJECT
public:
    DetailResultLink(const VProject& project, ProjectViewsModel* viewModel, QWidget* parent = nullptr);
    void setProject(const VProject& project) { project_ = project; }

private:
    VProject project_;
};

}  // namespace corvane
