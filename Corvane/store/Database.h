#pragma once
// The record layer over SQLite: one file, typed records (VProject, RModel,
// ROutputFolder) with never-reused 64-bit object keys, write transactions,
// sorted and filtered queries with bound parameters, frozen snapshots (the record
// values themselves), thawing by key and change signals after each commit.
// Every call belongs on the main thread; a call from another thread throws
// std::logic_error. Other threads hold snapshots and ask the main thread to write.
// Usage is described in store/Store.h.

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <functional>
#include <vector>

#include "store/RModel.h"
#include "store/VProject.h"

struct sqlite3;

namespace corvane {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One condition of a query, on a stored field by its schema name ("state",
// "order_num", "modelKey"). Values are always bound, never spliced into SQL;
// an unknown field name throws std::invalid_argument.
struct Condition {
    enum class Op { eq, ne, lt, gt, in, notIn };
    QString field;
    Op op = Op::eq;
    QVariantList values;
};

struct SortKey {
    QString field;
    bool ascending = true;
};

struct Query {
    std::vector<Condition> where;
    std::vector<SortKey> sort;
    // Projects only: keep those whose linked model is downloaded or built in.
    bool availableModelOnly = false;

    Query& filter(const QString& field, Condition::Op op, QVariantList values);
    Query& stateIn(std::initializer_list<ProjectState> states);
    Query& stateNot(ProjectState state);
    Query& sortBy(const QString& field, bool ascending = true);

    // state in the runnable states, linked model usable, in queue order.
    static Query runnable();
    // The queue order: order_group ascending, order_num and create_time descending.
    static Query queueOrder();
};

// A stored enum as a query value.
template <class E>
QVariant enumValue(E e) {
    return QVariant::fromValue(static_cast<qlonglong>(rawValue(e)));
}

class Database : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 45;

    // Opens or creates the file (WAL journal) and brings an older schema up to
    // date by adding missing tables and columns with their defaults. Throws
    // DatabaseError naming the file when it can't be opened or was written by a
    // newer schema.
    static std::unique_ptr<Database> open(const QString& path);
    ~Database() override;

    const QString& path() const { return path_; }

    // Reads see the writes of the open transaction, as the transaction's owner expects.
    std::optional<VProject> project(qint64 key) const;
    std::optional<VProject> projectByPid(const QString& pid) const;
    std::vector<VProject> projects(const Query& query = {}) const;
    std::optional<RModel> model(qint64 key) const;
    std::optional<RModel> modelByKey(const QString& modelKey) const;
    // Sorted by mOrder unless the query sorts.
    std::vector<RModel> models(const Query& query = {}) const;
    std::vector<ROutputFolder> outputFolders() const;

    // The stored record a snapshot was taken from; none when it was deleted.
    std::optional<VProject> thaw(const VProject& snapshot) const { return project(snapshot.key); }
    std::optional<RModel> thaw(const RModel& snapshot) const { return model(snapshot.key); }

    bool inTransaction() const { return txnOpen_; }

    // Logs the failure, shows it when an alert is wired, and ends the process
    // with a failure status: the store never goes on with a half-written state.
    [[noreturn]] static void fatal(const QString& message);

signals:
    // Emitted on the main thread after each commit, once per record and kind.
    void projectChanged(qint64 key);  // inserted or modified
    void projectRemoved(qint64 key);
    void projectsChanged();
    void modelChanged(qint64 key);
    void modelsChanged();

private:
    friend class WriteTransaction;
    Database(sqlite3* handle, QString path);
    void checkThread() const;

    sqlite3* db_ = nullptr;
    QString path_;
    bool txnOpen_ = false;
};

// A write transaction (BEGIN IMMEDIATE ... COMMIT). It commits at the end of its
// scope, or rolls back when the scope is left by an exception; commit() and
// rollback() end it early. Transactions never nest. A failed commit ends the
// process (Database::fatal). Change signals follow the commit.
class WriteTransaction {
public:
    // On the shared database (MDBHelper::shared().database()).
    WriteTransaction();
    explicit WriteTransaction(Database& db);
    ~WriteTransaction() noexcept(false);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    Database& db() const { return db_; }

    // Inserts a project and sets its key. A `pid` that is already stored is
    // replaced by a new identifier (logged), so two projects never share a folder.
    void add(VProject& project);
    // Writes every persisted field of a stored project (by key); a record that is
    // gone is left alone. Returns false when there was nothing to write.
    bool update(const VProject& project);
    void remove(const VProject& project);
    // Inserts a model; a duplicate modelKey is a fatal database error.
    void add(RModel& model);
    bool update(const RModel& model);
    void add(ROutputFolder& folder);

