// The program with a scripted user: CORVANE_DRIVER_CACHE is the cache folder
// chosen on an earlier start; once a project exists, the Start button of the
// main window's toolbar is clicked. With CORVANE_DRIVER_QUIT the user then
// quits with Ctrl+Q: "running" once the frames convert, "stopping" right after
// clicking Stop then, "finished" the moment the project is finished. With
// CORVANE_DRIVER_QUIT_WHEN the user types Ctrl+Q into an open alert once that
// file exists.
// With CORVANE_DRIVER_DROP_LATER the user drops that file on the window once
// the frames convert, and when a question comes up after it, tells its text and,
// with CORVANE_DRIVER_ANSWER=ctrlq, types Ctrl+Q into it.
// With CORVANE_DRIVER_RESTARTS=n the user switches the interface language in
// the preferences and confirms the restart, n times in a row: with an odd n
// left once the frames convert (while the run goes), with an even one once the
// window shows. Each owner appends its process id to CORVANE_DRIVER_RESTART_LOG.
// Everything else is the program's own start-up, wiring and quit (as in
// Corvane/main/main.cpp).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <unistd.h>

#include "TesselKit/foundation/ProcessExit.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "app/AppDelegate.h"
#include "app/ContentView.h"
#include "app/CorvaneApplication.h"
#include "app/GlobalViewModel.h"
#include "app/MTrack.h"
#include "app/MainWin.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefsWiring.h"
#include "projects/GlobalProjectViewsModel.h"
#include "quickcut/QuickCutWin.h"
#include "runner/RunnerServices.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "store/StoreServices.h"
#include "store/VProject.h"
#include "support/LaterStart.h"
#include "texts/AppText.h"
#include "texts/MLang.h"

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

// The file dropped on the window as a file manager drops it, once the queue
// has converted a frame; then the first question to come up is told (and
// answered with Ctrl+Q when asked to).
void dropDuringTheRun(corvane::CorvaneApplication* app, const QString& file) {
    corvane::GlobalViewModel& model = corvane::GlobalViewModel::shared();
    auto dropped = std::make_shared<bool>(false);
    QObject::connect(
        &model, &corvane::GlobalViewModel::currentProjectCompletePercentChanged, app, [app, file, dropped, &model] {
            const auto percent = model.currentProjectCompletePercent();
            if (*dropped || !percent || *percent == corvane::percentString(0, 1, 1))
                return;
            *dropped = true;
            QTimer::singleShot(0, app, [app, file] {
                std::printf("driver: dropping %s\n", qPrintable(QFileInfo(file).fileName()));
                std::fflush(stdout);
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(file)});
                QWidget* target = app->delegate()->window()->contentView();
                QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &enter);
                QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &drop);
            });
        });
    auto* poll = new QTimer(app);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, app, [poll, dropped] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!*dropped || !box || !box->isVisible())
            return;
        poll->stop();
        std::printf("driver: question up: %s\n", qPrintable(box->text()));
        std::fflush(stdout);
        if (qEnvironmentVariable("CORVANE_DRIVER_ANSWER") == QLatin1String("ctrlq")) {
            std::printf("driver: pressing Ctrl+Q\n");
            std::fflush(stdout);
            QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
        }
    });
    poll->start();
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

// The restart question's Restart button, clicked once it shows; a question
// the run asks before it (its size or time) is answered with Start.
void confirmTheRestart() {
    auto* answer = new QTimer(qApp);
    answer->setInterval(50);
    QObject::connect(answer, &QTimer::timeout, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() != corvane::AppText::textRestart())
                continue;
            answer->stop();
            std::printf("driver: confirming the restart\n");
            std::fflush(stdout);
            b->click();
            return;
        }
        // A question the run asked first (its size or time): the user starts it.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() != corvane::AppText::textStart())
                continue;
            std::printf("driver: starting the large run\n");
            std::fflush(stdout);
            b->click();
            return;
        }
    });
    answer->start();
}

// Ctrl+, and the other of German and English picked with clicks in the
// language list of the preferences' general pane.
void switchTheLanguage(corvane::MainWin* win) {
    std::printf("driver: switching the language\n");
    std::fflush(stdout);
    auto* find = new QTimer(qApp);
    find->setInterval(50);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(find, &QTimer::timeout, [find, win, ticks] {
        corvane::PrefGeneralView* pane = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* p = top->findChild<corvane::PrefGeneralView*>(); p && p->isVisible())
                pane = p;
        if (!pane) {
            // Pressed again while no question is up (one would have taken the key).
            if ((*ticks)++ % 20 == 0 && !QApplication::activeModalWidget()) {
                win->activateWindow();
                QTest::keyClick(win, Qt::Key_Comma, Qt::ControlModifier);
            }
            return;
        }
        find->stop();
        using corvane::MLang;
        const bool german = corvane::AppSettings::appCustomLanguage().get() == corvane::mlang::rawValue(MLang::german);
        const MLang next = german ? MLang::english : MLang::german;
        QComboBox* picker = pane->languagePicker();
        picker->showPopup();
        QAbstractItemView* list = picker->view();
        if (!QTest::qWaitFor([&] { return list->isVisible(); }, 5000))
            std::fprintf(stderr, "driver: the language list did not show\n");
        const QModelIndex item = list->model()->index(int(corvane::mlang::allCases().indexOf(next)), 0);
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    });
    find->start();
}

