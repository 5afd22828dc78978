// The cache-folder move as the application's job: it outlives the pane that
// asked for it, the setting follows only once every folder moved, and a move
// killed from outside is finished at the next start with nothing split or lost.
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "PrefsTestSupport.h"
#include "TesselKit/services/Identifiers.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefWin.h"
#include "store/CacheFolderMove.h"
#include "store/CacheFolderMoveJob.h"
#include "store/Database.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

// What a folder holds, entry by entry: kind, size, mode and a link's own text.
QMap<QString, QString> manifest(const QString& folder) {
    QMap<QString, QString> m;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString entry = QString::number(st.st_mode & 07777, 8);
        if (S_ISLNK(st.st_mode)) {
            char target[4096] = {};
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
            entry += QStringLiteral(" link ") + QString::fromLocal8Bit(target, int(std::max<ssize_t>(n, 0)));
        } else if (S_ISREG(st.st_mode)) {
            entry += QStringLiteral(" file %1").arg(st.st_size);
        } else {
            entry += QStringLiteral(" folder");
        }
        m.insert(QDir(folder).relativeFilePath(path), entry);
    }
    return m;
}

// A project with a working folder of `frames` files, a relative link, a
// private sub-folder, a read-only file and its finished video.
VProject addTreeProject(const QString& cache, int frames) {
    VProject p;
    p.pid = tessel::UIDKit::dateId();
    p.state = ProjectState::finish;
    const QString folder = cache + QLatin1Char('/') + p.pid;
    QDir().mkpath(folder + QStringLiteral("/logs"));
    for (int i = 1; i <= frames; ++i) {
        QFile f(folder + QStringLiteral("/%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(100 + i % 7, char('a' + i % 26)));
    }
    QFile::link(QStringLiteral("00001.jpg"), folder + QStringLiteral("/latest.jpg"));
    QFile note(folder + QStringLiteral("/logs/run.txt"));
    note.open(QIODevice::WriteOnly);
    note.write("run");
    note.close();
    ::chmod(QFile::encodeName(note.fileName()).constData(), 0440);
    ::chmod(QFile::encodeName(folder + QStringLiteral("/logs")).constData(), 0750);
    QFile video(folder + QStringLiteral("/out.mp4"));
    video.open(QIODevice::WriteOnly);
    video.write("video");
    p.out_file = video.fileName();
    WriteTransaction txn;
    txn.add(p);
    return p;
}

// A folder on another file system where there is one, so the move copies.
std::unique_ptr<QTemporaryDir> otherDisk() {
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/corvane-move-XXXXXX"));
    return std::make_unique<QTemporaryDir>();
}

// A small file system of its own, mounted for one test and unmounted whatever
// the test's end: the test command runs as root (as CI does), which may mount one.
struct MountedDisk {
    QTemporaryDir mountPoint;
    ProcessResult mount = runProgram("mount", {"-t", "tmpfs", "-o", "size=16m", "tmpfs", mountPoint.path()});
    ~MountedDisk() {
        if (mount.exitCode == 0)
            runProgram("umount", {mountPoint.path()});
    }
    bool mounted() const { return mount.exitCode == 0; }
    QString path() const { return mountPoint.path(); }
};

// Empty when the trace of a move (strace -f -s 4096) removes nothing below
// `source` before its copy at `target` is on the disk: the first removal
// follows a syncfs made after the last rename into `target` (there is none
// when the copy was in place already); otherwise what went wrong.
QString unsyncedRemoval(const QStringList& calls, const QString& source, const QString& target) {
    const QString below = QLatin1Char('"') + source + QLatin1Char('/'), itself = QLatin1Char('"') + source + '"';
    const auto removes = [&](const QString& call) {
        return (call.contains(QLatin1String("unlink")) || call.contains(QLatin1String("rmdir("))) &&
               (call.contains(below) || call.contains(itself));
    };
    const auto first = std::find_if(calls.begin(), calls.end(), removes);
    if (first == calls.end())
        return QStringLiteral("nothing below %1 was removed").arg(source);
    bool synced = false;
    for (auto call = calls.begin(); call != first; ++call) {
        if (call->contains(QLatin1String("rename")) && call->contains(QLatin1Char('"') + target + '"'))
            synced = false;
        else if (call->contains(QLatin1String("syncfs(")))
            synced = true;
    }
    return synced ? QString() : QStringLiteral("removed before the copy was synced: ") + *first;
}

class CacheMoveTest : public PrefsTest {
protected:
    // Every project whole in the new folder, none left in the old, outputs
    // pointing at the new place, the setting on the new folder, no journal.
    void expectMovedWhole(const std::vector<VProject>& projects, const std::vector<QMap<QString, QString>>& before,
                          const QString& from, const QString& to) {
        EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(to));
        EXPECT_FALSE(QFileInfo::exists(CacheFolderMoveJob::shared().journalPath()));
        for (size_t i = 0; i < projects.size(); ++i) {
            const QString pid = projects[i].pid;
            EXPECT_FALSE(QFileInfo::exists(from + QLatin1Char('/') + pid)) << pid.toStdString();
            EXPECT_EQ(manifest(to + QLatin1Char('/') + pid), before[i]) << pid.toStdString();
            const auto stored = MDBHelper::shared().database().projectByPid(pid);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->out_file, to + QLatin1Char('/') + pid + QStringLiteral("/out.mp4"));
        }
        EXPECT_TRUE(QDir(to).entryList({QStringLiteral(".*.moving")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
};

}  // namespace

TEST_F(CacheMoveTest, SwitchingTabsKeepsTheMoveAndTheSettingFollowsIt) {
    const QString from = path(QStringLiteral("old"));
    auto disk = otherDisk();
    const QString to = disk->path();
    QDir().mkpath(from);
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(from));
    const std::vector<VProject> projects{addTreeProject(from, 400), addTreeProject(from, 400)};
    const std::vector<QMap<QString, QString>> before{manifest(from + "/" + projects[0].pid),
                                                     manifest(from + "/" + projects[1].pid)};
    PrefGeneralView::setFolderPicker([&](QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(to)); });
    PrefGeneralView::setRunActiveProbe([] { return false; });

    PrefWin win;
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    QPointer<PrefGeneralView> pane = qobject_cast<PrefGeneralView*>(win.container()->pane());
    ASSERT_TRUE(pane);
    alerts_.answers = {tessel::ModalResponse::firstButton};
    QTest::mouseClick(pane->cacheButton(), Qt::LeftButton);
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(from)) << "the setting waits for the folders";
    win.item("prefAbout")->trigger();
    // The old pane goes as it does in the running program, through the event loop's deferred deletes.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return pane.isNull();
    })) << "the pane that asked is gone";

    ASSERT_TRUE(waitUntil([] { return !CacheFolderMoveJob::shared().isRunning(); }, std::chrono::seconds(60)));
    expectMovedWhole(projects, before, from, to);
    EXPECT_TRUE(alerts_.texts().filter(QStringLiteral("fail"), Qt::CaseInsensitive).isEmpty());
    PrefGeneralView::setFolderPicker({});
    PrefGeneralView::setRunActiveProbe({});
}

