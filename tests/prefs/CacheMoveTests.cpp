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
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "PrefsTestSupport.h"
#include "TesselKit/services/Identifiers.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefWin.h"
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

}  // namespace corvane::test
