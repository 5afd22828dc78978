/*
 * Shows the view model's records as a table whose name and actions cells are widgets and whose
 * size cell is painted from the table model. A changed record arrives as a row number in
 * refreshRow, which updates that row's widgets, size and height; a download's start or end and a
 * change of origins go over all rows instead. The view model holds the selection: a click in the
 * table sets it there, and its change signal moves the table's current row, which recolours the
 * cells. Widgets are created once and matched to records by position, so the code relies on the
 * list keeping its order and length.
 */
#include "models/ModelConfTableView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "TesselKit/services/MText.h"
#include "models/ModelButtonColumnView.h"
#include "models/ModelCellStyle.h"
#include "models/ModelConfViewModel.h"
#include "models/ModelDescColumnView.h"
#include "models/ModelOriginsView.h"
#include "models/ModelSources.h"

namespace corvane {

namespace {
// columnCount must stay last to equal the number of columns. rowChanged announces the span from
// nameColumn to actionsColumn, so a column added after actions would be left out.
enum Column { nameColumn = 0, sizeColumn = 1, actionsColumn = 2, columnCount = 3 };
}  // namespace

// The rows of the table: the view model's records; the name and actions
// columns are drawn by cell widgets, the size column is plain text.
class ModelConfTableModel : public QAbstractTableModel {
public:
    // The view serves both as QObject parent, which deletes this model with the pane, and as the
    // source of the palette for the size column.
    ModelConfTableModel(ModelConfViewModel* vm, QWidget* view) : QAbstractTableModel(view), vm_(vm), view_(view) {}

    // A valid parent is a cell, and cells of a flat table have no children, so both counts are
    // then zero.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(vm_->models().size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Column::columnCount; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(vm_->models().size()))
            return {};
        const RModel& m = vm_->models()[size_t(index.row())];
        if (index.column() == sizeColumn) {
            // What the origin will send, when an origin lists the archive.
            if (role == Qt::DisplayRole) {
                // A row no origin can give has nothing to download, so no size.
                if (!m.isAvailable() && !ModelSources::isAvailableHere(m.modelKey))
                    return QString();
                // An embedded record isn't looked up at the origins and shows its own file size.
                // For the others the listed size wins, and the record's own text fills in when the
                // lookup gives nothing.
                const QString offered =
                    m.state == ModelState::embed ? QString() : ModelSources::offeredSize(m.modelKey);
                return offered.isEmpty() ? m.fileSizeText() : offered;
            }
            if (role == Qt::ForegroundRole)
                return modelcells::secondaryColor(view_);
        }
        // No display text is returned for this column, since the view would paint it beneath the
        // cell widget. The key is offered to accessibility tools instead.
        if (index.column() == nameColumn && role == Qt::AccessibleTextRole)
            return m.modelKey;
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
            case nameColumn:
                return tessel::MText::sysAIModel();
            case sizeColumn:
                return tessel::MText::sysSize();
            case actionsColumn:
                return tessel::MText::sysActions();
            default:
                return {};
        }
    }

    // This makes the view repaint the size cell; the cell widgets don't listen to it and have to
    // be updated by the caller.
    void rowChanged(int row) { emit dataChanged(index(row, nameColumn), index(row, actionsColumn)); }

private:
    ModelConfViewModel* vm_;
    QWidget* view_;
};

ModelConfTableView::ModelConfTableView(const std::optional<QString>& navToModel, QWidget* parent) : QWidget(parent) {
    viewModel_ = new ModelConfViewModel(this);
    tableModel_ = new ModelConfTableModel(viewModel_, this);
    table_ = new QTableView(this);
    table_->setModel(tableModel_);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSortingEnabled(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->setWordWrap(true);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The actions column takes whatever width is left, so only the other two get a width below.
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setColumnWidth(nameColumn, 270);
    table_->setColumnWidth(sizeColumn, 70);

    origins_ = new ModelOriginsView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(origins_);
    layout->addWidget(table_);
    // While a download runs, no other starts: every row's buttons follow.
    const auto refreshButtons = [this] {
        for (int row = 0; row < int(viewModel_->models().size()); ++row)
            if (auto* buttons = buttonCell(row))
                buttons->refreshOrigins();
    };
    // Both signals are needed: the start disables the download buttons in the other rows, and the
    // end enables them again.
    connect(viewModel_, &ModelConfViewModel::downloadStarted, this, refreshButtons);
    connect(viewModel_, &ModelConfViewModel::downloadEnded, this, refreshButtons);
    connect(origins_, &ModelOriginsView::originsChanged, this, [this] {
        for (int row = 0; row < int(viewModel_->models().size()); ++row) {
            if (auto* buttons = buttonCell(row))
                buttons->refreshOrigins();
            tableModel_->rowChanged(row);  // the size an origin now lists
        }
    });

    // The cells have to exist before the connections below, because refreshRow measures the
    // description cell and markSelected colours both.
    buildRows();
    connect(viewModel_, &ModelConfViewModel::modelChanged, this, &ModelConfTableView::refreshRow);
    // The selection model is the one created by setModel above. Another setModel call on the table
    // would replace it, and this connection would have to be made again.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                markSelected(previous.row(), false);
                markSelected(current.row(), true);
                if (current.isValid() && current.row() < int(viewModel_->models().size()))
                    viewModel_->setSelection(viewModel_->models()[size_t(current.row())].key);
            });
    // This closes a circle with the handler above. It ends there because setting the current index
    // within the same row doesn't emit currentRowChanged again.
    connect(viewModel_, &ModelConfViewModel::selectionChanged, this, &ModelConfTableView::selectionFromViewModel);
    // Runs last so that the selection it sets in the view model reaches the table through the
    // connections above.
    selectInitialRow(navToModel);
}

