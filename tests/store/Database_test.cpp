// The record layer: field round trips, keys, transactions, signals, queries,
// schema versions, snapshots across threads and a writer killed mid-transaction.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QThread>
#include <sqlite3.h>
#include <atomic>
#include <thread>

#include "StoreFixture.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

// Works on its own SQLite connection, past the record layer, so tests can plant schemas and values
// that layer wouldn't write. The result of the statement is checked with EXPECT, not ASSERT, so
// the message is still freed and the connection closed after a failure.
void rawExec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Fills a project with values that mostly differ from one another, so a dropped or swapped column
// shows in the round trip. A persisted field added to VProject needs a value here, or that test
// compares only its default.
VProject everyFieldSet(const RModel& model) {
    VProject p;
    p.pid = QStringLiteral("20240102-abcdefghij");
    p.video_url = QStringLiteral("file:///tmp/a%20b.mov");
    // Needs more than 32 bits, so a narrowing on the way to the column or back would show.
    p.video_size = 1LL << 40;
    // The odd 123 ms show whether times keep their milliseconds.
    p.create_time = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    p.finish_time = QDateTime::fromMSecsSinceEpoch(1700000100000, Qt::UTC);
    p.start_time = QDateTime::fromMSecsSinceEpoch(1700000000500, Qt::UTC);
    p.cover = QStringLiteral("/covers/x.jpg");
    p.width = 1920;
    p.height = 1080;
    p.rate = QStringLiteral("30000/1001");
    p.quality = QStringLiteral("1.0");
    p.order_group = OrderGroup::error;
    p.order_num = 7;
    p.state = ProjectState::error;
    // This and the other fractions here are exact in binary, so they can be compared for equality
    // after the round trip.
    p.duration = 12.5;
    p.audio = 1;
    p.avg_conv_time = 0.25;
    p.used_time = 3.5;
    p.estimate_time = QStringLiteral("00:01:02");
    p.finish_frames = 10;
    p.real_frames = 20;
    p.total_frames = 30;
    p.extract_frames = 40;
    p.combine_frames = 50;
    p.cache_size = 60;
    p.codec_name = QStringLiteral("h264");
    p.codec_tag = QStringLiteral("0x31637661");
    p.audio_codec_name = QStringLiteral("aac");
    p.audio_fmt = QStringLiteral("fltp");
    p.audio_rate = QStringLiteral("48000");
    p.video_aspect_ratio = QStringLiteral("16:9");
    p.pix_fmt = QStringLiteral("yuv420p");
    p.out_file = QStringLiteral("/out/é ü.mp4");
    p.bg_replace = QStringLiteral("file:///bg.png");
    p.bg_blur_radius = 2.5f;
    p.ui_sketch = SketchThicknessMode::thin;
    p.ui_cartoonStyle = AnimeStyleModel::azure;
    p.ui_cartoonSize = AnimeStyleSize::detail;
    p.ui_scale = 4;
    p.ui_noise = 3;
    p.ui_quality = ImageQuality::ultra;
    p.aiModel = model;
    p.demo = true;
    p.output_filetype = OutputFileType::mov;
    return p;
}

TEST_F(StoreTest, EveryFieldSurvivesTheRoundTrip) {
    ModelDBHelper::initAIModels();
    // The models have to be stored first, because the lookup result is dereferenced unchecked.
    VProject p = everyFieldSet(*db().modelByKey(QStringLiteral("u2net")));
    {
        // The transaction commits when it goes out of scope, so the braces decide when the record
        // can be read back as committed. add() fills in the key of the object passed to it, which
        // the lookup below relies on.
        WriteTransaction txn;
        txn.add(p);
    }
    ASSERT_GT(p.key, 0);
    const auto back = db().project(p.key);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->samePersistedFields(p));
    EXPECT_EQ(back->aiModel, p.aiModel);

    VProject empty;
    empty.pid = QStringLiteral("20240102-0000000000");
    {
        WriteTransaction txn;
        txn.add(empty);
    }
    const auto defaults = db().project(empty.key);
    ASSERT_TRUE(defaults);
    // An unset optional has to come back unset, not as an empty string or a zero date.
    EXPECT_FALSE(defaults->finish_time || defaults->start_time || defaults->cover || defaults->bg_replace ||
                 defaults->aiModel);
    EXPECT_TRUE(defaults->samePersistedFields(empty));
}

