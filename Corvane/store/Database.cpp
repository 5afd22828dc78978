/*
 * Stores projects, models and output folders in one SQLite file and announces committed project
 * and model changes through signals. One field list per record type yields the schema, the
 * statements, the binding and the reading, so a field's place in its list is also its offset in
 * the rows read. Opening brings an older file up to date inside a transaction and refuses a newer
 * one. Reads go through Database on its own thread; writes go through a WriteTransaction, which
 * gathers the touched keys and emits signals only after the commit. Once open, a failed query,
 * bind, step or commit ends the program.
 */
#include "store/Database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <type_traits>

#include "TesselKit/services/Identifiers.h"
#include "TesselKit/services/MacOSKit.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"

namespace corvane {

namespace {

// SQLite keeps only the latest error of a connection, so read it before making another call on db.
QString sqliteMessage(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// A table's column, as the log names it ("VProject.state").
struct ColumnName {
    const char* table;
    const char* column;
};

// One prepared statement; every SQL failure after opening is fatal.
class Stmt {
public:
    // Either prepares the statement or ends the program, so the other methods can use stmt_
    // without testing it.
    Stmt(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK)
            Database::fatal(QStringLiteral("database query failed (%1): %2").arg(sql, sqliteMessage(db)));
    }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Placeholders count from 1. An invalid variant, such as an empty optional gives, becomes SQL
    // NULL. In Qt 6 a variant holding a null QString is not null itself, so such a string is
    // stored as empty text and a NOT NULL column accepts it.
    void bind(int index, const QVariant& v) {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt_, index);
        } else {
            switch (v.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Long:
                    rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt_, index, v.toDouble());
                    break;
                // Types not listed above are bound as their text. The byte array dies with this
                // block, so SQLITE_TRANSIENT makes SQLite take its own copy.
                default: {
                    const QByteArray text = v.toString().toUtf8();
                    rc = sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
        }
        if (rc != SQLITE_OK)
            Database::fatal(QStringLiteral("database bind failed: %1").arg(sqliteMessage(db_)));
    }
    // Fills consecutive placeholders from first on: 44 values from 1 take 1 to 44, which leaves 45
    // for the key in a project's UPDATE.
    void bindAll(const QVariantList& values, int first = 1) {
        for (int i = 0; i < values.size(); ++i)
            bind(first + i, values[i]);
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        // SQLITE_DONE means a finished write as well as the end of a result. Any other code, such
        // as a broken unique index or a lock held beyond the busy timeout, ends the program, so
        // callers need no error path.
        if (rc != SQLITE_DONE)
            Database::fatal(QStringLiteral("database write failed: %1").arg(sqliteMessage(db_)));
        return false;
    }
    bool isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    // SQLite reads NULL as 0 here, so a column that may be NULL has to be tested with isNull
    // first, as optDate does.
    qint64 integer(int c) const { return sqlite3_column_int64(stmt_, c); }
    double real(int c) const { return sqlite3_column_double(stmt_, c); }
    QString text(int c) const {
        // The text is fetched before its length, because this call converts the value to UTF-8 and
        // sqlite3_column_bytes then counts the bytes of that form. NULL gives a null QString.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, c)) : QString();
    }
    std::optional<QString> optText(int c) const { return isNull(c) ? std::nullopt : std::optional(text(c)); }
    // Dates are whole milliseconds since 1970: dateValue stores 1500 for a second and a half past
    // the epoch, and this reads back the same moment in UTC, whatever time zone was written.
    QDateTime date(int c) const { return QDateTime::fromMSecsSinceEpoch(integer(c), Qt::UTC); }
    std::optional<QDateTime> optDate(int c) const { return isNull(c) ? std::nullopt : std::optional(date(c)); }
    template <class E>
    E enumAt(int c, const ColumnName& field) const {
        const qint64 raw = integer(c);
        if (!fromRaw<E>(raw)) {
            // Written by a newer program, or damaged: kept as it is (an update
            // writes it back unchanged) and matched by no case, so no code path
            // takes it for a state it is not.
            LogMan::shared().warn(QStringLiteral("unknown stored value %1 of %2.%3")
                                      .arg(raw)
                                      .arg(QLatin1String(field.table), QLatin1String(field.column)));
        }
        return static_cast<E>(raw);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

QVariant dateValue(const QDateTime& d) { return QVariant::fromValue(d.toMSecsSinceEpoch()); }
// The cast gives the variant the type LongLong, which bind sends down its 64-bit branch.
QVariant integer(qint64 n) { return QVariant::fromValue(static_cast<qlonglong>(n)); }

// How each member type is stored (`stored`) and read back (`load`).
QVariant stored(const QString& v) { return v; }
QVariant stored(qint64 v) { return integer(v); }
QVariant stored(double v) { return v; }
// Widening a float to double is exact, so the narrowing in load returns the same value.
QVariant stored(float v) { return static_cast<double>(v); }
QVariant stored(bool v) { return integer(v ? 1 : 0); }
QVariant stored(const QDateTime& v) { return dateValue(v); }
// An empty optional becomes an invalid variant, which is bound as NULL and comes back through
// optDate as an empty optional. The column must therefore be declared without NOT NULL.
QVariant stored(const std::optional<QDateTime>& v) { return v ? dateValue(*v) : QVariant(); }
QVariant stored(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
template <class E>
requires std::is_enum_v<E> QVariant stored(E v) { return enumValue(v); }

// The member's type picks the overload. Only the enum version needs the column's name, for its
// warning about an unknown value.
void load(const Stmt& s, int c, const ColumnName&, QString& v) { v = s.text(c); }
void load(const Stmt& s, int c, const ColumnName&, qint64& v) { v = s.integer(c); }
void load(const Stmt& s, int c, const ColumnName&, double& v) { v = s.real(c); }
void load(const Stmt& s, int c, const ColumnName&, float& v) { v = static_cast<float>(s.real(c)); }
void load(const Stmt& s, int c, const ColumnName&, bool& v) { v = s.integer(c) != 0; }
void load(const Stmt& s, int c, const ColumnName&, QDateTime& v) { v = s.date(c); }
void load(const Stmt& s, int c, const ColumnName&, std::optional<QDateTime>& v) { v = s.optDate(c); }
void load(const Stmt& s, int c, const ColumnName&, std::optional<QString>& v) { v = s.optText(c); }
template <class E>
requires std::is_enum_v<E>
void load(const Stmt& s, int c, const ColumnName& what, E& v) { v = s.enumAt<E>(c, what); }

// One stored column of a record type: its name and declaration (type,
// constraint and default as used by CREATE and ADD COLUMN), how the record's
// member becomes the bound value, and how it is read back. The one list per
// table below drives the schema, INSERT, UPDATE and SELECT alike, so their
// columns can't disagree by position.
template <class T>
struct Field {
    const char* name;
    const char* decl;
    QVariant (*value)(const T&);
    void (*read)(const Stmt&, int column, const ColumnName&, T&);
};

// Recovers the record type from a pointer to member, so that field needs only the pointer:
// &VProject::pid leads to Field<VProject>.
template <class>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
    using Class = C;
};

template <auto M>
constexpr Field<typename MemberOf<decltype(M)>::Class> field(const char* name, const char* decl) {
    using T = typename MemberOf<decltype(M)>::Class;
    // The member is a template argument, so the lambdas capture nothing and convert to the plain
    // function pointers Field holds. A member of a new type needs a matching pair of stored and
    // load overloads before it can be listed.
    return {name, decl, [](const T& o) { return stored(o.*M); },
            [](const Stmt& s, int c, const ColumnName& what, T& o) { load(s, c, what, o.*M); }};
}

// Schema order; the unique primary keys are indexes, so that an older file can
// gain any of these columns with ALTER TABLE ADD COLUMN.
const Field<VProject> kProjectFields[] = {
    field<&VProject::pid>("pid", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::video_url>("video_url", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::video_size>("video_size", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::create_time>("create_time", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::finish_time>("finish_time", "INTEGER"),
    field<&VProject::start_time>("start_time", "INTEGER"),
    field<&VProject::cover>("cover", "TEXT"),
    field<&VProject::width>("width", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::height>("height", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::rate>("rate", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::quality>("quality", "TEXT NOT NULL DEFAULT '0.9'"),
    field<&VProject::order_group>("order_group", "INTEGER NOT NULL DEFAULT 1"),
    field<&VProject::order_num>("order_num", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::state>("state", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::duration>("duration", "REAL NOT NULL DEFAULT 0"),
    field<&VProject::audio>("audio", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::avg_conv_time>("avg_conv_time", "REAL NOT NULL DEFAULT 0"),
    field<&VProject::used_time>("used_time", "REAL NOT NULL DEFAULT 0"),
    field<&VProject::estimate_time>("estimate_time", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::finish_frames>("finish_frames", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::real_frames>("real_frames", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::total_frames>("total_frames", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::extract_frames>("extract_frames", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::combine_frames>("combine_frames", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::cache_size>("cache_size", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::codec_name>("codec_name", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::codec_tag>("codec_tag", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::audio_codec_name>("audio_codec_name", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::audio_fmt>("audio_fmt", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::audio_rate>("audio_rate", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::video_aspect_ratio>("video_aspect_ratio", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::pix_fmt>("pix_fmt", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::out_file>("out_file", "TEXT NOT NULL DEFAULT ''"),
    field<&VProject::bg_replace>("bg_replace", "TEXT"),
    field<&VProject::bg_blur_radius>("bg_blur_radius", "REAL NOT NULL DEFAULT 0"),
    field<&VProject::ui_sketch>("ui_sketch", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::ui_cartoonStyle>("ui_cartoonStyle", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::ui_cartoonSize>("ui_cartoonSize", "INTEGER NOT NULL DEFAULT 1"),
    field<&VProject::ui_scale>("ui_scale", "INTEGER NOT NULL DEFAULT 1"),
    field<&VProject::ui_noise>("ui_noise", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::ui_quality>("ui_quality", "INTEGER NOT NULL DEFAULT 0"),
    // The model's key; the joined model's own columns follow the project's in
    // a SELECT and are read after them.
    {"aiModel", "INTEGER REFERENCES RModel(_key) ON DELETE SET NULL",
     [](const VProject& p) { return p.aiModel && p.aiModel->key ? integer(p.aiModel->key) : QVariant(); },
     [](const Stmt&, int, const ColumnName&, VProject&) {}},
    field<&VProject::demo>("demo", "INTEGER NOT NULL DEFAULT 0"),
    field<&VProject::output_filetype>("output_filetype", "INTEGER NOT NULL DEFAULT 0"),
};
// Makes a change to the number of columns deliberate. The joined SELECT depends on it too: the
// project's key is column 0, its fields are 1 to 44, and the model's key follows at 45.
static_assert(std::size(kProjectFields) == 44);

// Read from column 1 when a model is selected alone, and from column 46 when it is joined to a
// project; in both cases the model's key stands just before them.
const Field<RModel> kModelFields[] = {
    field<&RModel::modelKey>("modelKey", "TEXT NOT NULL DEFAULT ''"),
    field<&RModel::fileSize>("fileSize", "TEXT NOT NULL DEFAULT ''"),
    field<&RModel::fileName>("fileName", "TEXT NOT NULL DEFAULT ''"),
    field<&RModel::state>("state", "INTEGER NOT NULL DEFAULT 0"),
    field<&RModel::mOrder>("mOrder", "INTEGER NOT NULL DEFAULT 0"),
    field<&RModel::progress>("progress", "REAL NOT NULL DEFAULT 0"),
    field<&RModel::errorMsg>("errorMsg", "TEXT NOT NULL DEFAULT ''"),
    field<&RModel::fixedWidth>("fixedWidth", "REAL NOT NULL DEFAULT 512"),
    field<&RModel::processType>("processType", "INTEGER NOT NULL DEFAULT 0"),
};

const Field<ROutputFolder> kFolderFields[] = {
    field<&ROutputFolder::folderPath>("folderPath", "TEXT NOT NULL DEFAULT ''"),
    field<&ROutputFolder::createTime>("createTime", "INTEGER NOT NULL DEFAULT 0"),
};

template <class T>
struct Table {
    const char* name;
    // Only a view: the arrays above have static storage and so outlast it.
    std::span<const Field<T>> fields;
    // Gets a unique index in upgradeTable, so a second row with the same value is refused by
    // SQLite.
    const char* uniqueColumn;
};
const Table<RModel> kModelTable{"RModel", kModelFields, "modelKey"};
const Table<VProject> kProjectTable{"VProject", kProjectFields, "pid"};
const Table<ROutputFolder> kFolderTable{"ROutputFolder", kFolderFields, "folderPath"};

// Gives one value per field in list order, without _key, to match the placeholders that insertSql
// and updateSql write.
template <class T>
QVariantList valuesOf(const Table<T>& t, const T& record) {
    QVariantList values;
    for (const Field<T>& f : t.fields)
        values << f.value(record);
    return values;
}

// Reads the object key and the table's columns from column `c` on; returns
// the column after them.
template <class T>
int readRecord(const Table<T>& t, const Stmt& s, int c, T& record) {
    // The key stands ahead of the fields, as columnList puts it. Changing the order in one of the
    // two without the other would load values into the wrong members.
    record.key = s.integer(c++);
    for (const Field<T>& f : t.fields)
        f.read(s, c++, ColumnName{t.name, f.name}, record);
    return c;
}

// The prefix is the table's alias in a join: "p." gives "p._key, p.pid, p.video_url" and so on. An
// empty prefix serves a SELECT from a single table.
template <class T>
QString columnList(const Table<T>& t, const QString& prefix) {
    QStringList names{prefix + QStringLiteral("_key")};
    for (const Field<T>& f : t.fields)
        names << prefix + QString::fromLatin1(f.name);
    return names.join(QStringLiteral(", "));
}

RModel readModel(const Stmt& s, int c) {
    RModel m;
    readRecord(kModelTable, s, c, m);
    return m;
}

VProject readProject(const Stmt& s) {
    VProject p;
    const int c = readRecord(kProjectTable, s, 0, p);
    // Column c is the joined model's key. The LEFT JOIN fills it with NULL when the project has no
    // model, and then aiModel keeps its default instead of receiving a model made of zeros.
    if (!s.isNull(c))
        p.aiModel = readModel(s, c);
    return p;
}

// Column names can't be bound as parameters and are pasted into the SQL text, so only names from
// the schema may pass. The comparison is exact, including case.
template <class T>
bool knownColumn(const Table<T>& t, const QString& field) {
    if (field == QLatin1String("_key"))
        return true;
    for (const Field<T>& f : t.fields)
        if (field == QLatin1String(f.name))
            return true;
    return false;
}

// WHERE and ORDER BY of a query; field names are checked against the schema and
// every value is a bound parameter.
template <class T>
QString whereAndOrder(const Table<T>& t, const Query& q, const QString& prefix, QVariantList& binds,
                      const QString& defaultOrder) {
    QStringList conditions;
    for (const Condition& c : q.where) {
        if (!knownColumn(t, c.field))
            throw std::invalid_argument("unknown field " + c.field.toStdString());
        const QString col = prefix + c.field;
        const bool list = c.op == Condition::Op::in || c.op == Condition::Op::notIn;
        if (!list && c.values.size() != 1)
            throw std::invalid_argument("a comparison takes one value: " + c.field.toStdString());
        // An empty list is answered with a constant: being in it is false for all rows, not being
        // in it is true. Nothing is bound for it, so the jump past the end of the loop keeps
        // placeholders and values equal in number.
        if (list && c.values.isEmpty()) {
            conditions << (c.op == Condition::Op::in ? QStringLiteral("0") : QStringLiteral("1"));
            continue;
        }
        switch (c.op) {
            case Condition::Op::eq:
                conditions << col + QStringLiteral(" = ?");
                break;
            case Condition::Op::ne:
                conditions << col + QStringLiteral(" <> ?");
                break;
            case Condition::Op::lt:
                conditions << col + QStringLiteral(" < ?");
                break;
            case Condition::Op::gt:
                conditions << col + QStringLiteral(" > ?");
                break;
            case Condition::Op::in:
            case Condition::Op::notIn: {
                // One mark per value: three values with in give "p.state IN (?,?,?)".
                QStringList marks(c.values.size(), QStringLiteral("?"));
                conditions << col +
                                  (c.op == Condition::Op::in ? QStringLiteral(" IN (") : QStringLiteral(" NOT IN (")) +
                                  marks.join(QLatin1Char(',')) + QLatin1Char(')');
                break;
            }
        }
        // Appended in the same order as the conditions, since the placeholders are matched by
        // position alone.
        binds += c.values;
    }
    // The alias m exists only in projectSelect, which is why models refuses this flag. A project
    // without a model has NULL for m.state, matches neither value and is left out.
    if (q.availableModelOnly)
        conditions << QStringLiteral("m.state IN (%1, %2)")
                          .arg(rawValue(ModelState::downloaded))
                          .arg(rawValue(ModelState::embed));
    QString sql;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Queue order shows the result: "p.order_group ASC, p.order_num DESC, p.create_time DESC", and
    // then "p._key DESC", because the tie-break takes its direction from the last sort key. With
    // no sort key, the default order is used and the tie-break ascends.
    QStringList order;
    for (const SortKey& k : q.sort) {
        if (!knownColumn(t, k.field))
            throw std::invalid_argument("unknown sort field " + k.field.toStdString());
        order << prefix + k.field + (k.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    if (order.isEmpty())
        order << defaultOrder;
    // The object key breaks ties, so equal sort values keep a fixed order (newest
    // last when ascending).
    const bool lastAscending = q.sort.empty() || q.sort.back().ascending;
    order << prefix + QStringLiteral("_key") + (lastAscending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    return sql + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

// LEFT JOIN keeps projects that have no model; an inner join would drop them from the result. The
// project's columns must come first, since readProject looks for the model after them.
QString projectSelect() {
    return QStringLiteral("SELECT %1, %2 FROM VProject p LEFT JOIN RModel m ON p.aiModel = m._key")
        .arg(columnList(kProjectTable, QStringLiteral("p.")), columnList(kModelTable, QStringLiteral("m.")));
}

// Leaves out _key, so SQLite assigns it; the add methods then read it back from the connection.
template <class T>
QString insertSql(const Table<T>& t) {
    QStringList names, marks;
    for (const Field<T>& f : t.fields) {
        names << QString::fromLatin1(f.name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QString::fromLatin1(t.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// The key's placeholder comes after those of the fields, so it is number 45 for a project and 10
// for a model. Callers bind it separately after bindAll.
template <class T>
QString updateSql(const Table<T>& t) {
    QStringList sets;
    for (const Field<T>& f : t.fields)
        sets << QString::fromLatin1(f.name) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE _key = ?")
        .arg(QString::fromLatin1(t.name), sets.join(QLatin1Char(',')));
}

// Runs one statement of the schema upgrade; a failure makes the open fail.
void upgradeStep(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied before it is freed. SQLite allocated it, so sqlite3_free has to
        // release it.
        const QString why = error ? QString::fromUtf8(error) : sqliteMessage(db);
        sqlite3_free(error);
        throw DatabaseError(QStringLiteral("can't bring the schema up to date (%1): %2").arg(sql, why).toStdString());
    }
}

std::set<QString> columnsOf(sqlite3* db, const QString& table) {
    std::set<QString> names;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    return names;
}

// Creates the table when missing and adds missing columns with their
// defaults; never drops anything, so no stored value is lost.
template <class T>
void upgradeTable(sqlite3* db, const Table<T>& t) {
    const QString table = QString::fromLatin1(t.name);
    QStringList defs{QStringLiteral("_key INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const Field<T>& f : t.fields)
        defs << QString::fromLatin1(f.name) + QLatin1Char(' ') + QString::fromLatin1(f.decl);
    // A table created here already has every column of the list, so the loop below adds none. An
    // existing table is left as it is by this statement and gains only what it lacks.
    upgradeStep(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(table, defs.join(QStringLiteral(", "))));
    const std::set<QString> present = columnsOf(db, table);
    for (const Field<T>& f : t.fields) {
        const QString name = QString::fromLatin1(f.name);
        // SQLite adds a column to a filled table only if the old rows can take its default, so a
        // new NOT NULL field needs a non-null default in its declaration. The aiModel column
        // refers to another table and must default to NULL while foreign keys are on.
        if (!present.count(name))
            upgradeStep(
                db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, QString::fromLatin1(f.decl)));
    }
    // Fails when existing rows share a value in this column; the upgrade is then rolled back and
    // the open fails.
    upgradeStep(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_%2 ON %1(%2)")
                        .arg(table, QString::fromLatin1(t.uniqueColumn)));
}

void upgradeSchema(sqlite3* db) {
    upgradeTable(db, kModelTable);  // first: VProject refers to it
    upgradeTable(db, kProjectTable);
    upgradeTable(db, kFolderTable);
    upgradeStep(db, QStringLiteral("CREATE INDEX IF NOT EXISTS VProject_state ON VProject(state)"));
    // The version is written last and in the same transaction as the tables. If a step fails, the
    // rollback keeps the old number, and the next open tries the whole upgrade again. The steps
    // test for what is there already, so they suit any older version.
    upgradeStep(db, QStringLiteral("PRAGMA user_version = %1").arg(Database::schemaVersion));
}

int pragmaInt(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

bool execChecked(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

// ---- Query

Query& Query::filter(const QString& field, Condition::Op op, QVariantList values) {
    where.push_back({field, op, std::move(values)});
    return *this;
}

// With no states given, the condition matches no project.
Query& Query::stateIn(std::initializer_list<ProjectState> states) {
    QVariantList values;
    for (ProjectState s : states)
        values << enumValue(s);
    return filter(QStringLiteral("state"), Condition::Op::in, values);
}

Query& Query::stateNot(ProjectState state) {
    return filter(QStringLiteral("state"), Condition::Op::ne, {enumValue(state)});
}

Query& Query::sortBy(const QString& field, bool ascending) {
    sort.push_back({field, ascending});
    return *this;
}

// Lower groups come first; within a group the higher order_num leads, and among equals the newer
// project. In group 1, a project with order_num 7 comes before one with 3, and both come before
// all of group 2.
Query Query::queueOrder() {
    Query q;
    q.sortBy(QStringLiteral("order_group"), true).sortBy(QStringLiteral("order_num"), false);
    q.sortBy(QStringLiteral("create_time"), false);
    return q;
}

// Combines the state with the model's availability, so a project in a runnable state is still left
// out while its model is neither downloaded nor embedded. Suits projects only, as models throws on
// the flag.
Query Query::runnable() {
    Query q = queueOrder();
    QVariantList values;
    for (ProjectState s : runnableStates)
        values << enumValue(s);
    q.filter(QStringLiteral("state"), Condition::Op::in, values);
    q.availableModelOnly = true;
    return q;
}

// ---- Database

Database::Database(sqlite3* handle, QString path) : db_(handle), path_(std::move(path)) {}

// sqlite3_close_v2 accepts a connection with statements still unfinalized and frees it once the
// last of them is gone.
Database::~Database() { sqlite3_close_v2(db_); }

std::unique_ptr<Database> Database::open(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // For failures before a Database owns the handle. SQLite may hand out a connection even when
    // opening fails, so it is closed here; closing a null one does nothing. Callers build the
    // message first, as an argument, while the connection can still supply it.
    auto fail = [&](const QString& why) {
        const QString message = QStringLiteral("Can't open the database %1: %2").arg(path, why);
        sqlite3_close_v2(db);
        throw DatabaseError(message.toStdString());
    };
    if (rc != SQLITE_OK)
        fail(db ? sqliteMessage(db) : QStringLiteral("out of memory"));
    // Set before the first read, so that a lock held by another connection is waited for up to
    // five seconds before a statement fails.
    sqlite3_busy_timeout(db, 5000);
    const int version = pragmaInt(db, "PRAGMA user_version");
    if (version < 0)
        fail(sqliteMessage(db));
    if (version > schemaVersion)
        fail(QStringLiteral("it was written by a newer version of Corvane (schema %1, this version reads %2)")
                 .arg(version)
                 .arg(schemaVersion));
    // These run outside a transaction on purpose: SQLite ignores a change of foreign_keys within
    // one, and can't enter WAL there. The foreign key setting belongs to the connection, not the
    // file, so it is needed at each open for ON DELETE SET NULL to work. With WAL, NORMAL keeps
    // the file consistent after a power cut, though the latest commits may be lost.
    if (!execChecked(db, "PRAGMA journal_mode=WAL") || !execChecked(db, "PRAGMA synchronous=NORMAL") ||
        !execChecked(db, "PRAGMA foreign_keys=ON"))
        fail(sqliteMessage(db));
    // From here on the handle belongs to result, whose destructor closes it when an exception
    // leaves this function. That is why the failures below throw directly: going through fail
    // would close the connection twice.
    std::unique_ptr<Database> result(new Database(db, path));
    if (version < schemaVersion) {
        // Takes the write lock at once, so no other connection can write between the inspection of
        // the tables and their change.
        if (!execChecked(db, "BEGIN IMMEDIATE"))
            throw DatabaseError(
                QStringLiteral("Can't open the database %1: %2").arg(path, sqliteMessage(db)).toStdString());
        try {
            upgradeSchema(db);
        } catch (const DatabaseError& e) {
            // Undoes the steps already run, including new tables, since SQLite's schema changes
            // are transactional.
            execChecked(db, "ROLLBACK");
            throw DatabaseError(
                QStringLiteral("Can't open the database %1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
        }
        if (!execChecked(db, "COMMIT"))
            throw DatabaseError(
                QStringLiteral("Can't open the database %1: %2").arg(path, sqliteMessage(db)).toStdString());
    }
    return result;
}

// Never returns, and callers rely on that: they go on as if the call before had succeeded. The log
// is flushed before the alert, so the message is kept even if the program is killed while the
// alert is open. std::exit doesn't unwind the stack, so an open WriteTransaction is not committed
// on the way out.
void Database::fatal(const QString& message) {
    std::fprintf(stderr, "Corvane: %s\n", qPrintable(message));
    LogMan::shared().error(message);
    LogMan::shared().flush();
    // Tell the user too when there is a screen to tell them on.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // An alert needs the application's own thread and a visible platform; otherwise the message
    // goes to stderr and the log alone.
    if (app && QThread::currentThread() == app->thread() &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        tessel::MacOSKit::runMessageAlert(message);
    std::exit(EXIT_FAILURE);
}

// Compares with the thread this object lives on. The reads below and the start of a write
// transaction call it first, so use from a worker throws before SQLite is touched.
void Database::checkThread() const {
    if (QThread::currentThread() != thread())
        throw std::logic_error("the database is used off the main thread");
}

std::optional<VProject> Database::project(qint64 key) const {
    checkThread();
    Stmt s(db_, projectSelect() + QStringLiteral(" WHERE p._key = ?"));
    s.bind(1, integer(key));
    return s.step() ? std::optional(readProject(s)) : std::nullopt;
}

// The unique index on pid means that at most one row can match, so a single step is enough.
std::optional<VProject> Database::projectByPid(const QString& pid) const {
    checkThread();
    Stmt s(db_, projectSelect() + QStringLiteral(" WHERE p.pid = ?"));
    s.bind(1, pid);
    return s.step() ? std::optional(readProject(s)) : std::nullopt;
}

std::vector<VProject> Database::projects(const Query& query) const {
    checkThread();
    QVariantList binds;
    // Fills binds as well as returning the text, so it has to run before bindAll. Without a sort
    // key, projects come in the order they were stored.
    const QString tail = whereAndOrder(kProjectTable, query, QStringLiteral("p."), binds, QStringLiteral("p._key ASC"));
    Stmt s(db_, projectSelect() + tail);
    s.bindAll(binds);
    std::vector<VProject> out;
    while (s.step())
        out.push_back(readProject(s));
    return out;
}

std::optional<RModel> Database::model(qint64 key) const {
    checkThread();
    Stmt s(db_, QStringLiteral("SELECT %1 FROM RModel WHERE _key = ?").arg(columnList(kModelTable, QString())));
    s.bind(1, integer(key));
    return s.step() ? std::optional(readModel(s, 0)) : std::nullopt;
}

std::optional<RModel> Database::modelByKey(const QString& modelKey) const {
    checkThread();
    Stmt s(db_, QStringLiteral("SELECT %1 FROM RModel WHERE modelKey = ?").arg(columnList(kModelTable, QString())));
    s.bind(1, modelKey);
    return s.step() ? std::optional(readModel(s, 0)) : std::nullopt;
}

std::vector<RModel> Database::models(const Query& query) const {
    checkThread();
    // The flag becomes a condition on the alias m, which the SELECT below doesn't have.
    if (query.availableModelOnly)
        throw std::invalid_argument("availableModelOnly applies to projects");
    QVariantList binds;
    const QString tail = whereAndOrder(kModelTable, query, QString(), binds, QStringLiteral("mOrder ASC"));
    Stmt s(db_, QStringLiteral("SELECT %1 FROM RModel").arg(columnList(kModelTable, QString())) + tail);
    s.bindAll(binds);
    std::vector<RModel> out;
    while (s.step())
        out.push_back(readModel(s, 0));
    return out;
}

std::vector<ROutputFolder> Database::outputFolders() const {
    checkThread();
    Stmt s(db_, QStringLiteral("SELECT %1 FROM ROutputFolder ORDER BY _key").arg(columnList(kFolderTable, QString())));
    std::vector<ROutputFolder> out;
    while (s.step()) {
        ROutputFolder folder;
        readRecord(kFolderTable, s, 0, folder);
        out.push_back(folder);
    }
    return out;
}

// ---- WriteTransaction

WriteTransaction::WriteTransaction() : WriteTransaction(MDBHelper::shared().database()) {}

// BEGIN IMMEDIATE takes the write lock now, so a busy database shows here and not halfway through
// the changes. The count of exceptions in flight is kept for the destructor.
WriteTransaction::WriteTransaction(Database& db) : db_(db), exceptionsAtStart_(std::uncaught_exceptions()) {
    db_.checkThread();
    // SQLite has one transaction per connection, so an inner one would have its changes committed
    // or undone with the outer. The flag sits in the Database, which all its transactions share.
    if (db_.txnOpen_)
        throw std::logic_error("write transactions don't nest");
    if (sqlite3_exec(db_.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        Database::fatal(
            QStringLiteral("Can't begin a write transaction on %1: %2").arg(db_.path_, sqliteMessage(db_.db_)));
    db_.txnOpen_ = true;
    open_ = true;
}

// Leaving the scope commits, unless a new exception is on its way out. Started with none in
// flight, a throw makes the count 1, above 0, and the changes are rolled back; started during
// another unwinding, 1 against 1 still commits. noexcept(false) lets an exception from a connected
// slot leave the destructor instead of terminating the program.
WriteTransaction::~WriteTransaction() noexcept(false) {
    if (open_)
        finish(std::uncaught_exceptions() <= exceptionsAtStart_);
}

void WriteTransaction::commit() {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    finish(true);
}

void WriteTransaction::rollback() {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    finish(false);
}

void WriteTransaction::finish(bool commit) {
    // Both flags are cleared before anything else. The destructor then won't finish a second time,
    // and a slot called below may open a transaction of its own.
    open_ = false;
    db_.txnOpen_ = false;
    // A rollback emits nothing, as the stored data is what the receivers already know.
    if (!commit) {
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    if (sqlite3_exec(db_.db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        Database::fatal(QStringLiteral("Can't commit to the database %1: %2").arg(db_.path_, sqliteMessage(db_.db_)));
    // A project changed and then removed in the same transaction is announced only as removed, so
    // no receiver is told to look up a row that is gone.
    for (qint64 key : projectsTouched_)
        if (!projectsRemoved_.count(key))
            emit db_.projectChanged(key);
    for (qint64 key : projectsRemoved_)
        emit db_.projectRemoved(key);
    for (qint64 key : modelsTouched_)
        emit db_.modelChanged(key);
    // The collective signals go out once per commit, after those for single keys, however many
    // rows changed.
    if (!modelsTouched_.empty())
        emit db_.modelsChanged();
    if (!projectsTouched_.empty() || !projectsRemoved_.empty())
        emit db_.projectsChanged();
}

void WriteTransaction::add(VProject& project) {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    // Repeats until the pid is free, and writes the new one into the caller's record. The lookup
    // uses the same connection, so it also sees projects added earlier in this transaction.
    while (db_.projectByPid(project.pid)) {
        const QString fresh = tessel::UIDKit::dateId();
        LogMan::shared().warn(
            QStringLiteral("project key %1 is taken, storing the project as %2").arg(project.pid, fresh));
        project.pid = fresh;
    }
    Stmt s(db_.db_, insertSql(kProjectTable));
    s.bindAll(valuesOf(kProjectTable, project));
    s.step();
    // _key is an INTEGER PRIMARY KEY and therefore the rowid itself. It must be read before the
    // next insert on this connection replaces it.
    project.key = sqlite3_last_insert_rowid(db_.db_);
    projectsTouched_.insert(project.key);
}

bool WriteTransaction::update(const VProject& project) {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    const auto stored = db_.project(project.key);
    // Returns false for a key that isn't stored and for a record that matches the stored one.
    // Nothing is written or marked as touched then, so saving an unchanged project triggers no
    // refresh.
    if (!stored || stored->samePersistedFields(project))
        return false;
    Stmt s(db_.db_, updateSql(kProjectTable));
    const QVariantList values = valuesOf(kProjectTable, project);
    s.bindAll(values);
    s.bind(int(values.size()) + 1, integer(project.key));
    s.step();
    projectsTouched_.insert(project.key);
    return true;
}

// Only the record's key matters. If no row was deleted, no removal is announced.
void WriteTransaction::remove(const VProject& project) {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    Stmt s(db_.db_, QStringLiteral("DELETE FROM VProject WHERE _key = ?"));
    s.bind(1, integer(project.key));
    s.step();
    if (sqlite3_changes(db_.db_) > 0)
        projectsRemoved_.insert(project.key);
}

// Unlike the project version, this looks for no free key: a modelKey that is already stored breaks
// the unique index, and Stmt::step ends the program. Callers have to rule that out first, for
// example with modelByKey.
void WriteTransaction::add(RModel& model) {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    Stmt s(db_.db_, insertSql(kModelTable));
    s.bindAll(valuesOf(kModelTable, model));
    s.step();
    model.key = sqlite3_last_insert_rowid(db_.db_);
    modelsTouched_.insert(model.key);
}

bool WriteTransaction::update(const RModel& model) {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    const auto stored = db_.model(model.key);
    // As with projects, an unknown key or an equal record writes nothing; a touched model would
    // otherwise make both the model and the project queries refresh.
    if (!stored || *stored == model)
        return false;
    Stmt s(db_.db_, updateSql(kModelTable));
    const QVariantList values = valuesOf(kModelTable, model);
    s.bindAll(values);
    s.bind(int(values.size()) + 1, integer(model.key));
    s.step();
    modelsTouched_.insert(model.key);
    return true;
}

// Folder rows have no set of touched keys, so committing one emits no signal; a view of them must
// read outputFolders again itself. A folderPath already stored breaks the unique index and ends
// the program.
void WriteTransaction::add(ROutputFolder& folder) {
    if (!open_)
        throw std::logic_error("the write transaction has ended");
    Stmt s(db_.db_, insertSql(kFolderTable));
    s.bindAll(valuesOf(kFolderTable, folder));
    s.step();
    folder.key = sqlite3_last_insert_rowid(db_.db_);
}

// ---- live queries

std::vector<VProject> LiveQuery<VProject>::read(const Database& db, const Query& query) { return db.projects(query); }

// The receiver is the context of both connections, so they end with it and refresh is not called
// afterwards. A commit that touches models and projects calls refresh twice.
void LiveQuery<VProject>::follow(Database& db, QObject* receiver, const std::function<void()>& refresh) {
    // A project's row shows its model's state, so model commits count too.
    QObject::connect(&db, &Database::projectsChanged, receiver, refresh);
    QObject::connect(&db, &Database::modelsChanged, receiver, refresh);
}

bool LiveQuery<VProject>::same(const VProject& a, const VProject& b) {
    // The model is compared as well as the project's own fields, because a change of the model's
    // state alters the row shown even when the project's columns stay the same.
    return a.key == b.key && a.samePersistedFields(b) && a.aiModel == b.aiModel;
}

std::vector<RModel> LiveQuery<RModel>::read(const Database& db, const Query& query) { return db.models(query); }

void LiveQuery<RModel>::follow(Database& db, QObject* receiver, const std::function<void()>& refresh) {
    QObject::connect(&db, &Database::modelsChanged, receiver, refresh);
}

}  // namespace corvane