ModelConfTableView::~ModelConfTableView() {
    // A running download finishes without the pane; its view model goes with it.
    if (viewModel_->isBusy()) {
        // Has to happen in this body, since the base destructor deletes the children and would
        // take the view model along. The new connection has the view model at both ends and so
        // outlasts the pane, while those made to the pane end with it. An idle view model stays a
        // child and is deleted as usual.
        viewModel_->setParent(nullptr);
        connect(viewModel_, &ModelConfViewModel::downloadEnded, viewModel_, &QObject::deleteLater);
    }
}

// Gives null for a row out of range or without such a widget: an invalid index has no widget, and
// qobject_cast passes null through.
ModelDescColumnView* ModelConfTableView::descCell(int row) const {
    return qobject_cast<ModelDescColumnView*>(table_->indexWidget(tableModel_->index(row, nameColumn)));
}

ModelButtonColumnView* ModelConfTableView::buttonCell(int row) const {
    return qobject_cast<ModelButtonColumnView*>(table_->indexWidget(tableModel_->index(row, actionsColumn)));
}

void ModelConfTableView::buildRows() {
    const auto& models = viewModel_->models();
    for (int row = 0; row < int(models.size()); ++row) {
        const RModel& m = models[size_t(row)];
        // setIndexWidget makes the table's viewport the parent of each cell, so the table owns
        // them and nothing here deletes them.
        table_->setIndexWidget(tableModel_->index(row, nameColumn), new ModelDescColumnView(m));
        table_->setIndexWidget(tableModel_->index(row, actionsColumn), new ModelButtonColumnView(viewModel_, m));
        // The description decides the height, with 40 as the floor: a hint of 56 gives 56, a hint
        // of 30 gives 40.
        table_->setRowHeight(row, qMax(40, descCell(row)->sizeHint().height()));
    }
}

void ModelConfTableView::markSelected(int row, bool selected) {
    // An invalid index has row -1, as `previous` does at the first selection and `current` when
    // nothing is current any more.
    if (row < 0)
        return;
    if (auto* desc = descCell(row))
        desc->setSelected(selected);
    if (auto* buttons = buttonCell(row))
        buttons->setSelected(selected);
}

// Needs a row that buildRows has given its cells. The description gets the new record before the
// height is taken, so the hint fits the new content.
void ModelConfTableView::refreshRow(int row) {
    const RModel& m = viewModel_->models()[size_t(row)];
    if (auto* desc = descCell(row))
        desc->setModel(m);
    if (auto* buttons = buttonCell(row))
        buttons->setModel(m);
    tableModel_->rowChanged(row);
    table_->setRowHeight(row, qMax(40, descCell(row)->sizeHint().height()));
}

// An absent or unknown key falls back to the first record; with an empty list nothing is selected.
void ModelConfTableView::selectInitialRow(const std::optional<QString>& navToModel) {
    if (navToModel && selectKey(*navToModel))
        return;
    if (!viewModel_->models().empty())
        viewModel_->setSelection(viewModel_->models().front().key);
}

// Translates a modelKey into the record's own key, by which the view model selects. The first
// match wins, and without a match the selection stays as it was.
bool ModelConfTableView::selectKey(const QString& modelKey) {
    for (const RModel& m : viewModel_->models()) {
        if (m.modelKey == modelKey) {
            viewModel_->setSelection(m.key);
            return true;
        }
    }
    return false;
}

void ModelConfTableView::setNavToModel(const std::optional<QString>& modelKey) {
    if (!modelKey)
        return;
    const QString key = *modelKey;
    // Selects at a later turn of the event loop, so the key is copied into the lambda. With `this`
    // as context, the call is dropped if the pane is deleted first.
    QTimer::singleShot(0, this, [this, key] { selectKey(key); });
}

void ModelConfTableView::selectionFromViewModel() {
    const auto key = viewModel_->selection();
    // Having no selection is turned into -1, so it shares the path of a negative answer from
    // row().
    const int row = key ? viewModel_->row(*key) : -1;
    if (row < 0) {
        table_->clearSelection();
        return;
    }
    const QModelIndex index = tableModel_->index(row, nameColumn);
    // The Rows flag extends the selection from this one cell to its whole row. Moving the current
    // index also emits currentRowChanged, which recolours the cells of the old and new rows.
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(index);
}

}  // namespace corvane
