#pragma once
// What the project views need of the application model: the rows, the
// selection, the queue count, the model list, the project actions and the
// write of a project's settings (views open no transaction themselves). The
// shell's GlobalViewModel stands behind it in the application
// (GlobalProjectViewsModel); tests put in their own. Main thread only.

#include <QObject>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

#include "store/RModel.h"
#include "store/VProject.h"

namespace corvane {

class ProjectViewsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ProjectViewsModel() override = default;

    // The rows in list order, as read at the last reload.
    virtual std::vector<VProject> tableData() const = 0;
    // Object keys of the selected rows.
    virtual QSet<qint64> projectSelections() const = 0;
    virtual void setProjectSelections(const QSet<qint64>& keys) = 0;
    virtual int currentRunableProjectsCount() const = 0;
    // Every catalogue model not in state error, by mOrder.
    virtual std::vector<RModel> aiModels() const = 0;

    // State actions: with a project that one alone, with none the selection.
    virtual void queueProjects(const std::optional<VProject>& project) = 0;   // to pause (queued again)
    virtual void pauseProjects(const std::optional<VProject>& project) = 0;   // to stop (out of the queue)
    virtual void resumeProjects(const std::optional<VProject>& project) = 0;  // to created
    virtual void resetProjects(const std::optional<VProject>& project) = 0;
    virtual void deleteProjects(const std::optional<VProject>& project) = 0;
    virtual void moveProjectToTop(const VProject& project) = 0;
    virtual void moveSelectedToTop() = 0;
    virtual void duplicateProject(const VProject& project) = 0;
    virtual void reuseOutputAsMedia(const VProject& project) = 0;

    // A change of a project's settings: `change` edits the stored project (read
    // again by key) and the result is written in one transaction; nothing when
    // the project is gone.
    virtual void changeProjectSettings(const VProject& project, const std::function<void(VProject&)>& change) = 0;

    // File actions.
    virtual void openOutput(const VProject& project) = 0;
    virtual void openSourceVideo(const VProject& project) = 0;
    virtual void revealOutputInFinder(const VProject& project) = 0;
    virtual void openTaskFolder(const VProject& project) = 0;
    // Throws tessel::TextError when the log folder or file is missing.
    virtual void openProjectLog(const VProject& project) = 0;

signals:
    // tableData was rebuilt (a reload): the list re-reads its rows.
    void tableReloaded();
    void projectSelectionsChanged();
    void currentRunableProjectsCountChanged(int count);
    // A new project wants to be scrolled to the top of the list.
    void scrollToProjectRequested(qint64 key);
};

}  // namespace corvane
