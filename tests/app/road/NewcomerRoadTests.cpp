// A newcomer's road through the shell, on the X display, with a screenshot of
// every step in <build>/screenshots/app/: the empty main window, the open panel,
// an added and a dropped video with their covers, the run with its progress and
// the tray menu and the finished project with its output; then Ctrl+Q during the run.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "KeptModels.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/TesselApp.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/AppDelegate.h"
#include "app/ContentView.h"
#include "app/GlobalViewModel.h"
#include "app/MainWin.h"
#include "runner/RunnerServices.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "store/RModel.h"
#include "support/LaterStart.h"
#include "support/TestSupport.h"
#include "support/RecordingAlerts.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QString shotsFolder() {
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR "/screenshots/app");
    QDir().mkpath(dir);
    return dir;
}

void shoot(QWidget* w, const QString& name) {
    QApplication::processEvents();
    const QString path = shotsFolder() + QLatin1Char('/') + name;
    ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
}

QString clip(const QString& name, double seconds) {
    const QString path = testHome() + QStringLiteral("/Videos/") + name;
    makeVideo(path, {.width = 64, .height = 48, .rate = QStringLiteral("8"), .seconds = seconds});
    return path;
}

// Alerts are answered with their first button and written to the test's output.
std::optional<VProject> byName(const QString& name) {
    for (const VProject& p : ProjectDBHelper::allProjects())
        if (p.displayName() == name)
            return p;
    return std::nullopt;
}

}  // namespace

TEST(NewcomerRoad, FromTheEmptyWindowToTheFinishedVideo) {
    // A second start (no demo projects, the built-in models compiled), with a
    // cache folder chosen.
    RecordingAlerts alerts;
    alerts.echo = true;
    tessel::TesselApp::setInfoDictionary(
        {{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Corvane")},
         {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(CORVANE_VERSION)}});
    QTemporaryDir cache;
    ASSERT_TRUE(prepareLaterStart(cache.path()));
    KeptModels::seed(modelsFolder());
    installRunnerServices();

    auto* delegate = new AppDelegate();
    delegate->applicationDidFinishLaunching();
    GlobalViewModel& model = GlobalViewModel::shared();
    MainWin* win = delegate->window();
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(waitUntil([&] { return win->isVisible(); }));
    EXPECT_TRUE(win->contentView()->showsEmptyState());
    shoot(win, QStringLiteral("01-empty-main-window.png"));

    // The open panel: pick the first clip.
    const QString first = clip(QStringLiteral("Harbour at dusk.mp4"), 2.0);
    // Answers the panel once it is up (it runs modally inside the trigger).
    auto* answer = new QTimer();
    answer->setInterval(200);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(answer, &QTimer::timeout, [answer, first, ticks] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->resize(800, 500);
        if (*ticks == 0)
            dialog->setDirectory(QFileInfo(first).absolutePath());
        // Typed into the name field, as a user does.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        name->setText(QFileInfo(first).fileName());
        if (++*ticks < 3)
            return;
        answer->stop();
        shoot(dialog, QStringLiteral("02-open-panel.png"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer->start();
    win->toolbarAction(QStringLiteral("addProjectMedia"))->trigger();
    delete answer;
    ASSERT_TRUE(waitUntil([&] { return model.projects().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        auto p = byName(QStringLiteral("Harbour at dusk.mp4"));
        return p && p->cover && QFileInfo::exists(*p->cover);
    }));
    model.reloadProjects();
    model.resetSelection();
    shoot(win, QStringLiteral("03-added-with-cover.png"));

    // A drop of a second clip.
    const QString second = clip(QStringLiteral("Garden.mp4"), 2.0);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(second)});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win->contentView(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win->contentView(), &drop);
    ASSERT_TRUE(waitUntil([&] { return model.projects().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        auto p = byName(QStringLiteral("Garden.mp4"));
        return p && p->cover && QFileInfo::exists(*p->cover);
    }));
    model.reloadProjects();
    shoot(win, QStringLiteral("04-dropped-second-video.png"));

    // Start: the queue runs with the built-in model; progress and the estimate move.
    ASSERT_TRUE(MDBHelper::isCompiled(QStringLiteral("Resr")));
    QAction* start = win->toolbarAction(QStringLiteral("startStop"));
    start->trigger();
    ASSERT_TRUE(waitUntil([&] { return model.isGlobalRunning(); }, std::chrono::seconds(60)));
    EXPECT_EQ(start->text(), AppText::textStop());
    ASSERT_TRUE(
        waitUntil([&] { return model.currentProjectCompletePercent().has_value(); }, std::chrono::seconds(120)));
    const auto running = ProjectDBHelper::allProjects().front();
    model.selectProject(running);
    shoot(win, QStringLiteral("05-running-with-progress.png"));

    // The tray item carries the progress in its tooltip and menu.
    emit delegate->statusBarItem()->activated(QSystemTrayIcon::Trigger);
    ASSERT_NE(delegate->statusBarMenu(), nullptr);
    EXPECT_FALSE(delegate->statusTitle().isEmpty());
    EXPECT_TRUE(delegate->statusBarItem()->toolTip().contains(delegate->statusTitle()));
    delegate->statusBarMenu()->adjustSize();
    shoot(delegate->statusBarMenu(), QStringLiteral("06-tray-menu-progress.png"));
    delegate->statusBarMenu()->hide();

    // The first project finishes and offers its output.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto done = ProjectDBHelper::allProjects();
            return std::any_of(done.begin(), done.end(),
                               [](const VProject& p) { return p.state == ProjectState::finish; });
        },
        std::chrono::seconds(300)));
    std::optional<VProject> finished;
    for (const VProject& p : ProjectDBHelper::allProjects())
        if (p.state == ProjectState::finish)
            finished = p;
    ASSERT_TRUE(finished);
    EXPECT_TRUE(QFileInfo::exists(finished->out_file)) << finished->out_file.toStdString();
    const QByteArray probe = probeJson(finished->out_file);
    EXPECT_TRUE(probe.contains("\"codec_name\": \"h264\"")) << probe.left(400).toStdString();
    model.reloadProjects();
    model.selectProject(model.project(finished->id()));
    shoot(win, QStringLiteral("07-finished-offers-output.png"));

    // Ctrl+Q while the queue runs, in the application's own loop: no question
    // is asked, the loop ends at once, the queue's ffmpeg children end with the
    // application and the queue stops by itself.
    ASSERT_TRUE(model.hasBatchThread()) << "the queue goes on with the second project";
    // Nothing went wrong up to here. (Past this point an ended ffmpeg job may
    // report itself, as the test process lives on.)
    EXPECT_TRUE(alerts.shown.isEmpty()) << qPrintable(alerts.texts().join(QLatin1Char('\n')));
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    QTimer::singleShot(0, win, [win] { QTest::keyClick(win, Qt::Key_Q, Qt::ControlModifier); });
    // A quit that hangs ends the loop with its own code.
    QTimer hung;
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    hung.start(scaled(30000));
    EXPECT_EQ(QApplication::exec(), 0) << "Ctrl+Q did not end the application's loop";
    hung.stop();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The test process goes on: the stopped queue lets go of its run.
    EXPECT_TRUE(
        waitUntil([&] { return !model.hasBatchThread() && !model.isGlobalRunning(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(model.hudManager()->isPresented());
    LogMan::shared().flush();
    QFile log(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                  .filePath(QStringLiteral("logs/app.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("applicationWillTerminate"));
    EXPECT_TRUE(text.contains("Start unsleep activity"));
    EXPECT_TRUE(text.contains("Stop unsleep activity"));
}
