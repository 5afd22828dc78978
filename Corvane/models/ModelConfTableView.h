#pragma once
// The models pane of the preferences window: the two download origins, and a
// table of the model catalogue,
// one row per record with its name and description, its size and the actions
// of its state. The pane makes its own ModelConfViewModel; a download that
// runs when the pane goes away finishes on its own.
//
// The preferences window installs the pane and forwards its model's
// navToModel to setNavToModel, so a project row's Download hint lands on the
// model's row.

#include <QWidget>
#include <optional>

class QTableView;

namespace corvane {

class ModelConfViewModel;
class ModelDescColumnView;
class ModelButtonColumnView;
class ModelConfTableModel;
class ModelOriginsView;

class ModelConfTableView : public QWidget {
    Q_OBJECT
public:
    // `navToModel`: the key of the model to select when the pane is shown.
    explicit ModelConfTableView(const std::optional<QString>& navToModel = std::nullopt, QWidget* parent = nullptr);
    ~ModelConfTableView() override;

    ModelConfViewModel* viewModel() const { return viewModel_; }
    QTableView* table() const { return table_; }
    ModelOriginsView* origins() const { return origins_; }
    ModelDescColumnView* descCell(int row) const;
    ModelButtonColumnView* buttonCell(int row) const;

    // Selects the row of that model on the next turn of the event loop; a key
    // that no row has, or none, changes nothing.
    void setNavToModel(const std::optional<QString>& modelKey);

private:
    void buildRows();
    void refreshRow(int row);
    // The row's cells show the selection in their text colours.
    void markSelected(int row, bool selected);
    void selectInitialRow(const std::optional<QString>& navToModel);
    bool selectKey(const QString& modelKey);
    void selectionFromViewModel();

    ModelConfViewModel* viewModel_ = nullptr;
    ModelConfTableModel* tableModel_ = nullptr;
    QTableView* table_ = nullptr;
    ModelOriginsView* origins_ = nullptr;
};

}  // namespace corvane