// The child half of the next test: moves the parent's cache folder until the
// parent kills it.
TEST_F(CacheMoveTest, DISABLED_ChildMovesTheCacheFolder) {
    MDBHelper::shared().useFile(qEnvironmentVariable("CORVANE_MOVE_DB"));
    tessel::Defaults::shared().useFile(qEnvironmentVariable("CORVANE_MOVE_SETTINGS"));
    const auto refusal =
        CacheFolderMoveJob::shared().start(QUrl::fromLocalFile(qEnvironmentVariable("CORVANE_MOVE_FROM")),
                                           QUrl::fromLocalFile(qEnvironmentVariable("CORVANE_MOVE_TO")));
    ASSERT_FALSE(refusal.has_value()) << refusal->toStdString();
    // The parent kills it at the moment it waits for; a move that ends first just ends.
    waitUntil([] { return !CacheFolderMoveJob::shared().isRunning(); }, std::chrono::seconds(300));
}

TEST_F(CacheMoveTest, AMoveKilledFromOutsideIsFinishedAtTheNextStart) {
    struct Moment {
        const char* name;
        std::function<bool(const QString& from, const QString& to, const std::vector<VProject>&)> reached;
    };
    const std::vector<Moment> moments{
        {"while the first folder is copied",
         [](const QString&, const QString& to, const std::vector<VProject>& p) {
             return QFileInfo::exists(to + QStringLiteral("/.") + p[0].pid + QStringLiteral(".moving"));
         }},
        {"between two folders",
         [](const QString& from, const QString& to, const std::vector<VProject>& p) {
             return QFileInfo(to + QLatin1Char('/') + p[0].pid).isDir() &&
                    QFileInfo::exists(from + QLatin1Char('/') + p[2].pid);
         }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        QTemporaryDir oldDisk;
        auto disk = otherDisk();
        const QString from = oldDisk.path(), to = disk->path();
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(from));
        tessel::Defaults::shared().sync();
        std::vector<VProject> projects;
        std::vector<QMap<QString, QString>> before;
        for (int i = 0; i < 3; ++i) {
            projects.push_back(addTreeProject(from, 1500));
            before.push_back(manifest(from + QLatin1Char('/') + projects.back().pid));
        }

        QProcess child;
        const QTemporaryDir childTemp;  // the killed child's home and temporary files
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), childTemp.path());
        env.insert(QStringLiteral("CORVANE_MOVE_DB"), MDBHelper::shared().fileURL());
        env.insert(QStringLiteral("CORVANE_MOVE_SETTINGS"), tessel::Defaults::shared().fileName());
        env.insert(QStringLiteral("CORVANE_MOVE_FROM"), from);
        env.insert(QStringLiteral("CORVANE_MOVE_TO"), to);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=CacheMoveTest.DISABLED_ChildMovesTheCacheFolder")});
        ASSERT_TRUE(child.waitForStarted());
        const bool reached = waitUntil([&] { return moment.reached(from, to, projects); }, std::chrono::seconds(60));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        ASSERT_TRUE(reached) << child.readAll().right(2000).toStdString();
        ASSERT_TRUE(QFileInfo::exists(CacheFolderMoveJob::shared().journalPath())) << "the move was under way";
        EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(from)) << "the setting waits for the folders";

        // What the next start does.
        ASSERT_TRUE(CacheFolderMoveJob::shared().resumeAtStart());
        ASSERT_TRUE(waitUntil([] { return !CacheFolderMoveJob::shared().isRunning(); }, std::chrono::seconds(60)));
        expectMovedWhole(projects, before, from, to);
    }
}

