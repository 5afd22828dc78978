/*
 * Keeps its own copy of the view model's project table as the rows of a Qt list model. A reload
 * replaces the whole copy, while the database's signals, which carry a key, patch or remove single
 * rows found through a hash from key to row number. That hash must match the vector at every
 * lookup, so reload and removal both rebuild it before they tell the views that the change is
 * done.
 */
#include "projects/ProjectListModel.h"

#include "projects/ProjectViewsModel.h"
#include "store/Database.h"

namespace corvane {

ProjectListModel::ProjectListModel(ProjectViewsModel* viewModel, Database& db, QObject* parent)
    : QAbstractListModel(parent), viewModel_(viewModel), db_(db) {
    connect(viewModel_, &ProjectViewsModel::tableReloaded, this, &ProjectListModel::reload);
    connect(&db_, &Database::projectChanged, this, &ProjectListModel::projectChanged);
    connect(&db_, &Database::projectRemoved, this, &ProjectListModel::projectRemoved);
    connect(&db_, &Database::modelChanged, this, &ProjectListModel::modelChanged);
    // The signals report only later changes, so the first fill is done by hand.
    reload();
}

int ProjectListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ProjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const VProject& p = rows_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return p.displayName();
        case ProjectRole:
            return QVariant::fromValue(p);
        case KeyRole:
            return p.key;
        default:
            return {};
    }
}

QModelIndex ProjectListModel::indexOfKey(qint64 key) const {
    const int row = rowOfKey(key);
    return row < 0 ? QModelIndex() : index(row);
}

void ProjectListModel::reload() {
    beginResetModel();
    rows_ = viewModel_->tableData();
    reindex();
    endResetModel();
}

void ProjectListModel::reindex() {
    rowOfKey_.clear();
    rowOfKey_.reserve(int(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i)
        rowOfKey_.insert(rows_[i].key, int(i));
}

void ProjectListModel::projectChanged(qint64 key) {
    const int row = rowOfKey(key);
    if (row < 0)
        return;  // a new project joins the list at the next reload
    // No record comes back when the project is already gone; its row then leaves as it would for a
    // removal signal.
    auto fresh = db_.project(key);
    if (!fresh) {
        projectRemoved(key);
        return;
    }
    rows_[size_t(row)] = std::move(*fresh);
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

void ProjectListModel::modelChanged(qint64 key) {
    const auto model = db_.model(key);
    if (!model)
        return;
    for (size_t row = 0; row < rows_.size(); ++row) {
        VProject& p = rows_[row];
        if (!p.aiModel || p.aiModel->key != key)
            continue;
        // A download writes its progress many times a second; the row shows
        // only whether the model can be used.
        const bool redraw = p.aiModel->isAvailable() != model->isAvailable();
        // The row takes the new record even without a redraw, so the next comparison starts from
        // it.
        p.aiModel = model;
        if (redraw) {
            const QModelIndex i = index(int(row));
            emit dataChanged(i, i);
        }
    }
}

void ProjectListModel::projectRemoved(qint64 key) {
    const int row = rowOfKey(key);
    if (row < 0)
        return;
    // Erasing row 2 of 5 turns rows 3 and 4 into 2 and 3, so the stored numbers would point one
    // row too far without reindex. It runs before endRemoveRows because views may look up rows
    // from that call on.
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    reindex();
    endRemoveRows();
}

}  // namespace corvane
