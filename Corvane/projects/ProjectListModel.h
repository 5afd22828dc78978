#pragma once
// The rows of the project list: the model's tableData, one row per project,
// identified by the project's object key. A write to one project (the runner
// writes progress many times a second) re-reads that record alone and redraws
// its row; only a reload of the model rebuilds the list. A write to a model
// record (a download ends) redraws the rows of the projects that use it.

#include <QAbstractListModel>
#include <QHash>
#include <vector>

#include "store/VProject.h"

namespace corvane {

class Database;
class ProjectViewsModel;

class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ProjectRole = Qt::UserRole + 1, KeyRole };

    ProjectListModel(ProjectViewsModel* viewModel, Database& db, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const VProject& projectAt(int row) const { return rows_[size_t(row)]; }
    // -1 when no row has the key.
    int rowOfKey(qint64 key) const { return rowOfKey_.value(key, -1); }
    QModelIndex indexOfKey(qint64 key) const;

    // Re-reads tableData (after the view model's reload).
    void reload();

private:
    void projectChanged(qint64 key);
    void projectRemoved(qint64 key);
    void modelChanged(qint64 key);
    void reindex();

    ProjectViewsModel* viewModel_;
    Database& db_;
    std::vector<VProject> rows_;
    QHash<qint64, int> rowOfKey_;
};

}  // namespace corvane
