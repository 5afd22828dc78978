// The program with a scripted user: CORVANE_DRIVER_CACHE is the cache folder
// chosen on an earlier start; once a project exists, the Start button of the
// main window's toolbar is clicked. With CORVANE_DRIVER_QUIT the user then
// quits with Ctrl+Q: "running" once the frames convert, "stopping" right after
// clicking Stop then, "finished" the moment the project is finished. With
// CORVANE_DRIVER_QUIT_WHEN the user types Ctrl+Q into an open alert once that
// file exists.
// Everything else is the program's own start-up, wiring and quit (as in
// Corvane/main/main.cpp).
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <unistd.h>

#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "app/AppDelegate.h"
#include "app/CorvaneApplication.h"
#include "app/GlobalViewModel.h"
#include "app/MTrack.h"
#include "app/MainWin.h"
#include "prefs/PrefsWiring.h"
#include "projects/GlobalProjectViewsModel.h"
#include "quickcut/QuickCutWin.h"
#include "runner/RunnerServices.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "store/StoreServices.h"
#include "store/VProject.h"
#include "support/LaterStart.h"

namespace {

QToolButton* startStopButton(corvane::MainWin* win) {
    auto* toolbar = win ? win->findChild<QToolBar*>(QStringLiteral("mainToolbar")) : nullptr;
    return toolbar
               ? qobject_cast<QToolButton*>(toolbar->widgetForAction(win->toolbarAction(QStringLiteral("startStop"))))
               : nullptr;
}

// Ctrl+Q as typed, once the queue has converted its first frame (then neither
// extraction nor combination runs, and Stop is taken).
void quitDuringTheRun(corvane::CorvaneApplication* app, const QString& mode) {
    corvane::GlobalViewModel& model = corvane::GlobalViewModel::shared();
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(&model, &corvane::GlobalViewModel::currentProjectCompletePercentChanged, app,
                     [app, mode, pressed, &model] {
                         // The share shows from the project's start: 0 % until a frame is converted.
                         const auto percent = model.currentProjectCompletePercent();
                         if (*pressed || !percent || *percent == corvane::percentString(0, 1, 1))
                             return;
                         *pressed = true;
                         // From the event loop, as a key press comes.
                         QTimer::singleShot(0, app, [app, mode] {
                             corvane::MainWin* win = app->delegate()->window();
                             if (mode == QLatin1String("stopping")) {
                                 std::printf("driver: pressing Stop\n");
                                 startStopButton(win)->click();
                             }
                             std::printf("driver: pressing Ctrl+Q\n");
                             std::fflush(stdout);
                             win->activateWindow();
                             QTest::keyClick(win, Qt::Key_Q, Qt::ControlModifier);
                         });
                     });
}

// Ctrl+Q as typed the moment the run writes its project finished: the
// finished run's frames are then being removed.
void quitWhenFinished(corvane::CorvaneApplication* app) {
    corvane::Database& db = corvane::MDBHelper::shared().database();
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(&db, &corvane::Database::projectChanged, app, [app, pressed, &db](qint64 key) {
        const auto p = db.project(key);
        if (*pressed || !p || p->state != corvane::ProjectState::finish)
            return;
        *pressed = true;
        std::printf("driver: pressing Ctrl+Q\n");
        std::fflush(stdout);
        corvane::MainWin* win = app->delegate()->window();
        win->activateWindow();
        QTest::keyClick(win, Qt::Key_Q, Qt::ControlModifier);
    });
}

// Once the file CORVANE_DRIVER_QUIT_WHEN names exists and an alert is open:
// reports the open alerts (how many, the widest against the window, the text
// of the last) and types Ctrl+Q into the one that has the keyboard.
void quitFromUnderAlerts(corvane::CorvaneApplication* app, const QString& marker) {
    auto* poll = new QTimer(app);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, app, [app, marker, poll] {
        corvane::MainWin* win = app->delegate()->window();
        QList<QMessageBox*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                open << box;
        if (!win || open.isEmpty() || !QFileInfo::exists(marker))
            return;
        poll->stop();
        int widest = 0;
        for (QMessageBox* box : open)
            widest = std::max(widest, box->frameGeometry().width());
        std::printf("driver: alerts open %lld, widest %d, window %d\n", static_cast<long long>(open.size()), widest,
                    win->frameGeometry().width());
        std::printf("driver: alert text: %s\n", qPrintable(open.back()->text()));
        std::printf("driver: pressing Ctrl+Q\n");
        std::fflush(stdout);
        QWidget* target = QApplication::activeModalWidget();
        QTest::keyClick(target ? target : win, Qt::Key_Q, Qt::ControlModifier);
    });
    poll->start();
}

}  // namespace

int main(int argc, char** argv) {
    corvane::CorvaneApplication app(argc, argv);
    corvane::installRunnerServices();
    corvane::StoreServices::shared().reportError = [](const QString& d) { corvane::MErr::report(d); };
    corvane::installProjectViews();
    corvane::installPrefs();
    corvane::MainWin::setQuickCutOpener([] { corvane::QuickCutWin::startEditor(); });
    tessel::MacOSKit::addFlushBeforeExit([] { corvane::LogMan::shared().flush(); });

    if (app.delegate()) {
        // A later start: no first-run demo projects.
        if (!corvane::test::prepareLaterStart(qEnvironmentVariable("CORVANE_DRIVER_CACHE")))
            std::fprintf(stderr, "driver: can't bookmark the cache folder\n");
        auto* press = new QTimer(&app);
        press->setInterval(100);
        QObject::connect(press, &QTimer::timeout, [press, &app] {
            corvane::MainWin* win = app.delegate()->window();
            // As a user waits for the row to be ready (its model installed at the first start).
            const QString model = tessel::TesselApp::dataFolderURL(QStringLiteral("models/Resr.onnxc/meta.json"));
            if (!win || !corvane::GlobalViewModel::exists() || corvane::ProjectDBHelper::runnableProjects().empty() ||
                !QFileInfo::exists(model))
                return;
            QToolButton* button = startStopButton(win);
            if (!button)
                return;
            press->stop();
            std::printf("driver: pressing Start\n");
            button->click();
            const QString quit = qEnvironmentVariable("CORVANE_DRIVER_QUIT");
            if (quit == QLatin1String("finished"))
                quitWhenFinished(&app);
            else if (!quit.isEmpty())
                quitDuringTheRun(&app, quit);
        });
        press->start();
        if (const QString marker = qEnvironmentVariable("CORVANE_DRIVER_QUIT_WHEN"); !marker.isEmpty())
            quitFromUnderAlerts(&app, marker);
    }
    const int status = app.run();
    std::fflush(nullptr);
    ::_exit(status);
}