// Whether the instance this one relaunched holds a pidfd on this process: it
// started (its environment carries this one's id as the relaunch's mark) and
// waits for this one to end before it claims the data folder.
bool relaunchedInstanceWaitsForThisOne() {
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray mark = "TESSEL_RELAUNCHED_FROM=" + pid;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (entry.toLongLong() <= 0 || !environ.open(QIODevice::ReadOnly) ||
            !environ.readAll().split('\0').contains(mark))
            continue;
        // Of the descriptors, only a pidfd tells a process id.
        const QDir fds(QStringLiteral("/proc/%1/fdinfo").arg(entry));
        for (const QString& fd : fds.entryList(QDir::Files)) {
            QFile info(fds.filePath(fd));
            if (info.open(QIODevice::ReadOnly) && info.readAll().split('\n').contains("Pid:\t" + pid))
                return true;
        }
    }
    return false;
}

void restartWhenDue(corvane::CorvaneApplication* app, int left) {
    QFile log(qEnvironmentVariable("CORVANE_DRIVER_RESTART_LOG"));
    if (log.open(QIODevice::Append))
        log.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    log.close();
    std::printf("driver: up as %lld, %d restarts to go\n", QCoreApplication::applicationPid(), left);
    std::fflush(stdout);
    confirmTheRestart();
    if (left <= 0)
        return;
    qputenv("CORVANE_DRIVER_RESTARTS", QByteArray::number(left - 1));
    // An instance that ends slowly, as one does while its run lets go of its
    // threads and memory: it goes only once the next start waits for it.
    tessel::MacOSKit::setRelaunchHooks({{}, [](int status) {
                                            const QDeadlineTimer deadline(30000);
                                            while (!relaunchedInstanceWaitsForThisOne() && !deadline.hasExpired())
                                                QThread::msleep(20);
                                            std::printf("driver: %s\n", deadline.hasExpired()
                                                                            ? "no start waited for this one"
                                                                            : "the next start waits for this one");
                                            std::fflush(stdout);
                                            tessel::exitProcess(status);
                                        }});
    auto due = std::make_shared<bool>(false);
    const auto restart = [app, due] {
        if (*due)
            return;
        *due = true;
        QTimer::singleShot(0, app, [app] { switchTheLanguage(app->delegate()->window()); });
    };
    if (left % 2 == 1) {
        corvane::GlobalViewModel& model = corvane::GlobalViewModel::shared();
        QObject::connect(&model, &corvane::GlobalViewModel::currentProjectCompletePercentChanged, app,
                         [restart, &model] {
                             const auto percent = model.currentProjectCompletePercent();
                             if (percent && *percent != corvane::percentString(0, 1, 1))
                                 restart();
                         });
        return;
    }
    auto* shown = new QTimer(app);
    shown->setInterval(100);
    QObject::connect(shown, &QTimer::timeout, [shown, app, restart] {
        corvane::MainWin* win = app->delegate()->window();
        // Once the clip of the command line is a project: a restart while it is
        // probed would lose it (a relaunch does not add its files again).
        if (!win || !win->isVisible() || corvane::ProjectDBHelper::allProjects().empty())
            return;
        shown->stop();
        restart();
    });
    shown->start();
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
            // As a user waits for the rows to be ready (their models installed at the first start).
            if (!win || !corvane::GlobalViewModel::exists())
                return;
            const std::vector<corvane::VProject> runnable = corvane::ProjectDBHelper::runnableProjects();
            const bool ready = !runnable.empty() && std::all_of(runnable.begin(), runnable.end(), [](const auto& p) {
                return p.aiModel && corvane::MDBHelper::isCompiled(p.aiModel->modelKey);
            });
            if (!ready)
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
            if (const QString later = qEnvironmentVariable("CORVANE_DRIVER_DROP_LATER"); !later.isEmpty())
                dropDuringTheRun(&app, later);
        });
        press->start();
        if (const QString marker = qEnvironmentVariable("CORVANE_DRIVER_QUIT_WHEN"); !marker.isEmpty())
            quitFromUnderAlerts(&app, marker);
        if (qEnvironmentVariableIsSet("CORVANE_DRIVER_RESTARTS"))
            restartWhenDue(&app, qEnvironmentVariableIntValue("CORVANE_DRIVER_RESTARTS"));
    }
    const int status = app.run();
    tessel::exitProcess(status);
}