// A move that fails half-way across two file systems: the third folder
// vanishes while the second is copied. The two moved ones go back, copied
// again whole; when the first can't (a file took its old place), it is
// reported stranded and kept whole where it went, so the caller keeps its journal.
TEST_F(CacheMoveTest, AFailedMovePutsTheMovedFoldersBackAcrossFileSystemsOrReportsThemStranded) {
    for (bool putBackFails : {false, true}) {
        SCOPED_TRACE(putBackFails ? "the first folder can't go back" : "every folder goes back");
        QTemporaryDir oldDisk;
        MountedDisk disk;
        ASSERT_TRUE(disk.mounted()) << "a small tmpfs must be mountable: " << disk.mount.err.toStdString();
        const QString from = oldDisk.path(), to = disk.path();
        QMap<QString, QMap<QString, QString>> before;
        for (int i = 0; i < 3; ++i) {
            const VProject p = addTreeProject(from, 40);
            before.insert(p.pid, manifest(from + QLatin1Char('/') + p.pid));
        }
        std::optional<QString> error;
        const auto plan = CacheFolderMove::plan(from, to, MDBHelper::shared().database().projects(), &error);
        ASSERT_FALSE(error.has_value());
        ASSERT_EQ(plan.pids.size(), 3);
        const QString first = plan.pids[0], second = plan.pids[1], vanishing = plan.pids[2];
        const QString aside = path(QStringLiteral("elsewhere-") + vanishing);
        bool sabotaged = false;
        const auto outcome = CacheFolderMove::moveFolders(plan, [&](qint64 done, qint64) {
            // The second folder's copy has begun: the first is moved whole.
            if (sabotaged || done == 0 || QFileInfo::exists(from + QLatin1Char('/') + first))
                return;
            sabotaged = true;
            ASSERT_TRUE(QDir().rename(from + QLatin1Char('/') + vanishing, aside));
            if (putBackFails) {
                QFile inTheWay(from + QLatin1Char('/') + first);
                ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
            }
        });
        ASSERT_TRUE(sabotaged);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(manifest(from + QLatin1Char('/') + second), before[second]) << "copied back whole";
        EXPECT_FALSE(QFileInfo::exists(to + QLatin1Char('/') + second));
        if (putBackFails) {
            EXPECT_EQ(outcome.stranded, QStringList({first}));
            EXPECT_FALSE(outcome.resolved());
            EXPECT_EQ(manifest(to + QLatin1Char('/') + first), before[first]) << "the stranded folder is kept whole";
        } else {
            EXPECT_TRUE(outcome.resolved());
            EXPECT_EQ(manifest(from + QLatin1Char('/') + first), before[first]) << "copied back whole";
            EXPECT_FALSE(QFileInfo::exists(to + QLatin1Char('/') + first));
        }
        EXPECT_TRUE(QDir(from).entryList({QStringLiteral(".*.moving")}, QDir::AllEntries | QDir::Hidden).isEmpty());
        EXPECT_TRUE(QDir(to).entryList({QStringLiteral(".*.moving")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

// The child half of the next test: a start that finds the journal of a move under way.
TEST_F(CacheMoveTest, DISABLED_ChildFinishesTheMoveAtStart) {
    MDBHelper::shared().useFile(qEnvironmentVariable("CORVANE_MOVE_DB"));
    tessel::Defaults::shared().useFile(qEnvironmentVariable("CORVANE_MOVE_SETTINGS"));
    ASSERT_TRUE(CacheFolderMoveJob::shared().resumeAtStart());
    ASSERT_TRUE(waitUntil([] { return !CacheFolderMoveJob::shared().isRunning(); }, std::chrono::seconds(300)));
    // On the disk before this process ends, as the application's quit does it.
    tessel::Defaults::shared().sync();
}

// A move killed after a copy was renamed into place and before its source went:
// the next start finds the folder in both places. Watched under strace, no
// source is removed before the folder it went to is on the disk: neither the
// one found in place nor the one copied then.
TEST_F(CacheMoveTest, AResumedMoveSyncsEachTargetBeforeItRemovesTheSource) {
    QTemporaryDir oldDisk, scratch;
    MountedDisk disk;
    ASSERT_TRUE(disk.mounted()) << "a small tmpfs must be mountable: " << disk.mount.err.toStdString();
    const QString from = oldDisk.path(), to = disk.path();
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(from));
    tessel::Defaults::shared().sync();
    const std::vector<VProject> projects{addTreeProject(from, 200), addTreeProject(from, 200)};
    const std::vector<QMap<QString, QString>> before{manifest(from + "/" + projects[0].pid),
                                                     manifest(from + "/" + projects[1].pid)};
    // What the kill left: the first folder whole in its new place and still in the old, and the journal.
    const QString foundInPlace = to + QLatin1Char('/') + projects[0].pid;
    const auto copied = runProgram("cp", {"-a", from + QLatin1Char('/') + projects[0].pid, foundInPlace});
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    ASSERT_EQ(manifest(foundInPlace), before[0]);
    QFile journal(CacheFolderMoveJob::shared().journalPath());
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(
        QJsonDocument(QJsonObject{{"from", from}, {"to", to}, {"pids", QJsonArray{projects[0].pid, projects[1].pid}}})
            .toJson());
    journal.close();

    const QString trace = scratch.filePath(QStringLiteral("move.trace"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    env.insert(QStringLiteral("CORVANE_MOVE_DB"), MDBHelper::shared().fileURL());
    env.insert(QStringLiteral("CORVANE_MOVE_SETTINGS"), tessel::Defaults::shared().fileName());
    // The leak check can't run under strace's ptrace; the parent's own run keeps it.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("strace"),
                {"-f", "-qq", "-s", "4096", "-e", "trace=syncfs,rename,renameat,renameat2,unlink,unlinkat,rmdir", "-o",
                 trace, QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                 "--gtest_filter=CacheMoveTest.DISABLED_ChildFinishesTheMoveAtStart"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(scaled(300000)));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().right(3000).toStdString();

    tessel::Defaults::shared().sync();  // the child changed the setting
    expectMovedWhole(projects, before, from, to);
    const QStringList calls = fileText(trace).split(QLatin1Char('\n'));
    for (const VProject& p : projects)
        EXPECT_EQ(unsyncedRemoval(calls, from + QLatin1Char('/') + p.pid, to + QLatin1Char('/') + p.pid), QString())
            << p.pid.toStdString();
}

}  // namespace corvane::test