TEST_F(StoreTest, ObjectKeysAreNeverReused) {
    const VProject a = addProject(ProjectState::created, 0, QDateTime::currentDateTimeUtc(), std::nullopt);
    const VProject b = addProject(ProjectState::created, 0, QDateTime::currentDateTimeUtc(), std::nullopt);
    {
        WriteTransaction txn;
        txn.remove(b);
    }
    // The deleted record held the highest key. SQLite's plain rowids would hand that key out
    // again, and a stale copy of b would then resolve to c.
    const VProject c = addProject(ProjectState::created, 0, QDateTime::currentDateTimeUtc(), std::nullopt);
    EXPECT_LT(a.key, b.key);
    EXPECT_GT(c.key, b.key);
    EXPECT_FALSE(db().thaw(b));
    EXPECT_TRUE(db().thaw(a));
}

TEST_F(StoreTest, DuplicatePidGetsANewKeyInsteadOfFailing) {
    VProject first;
    first.pid = QStringLiteral("20240101-aaaaaaaaaa");
    // Copied before either record is added, so both carry the same pid. add() replaces the pid in
    // the caller's object, which is how the caller learns the new one.
    VProject second = first;
    {
        WriteTransaction txn;
        txn.add(first);
        txn.add(second);
    }
    EXPECT_EQ(first.pid, QStringLiteral("20240101-aaaaaaaaaa"));
    EXPECT_NE(second.pid, first.pid);
    EXPECT_TRUE(isProjectKey(second.pid));
    EXPECT_EQ(db().projects().size(), 2u);
}