    void commit();
    void rollback();

private:
    void finish(bool commit);

    Database& db_;
    int exceptionsAtStart_;
    bool open_ = false;
    std::set<qint64> projectsTouched_, projectsRemoved_, modelsTouched_;
};

// The signals of an observer of one record, one class per record type (moc
// takes no templates); the observer itself is RecordObserver below.
class ProjectObserverSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed(const corvane::VProject& project);
    void removed();
};
class ModelObserverSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed(const corvane::RModel& model);
};

// Which commits an observer of T follows and how it reads its record; one
// specialisation per record type (models are never removed).
template <class T>
struct ObservedRecord;
template <>
struct ObservedRecord<VProject> {
    using Signals = ProjectObserverSignals;
    static constexpr auto read = &Database::project;
    static constexpr auto changedSignal = &Database::projectChanged;
    static constexpr auto removedSignal = &Database::projectRemoved;
};
template <>
struct ObservedRecord<RModel> {
    using Signals = ModelObserverSignals;
    static constexpr auto read = &Database::model;
    static constexpr auto changedSignal = &Database::modelChanged;
};

// Follows one record: `changed` with the new value after each commit that
// modified it, and for a project `removed` once it is deleted.
//
//     ProjectObserver observer(db, project.key);
//     connect(&observer, &ProjectObserver::changed, [](const VProject& p) { ... });
template <class T>
class RecordObserver : public ObservedRecord<T>::Signals {
    using Observed = ObservedRecord<T>;

public:
    RecordObserver(Database& db, qint64 key, QObject* parent = nullptr) : Observed::Signals(parent), key_(key) {
        QObject::connect(&db, Observed::changedSignal, this, [this, &db](qint64 changed) {
            if (changed != key_)
                return;
            if (auto record = (db.*Observed::read)(key_))
                emit this->changed(*record);
        });
        if constexpr (requires { Observed::removedSignal; })
            QObject::connect(&db, Observed::removedSignal, this, [this](qint64 removed) {
                if (removed == key_)
                    emit this->removed();
            });
    }
    qint64 key() const { return key_; }

private:
    qint64 key_;
};
using ProjectObserver = RecordObserver<VProject>;
using ModelObserver = RecordObserver<RModel>;

// The change signal of a live query (moc takes no templates).
class LiveResultsSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// How a live query of T reads its records, which commits it follows and when
// two reads are the same; one specialisation per record type.
template <class T>
struct LiveQuery;
template <>
struct LiveQuery<VProject> {
    static std::vector<VProject> read(const Database& db, const Query& query);
    static void follow(Database& db, QObject* receiver, const std::function<void()>& refresh);  // projects and models
    static bool same(const VProject& a, const VProject& b);
};
template <>
struct LiveQuery<RModel> {
    static std::vector<RModel> read(const Database& db, const Query& query);
    static void follow(Database& db, QObject* receiver, const std::function<void()>& refresh);  // models
    static bool same(const RModel& a, const RModel& b) { return a == b; }
};

// A live query: results() is re-read after each commit that touched its
// records, and `changed` is emitted when it differs.
//
//     LiveResults<VProject> finished(db, Query().stateIn({ProjectState::finish}));
//     connect(&finished, &LiveResultsSignal::changed, ...);
template <class T>
class LiveResults : public LiveResultsSignal {
public:
    LiveResults(Database& db, Query query, QObject* parent = nullptr)
        : LiveResultsSignal(parent), db_(db), query_(std::move(query)), results_(LiveQuery<T>::read(db, query_)) {
        LiveQuery<T>::follow(db, this, [this] { refresh(); });
    }
    const std::vector<T>& results() const { return results_; }

private:
    void refresh() {
        auto fresh = LiveQuery<T>::read(db_, query_);
        if (std::equal(fresh.begin(), fresh.end(), results_.begin(), results_.end(), &LiveQuery<T>::same))
            return;
        results_ = std::move(fresh);
        emit changed();
    }
    Database& db_;
    Query query_;
    std::vector<T> results_;
};
using ProjectResults = LiveResults<VProject>;
using ModelResults = LiveResults<RModel>;

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::VProject)
Q_DECLARE_METATYPE(corvane::RModel)
