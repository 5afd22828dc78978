#pragma once
// The project views over the application's GlobalViewModel and ProjectKit,
// and the one call that installs the views in the main window and the
// frame-result window in MWinKit (made by Corvane/main at start-up).

#include "projects/ProjectViewsModel.h"

namespace corvane {

class GlobalViewModel;

class GlobalProjectViewsModel : public ProjectViewsModel {
    Q_OBJECT
public:
    explicit GlobalProjectViewsModel(GlobalViewModel& model, QObject* parent = nullptr);
    // Over GlobalViewModel::shared(); made on first use.
    static GlobalProjectViewsModel& shared();

    std::vector<VProject> tableData() const override;
    QSet<qint64> projectSelections() const override;
    void setProjectSelections(const QSet<qint64>& keys) override;
    int currentRunableProjectsCount() const override;
    std::vector<RModel> aiModels() const override;

    void queueProjects(const std::optional<VProject>& project) override;
    void pauseProjects(const std::optional<VProject>& project) override;
    void resumeProjects(const std::optional<VProject>& project) override;
    void resetProjects(const std::optional<VProject>& project) override;
    void deleteProjects(const std::optional<VProject>& project) override;
    void moveProjectToTop(const VProject& project) override;
    void moveSelectedToTop() override;
    void duplicateProject(const VProject& project) override;
    void reuseOutputAsMedia(const VProject& project) override;
    void changeProjectSettings(const VProject& project, const std::function<void(VProject&)>& change) override;
    void openOutput(const VProject& project) override;
    void openSourceVideo(const VProject& project) override;
    void revealOutputInFinder(const VProject& project) override;
    void openTaskFolder(const VProject& project) override;
    void openProjectLog(const VProject& project) override;

private:
    GlobalViewModel& model_;
};

// Registers the list, detail panel, batch bar and bottom bar with ContentView
// and the frame-result window with MWinKit.
void installProjectViews();

}  // namespace corvane
