#pragma once
// The left pane of the main window: the first-run guide while "first_guide" is
// on, then one row per project in the model's order, with multiple selection
// bound to the model's projectSelections and a scroll to a newly added project.

#include <QWidget>
#include <functional>

class QListView;
class QTimer;
class QVariantAnimation;

namespace corvane {

class Database;
class ProjectListModel;
class ProjectRow;
class ProjectRowAIModel;
class ProjectViewsModel;

class ProjectListView : public QWidget {
    Q_OBJECT
public:
    // The first-run guide belongs to the preferences layer, which installs it.
    using FirstGuideFactory = std::function<QWidget*(QWidget* parent)>;
    static void setFirstGuideFactory(FirstGuideFactory factory);

    ProjectListView(ProjectViewsModel* viewModel, Database& db, QWidget* parent = nullptr);

    QListView* listView() const { return list_; }
    ProjectListModel* listModel() const { return model_; }
    QWidget* firstGuide() const { return guide_; }
    // The menu a secondary click on `row` would open (none without a selection).
    QMenu* contextMenuForRow(int row);

private:
    void pushSelectionToModel();
    void pullSelectionFromModel();
    void scrollToKey(qint64 key);
    void showContextMenu(const QPoint& pos);
    void tickSpinner();
    void updateSpinnerTimer();

    ProjectViewsModel* viewModel_;
    ProjectListModel* model_;
    ProjectRow* row_;
    ProjectRowAIModel* badge_;
    QListView* list_;
    QWidget* guide_ = nullptr;
    QTimer* spinner_;
    QVariantAnimation* scrollAnimation_ = nullptr;
    double phase_ = 0;
    bool syncing_ = false;
};

}  // namespace corvane