TEST_F(StoreTest, ExceptionRollsBackAndEmitsNothing) {
    QSignalSpy changed(&db(), &Database::projectsChanged);
    const VProject kept = addProject(ProjectState::created, 0, QDateTime::currentDateTimeUtc(), std::nullopt);
    // Drops what adding the kept project announced, so the count below covers only the failed
    // transaction.
    changed.clear();
    try {
        WriteTransaction txn;
        VProject p;
        p.pid = QStringLiteral("20240101-bbbbbbbbbb");
        txn.add(p);
        VProject live = *txn.db().thaw(kept);
        live.state = ProjectState::finish;
        txn.update(live);
        // Thrown while the transaction is in scope: its destructor runs during unwinding and has
        // to roll back instead of committing. Both the added record and the change of state must
        // vanish.
        throw std::runtime_error("disk on fire");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(db().projects().size(), 1u);
    EXPECT_EQ(db().thaw(kept)->state, ProjectState::created);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(StoreTest, SignalsFollowTheCommitPerRecordAndQuery) {
    const VProject p = addProject(ProjectState::created, 0, QDateTime::currentDateTimeUtc(), std::nullopt);
    ProjectObserver observer(db(), p.key);
    ProjectResults finished(db(), Query().stateIn({ProjectState::finish}));
    QSignalSpy recordChanged(&observer, &ProjectObserver::changed);
    QSignalSpy removed(&observer, &ProjectObserver::removed);
    QSignalSpy queryChanged(&finished, &ProjectResults::changed);
    {
        WriteTransaction txn;
        VProject live = *txn.db().thaw(p);
        live.finish_frames = 5;
        txn.update(live);
        // Checked inside the braces because the commit happens at the closing one. Announcing
        // earlier would show observers data that might still be rolled back.
        EXPECT_EQ(recordChanged.count(), 0) << "nothing is announced before the commit";
    }
    ASSERT_EQ(recordChanged.count(), 1);
    EXPECT_EQ(recordChanged[0][0].value<VProject>().finish_frames, 5);
    EXPECT_EQ(queryChanged.count(), 0) << "the finished list did not change";
    {
        WriteTransaction txn;
        // Writing back an unchanged record commits but announces nothing, so the count below stays
        // at 1.
        txn.update(*txn.db().thaw(p));  // writes nothing new
    }
    EXPECT_EQ(recordChanged.count(), 1);
    // The project now enters the finished list, which is the list's first change. Its removal
    // further down is the second.
    ProjectDBHelper::updateState(p, ProjectState::finish);
    EXPECT_EQ(queryChanged.count(), 1);
    EXPECT_EQ(finished.results().size(), 1u);
    {
        WriteTransaction txn;
        // p is still the copy from before the updates, so a stale copy is enough to remove the
        // record.
        txn.remove(p);
    }
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(queryChanged.count(), 2);
    EXPECT_TRUE(finished.results().empty());
}

TEST_F(StoreTest, ModelSignalsFollowDownloadProgress) {
    ModelDBHelper::initAIModels();
    RModel u2net = *db().modelByKey(QStringLiteral("u2net"));
    ModelObserver observer(db(), u2net.key);
    ModelResults downloading(
        db(), Query().filter(QStringLiteral("state"), Condition::Op::eq, {enumValue(ModelState::downloading)}));
    QSignalSpy modelChanged(&observer, &ModelObserver::changed);
    QSignalSpy listChanged(&downloading, &ModelResults::changed);
    // Each pass is its own transaction and so its own commit. The first brings the model into the
    // downloading list, the second only moves its progress, and both have to reach the model's
    // observer and the list.
    for (float progress : {0.25f, 0.5f}) {
        WriteTransaction txn;
        u2net.state = ModelState::downloading;
        u2net.progress = progress;
        txn.update(u2net);
    }
    ASSERT_EQ(modelChanged.count(), 2);
    EXPECT_EQ(modelChanged[1][0].value<RModel>().progress, 0.5f);
    EXPECT_EQ(listChanged.count(), 2) << "the listed row's progress changed too";
    ASSERT_EQ(downloading.results().size(), 1u);
    EXPECT_EQ(downloading.results()[0].modelKey, QStringLiteral("u2net"));
}

TEST_F(StoreTest, QueryValuesAreBoundAndFieldsChecked) {
    addProject(ProjectState::created, 0, QDateTime::currentDateTimeUtc(), std::nullopt);
    Query hostile;
    // Pasted into the SQL text, this would make the condition true for every row. Bound as a
    // value, it is merely a pid that no project has.
    hostile.filter(QStringLiteral("pid"), Condition::Op::eq, {QStringLiteral("x' OR '1'='1")});
    EXPECT_TRUE(db().projects(hostile).empty());
    Query badField;
    // SQL can't bind column names as parameters, so a field name has to be checked before it goes
    // into the statement. An unknown one throws, for filters and sorting alike.
    badField.filter(QStringLiteral("pid = pid OR 1"), Condition::Op::eq, {1});
    EXPECT_THROW(db().projects(badField), std::invalid_argument);
    EXPECT_THROW(db().projects(Query().sortBy(QStringLiteral("1; DROP TABLE VProject"))), std::invalid_argument);
    EXPECT_EQ(db().projects().size(), 1u);
}

TEST_F(StoreTest, MisuseIsRefused) {
    WriteTransaction outer;
    // A second transaction on the same database throws instead of joining the open one.
    EXPECT_THROW(WriteTransaction inner, std::logic_error);
    std::atomic<bool> threw{false};
    std::thread other([&] {
        // The exception has to be caught inside the thread, since one that leaves a thread's
        // function ends the whole process. The flag carries the result out and is read after the
        // join.
        try {
            db().projects();
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    other.join();
    EXPECT_TRUE(threw);
}

TEST_F(StoreTest, SnapshotsStayWhileTheMainThreadWrites) {
    const VProject p = addProject(ProjectState::running, 0, QDateTime::currentDateTimeUtc(), std::nullopt);
    const VProject snapshot = *db().thaw(p);
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    // The reader touches only its snapshot and never the database, which refuses calls from other
    // threads. Meanwhile the main thread writes through separate copies, so the snapshot has to
    // keep 0 frames throughout.
    std::thread reader([&] {
        while (!done) {
            const VProject copy = snapshot;
            if (copy.finish_frames != 0 || copy.pid != p.pid || copy.video_url != p.video_url)
                ++mismatches;
        }
    });
    for (int i = 1; i <= 200; ++i) {
        WriteTransaction txn;
        // The stale snapshot only identifies the record; thaw returns the row as it is now.
        VProject live = *txn.db().thaw(snapshot);
        live.finish_frames = i;
        live.estimate_time = QString::number(i);
        txn.update(live);
    }
    done = true;
    reader.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(db().thaw(snapshot)->finish_frames, 200);
}

TEST_F(StoreTest, NewerSchemaIsRefused) {
    const QString path = tempPath(QStringLiteral("newer.sqlite"));
    // Creates the file with a version one above the 45 that an upgraded file ends up with.
    rawExec(path, "PRAGMA user_version = 46");
    // Caught by hand instead of with EXPECT_THROW because the message is checked too.
    try {
        Database::open(path);
        FAIL() << "a newer file was opened";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("newer"))) << e.what();
    }
    const QString garbage = tempPath(QStringLiteral("garbage.sqlite"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    EXPECT_THROW(Database::open(garbage), DatabaseError);
    EXPECT_EQ(QFileInfo(garbage).size(), 8192) << "a file that can't be opened is never replaced";

    // This style starts the test binary afresh for the child instead of only forking, which
    // matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Where Database::open throws, useFile ends the process with a message, so it has to run in a
    // child.
    EXPECT_EXIT(MDBHelper::shared().useFile(path), ::testing::ExitedWithCode(EXIT_FAILURE), "newer version");
}

TEST_F(StoreTest, OlderSchemaGainsMissingTablesAndColumns) {
    const QString path = tempPath(QStringLiteral("older.sqlite"));
    // A version 44 file with a single table of three columns and one row. Opening it has to add
    // the rest without losing that row.
    rawExec(path,
            "CREATE TABLE VProject (_key INTEGER PRIMARY KEY AUTOINCREMENT, pid TEXT NOT NULL, state INTEGER NOT NULL);"
            "INSERT INTO VProject (pid, state) VALUES ('20230101-oldoldoldo', 6);"
            "PRAGMA user_version = 44;");
    auto db = Database::open(path);
    const auto projects = db->projects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].pid, QStringLiteral("20230101-oldoldoldo"));
    EXPECT_EQ(projects[0].state, ProjectState::stop);
    // Columns missing from the old file read as their defaults for rows that were already there.
    EXPECT_EQ(projects[0].quality, QStringLiteral("0.9"));
    EXPECT_EQ(projects[0].ui_scale, 1);
    EXPECT_EQ(projects[0].ui_cartoonSize, AnimeStyleSize::normal);
    // The old file had no model table, so this query works only because opening created one.
    EXPECT_TRUE(db->models().empty());
    // Closes the database before the file is inspected over a raw connection.
    db.reset();
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 45);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

// Run as a child process by KilledWriterLeavesTheLastCommit.
TEST(StoreCrashChild, WriteThenWaitInsideATransaction) {
    // The variable is both the switch and the path: in an ordinary run it is unset and the test
    // skips itself.
    const QByteArray path = qgetenv("CORVANE_CRASH_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "only run as the child of KilledWriterLeavesTheLastCommit";
    auto db = Database::open(QString::fromUtf8(path));
    VProject committed;
    committed.pid = QStringLiteral("20240101-committed0");
    committed.state = ProjectState::running;
    {
        WriteTransaction txn(*db);
        txn.add(committed);
    }
    // Stays open on purpose. The 50 projects and the change to the committed one are written but
    // not yet committed when the parent kills the process.
    WriteTransaction txn(*db);
    for (int i = 0; i < 50; ++i) {
        VProject p;
        p.pid = QStringLiteral("20240101-half%1").arg(i, 6, 10, QLatin1Char('0'));
        txn.add(p);
    }
    committed.state = ProjectState::finish;
    committed.finish_frames = 99;
    txn.update(committed);
    std::printf("in-transaction\n");
    // Standard output is a pipe here and is buffered in blocks, so without the flush the parent
    // would wait for a line that never leaves the child.
    std::fflush(stdout);
    // Returning from here would end the scope and commit the transaction.
    std::getchar();  // the parent kills us here
}

TEST_F(StoreTest, KilledWriterLeavesTheLastCommit) {
    const QString path = tempPath(QStringLiteral("killed.sqlite"));
    QProcess child;
    const QTemporaryDir childTemp;  // the killed child's home and temporary files
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), childTemp.path());
    env.insert(QStringLiteral("CORVANE_CRASH_DB"), path);
    child.setProcessEnvironment(env);
    // Runs this same test binary again, filtered down to the child test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoreCrashChild.WriteThenWaitInsideATransaction")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    // The output is gathered because the line may arrive in pieces. A child that exits early also
    // ends the wait, and the check below then prints what it said.
    ASSERT_TRUE(waitUntil([&] {
        out += child.readAllStandardOutput();
        return out.contains("in-transaction") || child.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(out.contains("in-transaction")) << out.constData() << child.readAllStandardError().constData();
    // A hard kill runs no destructors, so the child can't roll back by itself. Undoing the
    // half-written transaction is left to the next opening of the file.
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished());

    auto db = Database::open(path);
    const auto projects = db->projects();
    // Only the first commit survives: none of the 50 projects is left, and the other still has
    // state running and 0 frames.
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].pid, QStringLiteral("20240101-committed0"));
    EXPECT_EQ(projects[0].state, ProjectState::running);
    EXPECT_EQ(projects[0].finish_frames, 0);
    WriteTransaction txn(*db);  // and it takes writes again
    VProject p;
    p.pid = QStringLiteral("20240101-afterkill0");
    txn.add(p);
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {

// A value written by a newer program (or damaged) is no case of ours: read as
// such, left out of the queue, and written back as it was.
TEST_F(StoreTest, AStoredValueNoCaseHasIsKeptAndNeverQueued) {
    ModelDBHelper::initAIModels();
    VProject p = addProject(ProjectState::created);
    // Written over a second connection, past the enums, so the row holds numbers that the enums
    // have no case for.
    rawExec(db().path(), "UPDATE VProject SET state = 7, order_group = 1, ui_quality = 9");
    const VProject read = *db().thaw(p);
    // The log has to be flushed before its file is read, or the warning might not be there yet.
    LogMan::shared().flush();
    QFile log(LogMan::shared().logFileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("unknown stored value 7 of VProject.state")));
    EXPECT_EQ(rawValue(read.state), 7);
    EXPECT_FALSE(isKnown(read.state));
    EXPECT_FALSE(isRunnable(read.state));
    // The group is worked out from the state, so an unknown state gives unknow whatever the
    // order_group column holds.
    EXPECT_EQ(orderGroup(read.state), OrderGroup::unknow);
    EXPECT_TRUE(ProjectDBHelper::runnableProjects().empty());
    EXPECT_FALSE(ProjectDBHelper::nextRunnableProject());
    EXPECT_EQ(description(read.ui_quality), QString());
    {
        WriteTransaction txn;
        VProject changed = read;
        changed.cover = QStringLiteral("/covers/y.jpg");
        // Only the cover was changed, yet the unknown numbers must survive the update. Replacing
        // them with a default on reading would lose them here.
        txn.update(changed);
    }
    const VProject again = *db().thaw(p);
    EXPECT_EQ(rawValue(again.state), 7);
    EXPECT_EQ(rawValue(again.ui_quality), 9);
}

}  // namespace corvane::test
