// The main window's keys and layout, the tray item and the window kit.
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTimer>
#include <QMimeData>
#include <QScopeGuard>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <map>

#include "TesselKit/foundation/ChildProcesses.h"

#include "AppTestSupport.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "app/AppDelegate.h"
#include "app/ContentView.h"
#include "app/GlobalViewModel.h"
#include "app/MIcons.h"
#include "app/MWinKit.h"
#include "app/MainWin.h"
#include "app/SingleInstance.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Each test starts with a launched application, an empty project store, nothing selected and the
// main window asked to activate. The window and the view model are shared by the whole process,
// and there is no TearDown, so whatever a test changes beyond projects and selection (settings, an
// alert left up, the running flag) it has to put back itself.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        ensureLaunched();
        // The store is emptied before the model reads it again, and the selection is dropped last.
        // Reloading first would leave the previous test's projects in the model's list.
        clearProjects();
        model().reloadProjects();
        model().resetSelection();
        win()->activateWindow();
    }
    static GlobalViewModel& model() { return GlobalViewModel::shared(); }
    static MainWin* win() { return launchedDelegate()->window(); }
    // Hands the key straight to the window's handler, past the event delivery and the
    // application's key monitor. The call is synchronous, so a test may check the project's state
    // on the next line.
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        win()->handleKeyDown(e);
    }
};

}  // namespace

// The same key is pressed twice on the same selected project and only the focus differs, so the
// change from created to stop in the second half shows that the first press was ignored because of
// the text field.
TEST_F(Shell, KeysActOnProjectsOnlyWhenNoTextInputHasFocus) {
    const VProject p = addProject(ProjectState::created);
    model().reloadProjects();
    model().setProjectSelections({p.id()});

    // The field is a child of the content view, so it takes the focus inside the main window, and
    // the view still frees it if the wait below fails and the test returns early.
    auto* field = new QLineEdit(win()->contentView());
    field->show();
    field->setFocus();
    // Focus arrives only once the window is active, which happens through events. Pressing the key
    // before that would test the wrong focus.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    press(Qt::Key_Space);
    EXPECT_EQ(stateOf(p), ProjectState::created);
    delete field;

    win()->contentView()->listView()->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(stateOf(p), ProjectState::stop);
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model().projectSelections().size(), 1);
}

// Keys that reach the window's widgets go through the application's key monitor.
TEST_F(Shell, SpaceInAnOpenMenuLeavesTheProjectAlone) {
    const VProject p = addProject(ProjectState::created);
    model().reloadProjects();
    model().setProjectSelections({p.id()});
    // The list serves both halves: it holds the focus under the menu, is the menu's parent, and
    // later receives the key that must work.
    QWidget* list = win()->contentView()->listView();
    list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == win(); }));

    // popup() returns at once, where exec() would block the test until the menu closes. The action
    // is connected to nothing, so a change of the project's state could only come from the
    // window's own key handling.
    auto* menu = new QMenu(list);
    menu->addAction(QStringLiteral("Stop"));
    menu->popup(list->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == menu; }));
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_EQ(stateOf(p), ProjectState::created);
    menu->close();
    delete menu;
    // Both conditions are needed before the second press: a popup still up would take the key's
    // meaning away again, and the main window has to be active once more for its keys to count.
    ASSERT_TRUE(waitUntil([&] { return !QApplication::activePopupWidget() && QApplication::activeWindow() == win(); },
                          std::chrono::seconds(5)));

    // With the menu gone the same key acts on the project.
    QTest::keyClick(list, Qt::Key_Space);
    // This is the control for the check made with the menu open: the key, the list and the
    // selection work, so it was the menu that kept the project as it was.
    EXPECT_EQ(stateOf(p), ProjectState::stop);
}

// The recorded alert is answered with its second button, which must leave the project in its stop
// state. Alerts and project are made anew for each key, so the count of one holds for each key
// alone.
TEST_F(Shell, DeleteKeyAsksBeforeDeleting) {
    // Delete is also the Edit menu's key: the projects still get one question.
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        // Both keys run through the same checks, and this puts the key's name into any failure
        // message.
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        RecordingAlerts alerts;
        alerts.answers = {tessel::ModalResponse::secondButton};
        const VProject p = addProject(ProjectState::stop);
        model().reloadProjects();
        model().setProjectSelections({p.id()});
        QWidget* list = win()->contentView()->listView();
        list->setFocus();
        // A key sent while the window is inactive or the list has no focus might not reach the
        // handling under test, so the test stops here when either is missing.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == win() && list->hasFocus(); }));
        QTest::keyClick(list, key);
        ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
        EXPECT_EQ(alerts.shown.front().messageText, AppText::textAreYouSure());
        EXPECT_EQ(stateOf(p), ProjectState::stop);
        QCoreApplication::processEvents();  // whatever else the key queued
        EXPECT_EQ(alerts.shown.size(), 1u);
    }
}

// The real confirmation, answered with the keyboard and the mouse: Return keeps
// the project; Delete sends its finished video to the trash, never to unlink.
TEST_F(Shell, DeletingAFinishedProjectNamesItsVideoAndTrashesIt) {
    // No alerts are recorded in this test, so a real QMessageBox comes up. The working folder is
    // built by hand as the cache folder plus the project's pid, with the finished video and one
    // more file in it, to tell what is trashed from what is just removed.
    QTemporaryDir cache;
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache.path()));
    VProject p = addProject(ProjectState::finish, QStringLiteral("holiday"));
    const QString folder = cache.path() + QLatin1Char('/') + p.pid;
    QDir().mkpath(folder);
    const QString video = folder + QStringLiteral("/holiday.mp4");
    // The finished video is a copy of the project's source, which gives it a known size to compare
    // with the file in the trash at the end.
    QFile::copy(QUrl(p.video_url).toLocalFile(), video);
    // The temporary QFile creates an empty file and closes it at the end of the statement, so the
    // folder holds something besides the video.
    QFile(folder + QStringLiteral("/0001.jpg")).open(QIODevice::WriteOnly);
    {
        // The braces end the transaction before the model reloads, so that the reload can see the
        // out_file written here.
        WriteTransaction txn(MDBHelper::shared().database());
        p.out_file = video;
        txn.update(p);
    }
    model().reloadProjects();
    model().setProjectSelections({p.id()});

    // Answers the box once it is up; it runs modally inside the key's handling.
    auto answer = [](std::function<void(QMessageBox*)> act, QString* seen) {
        // The timer lives on the heap because this lambda returns before any box is up. Its
        // handler holds copies of the timer pointer, the action and the pointer to the text, and
        // the timer deletes itself after it has answered one box.
        auto* timer = new QTimer();
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, [timer, act, seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before acting on the box: the key or click can run further events, and
            // another timeout would then answer a second time. deleteLater lets the handler finish
            // before the timer goes.
            timer->stop();
            timer->deleteLater();
            *seen = box->informativeText();
            // The text is taken before this call, since acting on the box closes it.
            act(box);
        });
        timer->start();
    };
    QString seen;
    win()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win()));
    // The answer has to be armed before the key is sent. The box runs its own event loop inside
    // the key's handling, so keyClick may not return until the timer has answered it.
    answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, &seen);
    QTest::keyClick(win()->windowHandle(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.contains(QStringLiteral("holiday.mp4"))) << seen.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(stateOf(p), ProjectState::finish) << "Return answers Cancel";
    EXPECT_TRUE(QFileInfo::exists(video));

    // Without the clearing, the wait after the second key would pass at once on the text left by
    // the first box.
    seen.clear();
    answer(
        [](QMessageBox* box) {
            // The button is found by its label, not its position or role, so the order in which
            // the platform lays out the buttons doesn't matter.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == AppText::textDelete())
                    QTest::mouseClick(b, Qt::LeftButton);
        },
        &seen);
    model().setProjectSelections({p.id()});
    win()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win()));
    QTest::keyClick(win()->windowHandle(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    // Deleting goes on after the box has closed, so the state is waited for. A deleted project
    // keeps its record with the state deleted, which is why stateOf can still be asked about it.
    ASSERT_TRUE(waitUntil([&] { return stateOf(p) == ProjectState::deleted; }));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the working files go as before";
    // This is the home trash of the desktop standard, below XDG_DATA_HOME. The video keeps its
    // name there, and the equal size shows that it arrived whole, although the folder it came from
    // is gone.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/holiday.mp4");
    EXPECT_TRUE(QFileInfo(trash).isFile()) << trash.toStdString();
    EXPECT_EQ(QFileInfo(trash).size(), QFileInfo(QUrl(p.video_url).toLocalFile()).size());
    // The setting outlives the test while the temporary folder does not, so it goes back to unset,
    // or later tests would work in a folder that no longer exists.
    AppSettings::cacheFolder().set(std::nullopt);
}

// Delete on a selection that holds the running project: the question says it
// stays as it is and that Stop comes first, the others go; the names are
// listed as the language lists things, past a few with the count of the rest.
// The running project alone is only told that, and runs on.
TEST_F(Shell, DeletingASelectionWithTheRunningProjectSaysStopComesFirst) {
    // Six names are twice as many as the question spells out, so both the listing and the count of
    // the rest are exercised.
    const QStringList names{QStringLiteral("Demo-Movie-600x600"),   QStringLiteral("Demo-Anime-854x480"),
                            QStringLiteral("Demo-Sketch-1280x720"), QStringLiteral("Demo-Colorizer-426x240"),
                            QStringLiteral("Demo-RemoveBg"),        QStringLiteral("Demo-LowLight")};
    std::vector<VProject> others;
    QSet<qint64> all;
    // Listed newest first.
    for (const QString& n : names) {
        others.push_back(addProject(ProjectState::finish, n));
        all.insert(others.back().id());
    }
    // Added last, the running project is the newest of the seven selected, yet it must not appear
    // among the names to be deleted, only in the note.
    const VProject running = addProject(ProjectState::running, QStringLiteral("VID_20261220_143512"));
    all.insert(running.id());
    model().reloadProjects();
    model().setProjectSelections(all);

    QString seen;
    // Polls for the modal box as in the test above: the timer is started before the key, takes the
    // text first, and then clicks Delete from within the box's own event loop.
    auto* timer = new QTimer();
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        seen = box->informativeText();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == AppText::textDelete())
                QTest::mouseClick(b, Qt::LeftButton);
    });
    timer->start();
    win()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win()));
    QTest::keyClick(win()->windowHandle(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    // Of the six projects to delete, the three newest are named, indexes 5, 4 and 3, and 6 - 3 = 3
    // are counted as more. createSeparatedList joins the four parts with the separators of the
    // current language, so the test holds in any locale.
    const QString listed = QLocale().createSeparatedList(
        {names[5], names[4], names[3], AppText::get(QStringLiteral("textCountMore")).arg(3)});
    // The text is searched, not compared as a whole, because the question and the note about the
    // running project stand in the same box.
    EXPECT_TRUE(seen.contains(AppText::textDeleteNamedProjects().arg(listed))) << seen.toStdString();
    const QString note =
        AppText::get(QStringLiteral("textRunningProjectLeftAsIs")).arg(QStringLiteral("VID_20261220_143512"));
    EXPECT_TRUE(seen.contains(note)) << seen.toStdString();
    for (const VProject& p : others)
        EXPECT_TRUE(waitUntil([&] { return stateOf(p) == ProjectState::deleted; })) << p.displayName().toStdString();
    // Checked only after the other six have reached deleted, so the deletion has had its chance to
    // touch the running project.
    EXPECT_EQ(stateOf(running), ProjectState::running);

    // The running project alone: no question, the note, and the run goes on.
    model().setProjectSelections({running.id()});
    win()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win()));
    QTest::keyClick(win()->windowHandle(), Qt::Key_Delete);
    // With nothing to delete the message comes through the model's own alert, not the modal
    // question, so the flag and text of the model are checked first and the box on screen after
    // them.
    ASSERT_TRUE(waitUntil([&] { return model().isAlertShow(); }));
    EXPECT_EQ(model().alertMsg(), note);
    EXPECT_EQ(stateOf(running), ProjectState::running);
    QMessageBox* sheet = nullptr;
    // The box is looked for among the visible top-level widgets, which finds it whether or not it
    // is modal to the application, and it is waited for since it can appear later than the model's
    // flag.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                sheet = box;
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->text(), note);
    // Dismissing the box must also lower the model's flag. That leaves no alert standing in the
    // way of the tests that follow.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !model().isAlertShow(); }));
}

// Three files chosen together in the open panel (names typed into its field,
// as a user selects several): each becomes a project, as a drop of them does,
// and the one that isn't a video is named in one alert with the reason.
TEST_F(Shell, EveryFileChosenInTheOpenPanelIsAdded) {
    RecordingAlerts alerts;
    const QString folder = testHome() + QStringLiteral("/picked");
    QDir().mkpath(folder);
    for (const char* name : {"first.mp4", "second.mp4"})
        makeVideo(folder + QLatin1Char('/') + QLatin1String(name), {.width = 64, .height = 48, .seconds = 0.5});
    // Named like a video but holding plain text, the file is listed and accepted by the panel just
    // as the other two are, so only a look at its contents can refuse it.
    QFile text(folder + QStringLiteral("/notes.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    // The names are typed once the panel lists the folder, which comes from a
    // thread of its own, and Open is clicked once the panel takes them. Past
    // the deadline whatever window is modal is closed, so the test fails
    // saying which instead of waiting in it.
    bool typed = false;
    // The two flags make the timer's handler a small sequence: each tick takes at most one step,
    // from changing the folder to typing the names, closing the completions and clicking Open, and
    // a step not yet possible is tried again on the next tick.
    bool clicked = false;
    QStringList cancelled;  // the windows closed past the deadline
    const QDeadlineTimer deadline(scaled(60000));
    // A local timer with captures by reference is enough here, because the action that opens the
    // panel returns only when the panel has closed, and all these variables outlive it.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (deadline.hasExpired()) {
            // One window is closed per tick, so a message box lying over the panel goes first and
            // the panel with the next tick.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                cancelled << QString::fromLatin1(modal->metaObject()->className()) + u' ' + modal->windowTitle();
                modal->close();
            }
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The object names belong to Qt's own file dialog. A native panel has no such children,
        // and the handler would then do nothing until the deadline.
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!name || !list || !open)
            return;
        if (dialog->directory().absolutePath() != QDir(folder).absolutePath()) {
            // After the change of folder the handler returns, so the listing can fill in before
            // the next tick. The three rows counted below are first.mp4, second.mp4 and notes.mp4.
            dialog->setDirectory(folder);
        } else if (!typed && list->model()->rowCount(list->rootIndex()) == 3) {
            // Names typed before the panel lists its folder are not taken.
            name->setFocus();
            name->clear();
            // Several names in the field are each put in quotation marks with a blank between
            // them, which is how Qt's dialog tells them apart.
            QTest::keyClicks(name, QStringLiteral("\"first.mp4\" \"second.mp4\" \"notes.mp4\""));
            typed = true;
        } else if (QWidget* popup = name->completer() ? name->completer()->popup() : nullptr;
                   popup && popup->isVisible()) {
            // The completions over the panel would take the click, as they do a user's.
            QTest::keyClick(popup, Qt::Key_Escape);
        } else if (typed && !clicked && open->isEnabled()) {
            // Set before the click, because the click may run events and let the timer fire again,
            // which would click Open a second time.
            clicked = true;
            QTest::mouseClick(open, Qt::LeftButton);
        }
    });
    answer.start();
    // Blocks in the panel's event loop until the panel closes, so the timer has to be running
    // already.
    win()->toolbarAction(QStringLiteral("addProjectMedia"))->trigger();
    answer.stop();
    // The three checks follow the order of the steps, so the first to fail names the step at which
    // the panel got stuck.
    ASSERT_TRUE(typed) << "the open panel did not list the folder's three files";
    ASSERT_TRUE(clicked) << "the open panel's Open stayed disabled for the three typed names";
    ASSERT_TRUE(cancelled.isEmpty()) << "left open past the deadline: " << cancelled.join(", ").toStdString();
    // Two and not three, since notes.mp4 is refused. Projects are added after the panel has
    // closed, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return model().projects().size() == 2; }));
    QStringList added;
    for (const VProject& p : model().projects())
        added << p.displayName();
    // Sorted because the order in which the files become projects is not part of what is tested.
    added.sort();
    EXPECT_EQ(added, (QStringList{QStringLiteral("first.mp4"), QStringLiteral("second.mp4")}));
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(alerts.shown.front().messageText.contains(QStringLiteral("notes.mp4")))
        << alerts.shown.front().messageText.toStdString();
}

// Goes through the side pane's states in turn: one selected project gives its detail, two give the
// batch pane and none gives no pane. The changes are checked without waiting, so the view has to
// follow the model at once.
TEST_F(Shell, ContentShowsEmptyStateListAndTheRightSidePane) {
    ContentView* content = win()->contentView();
    EXPECT_TRUE(content->showsEmptyState());
    const VProject a = addProject(ProjectState::created);
    const VProject b = addProject(ProjectState::created);
    model().reloadProjects();
    EXPECT_FALSE(content->showsEmptyState());
    model().selectProject(model().project(a.id()));
    EXPECT_EQ(content->sidePane(), ContentView::SidePane::detail);
    // The object name carries the project's pid, which proves that the pane shows this project and
    // not merely some detail.
    EXPECT_EQ(content->sideContent()->objectName(), QStringLiteral("detail_") + a.pid);
    model().setProjectSelections({a.id(), b.id()});
    EXPECT_EQ(content->sidePane(), ContentView::SidePane::batch);
    model().setProjectSelections({});
    // The set of selections and the single selected project are cleared separately, and only with
    // both empty is the pane required to go and its minimum width to be 0.
    model().selectProject(std::nullopt);
    EXPECT_EQ(content->sidePane(), ContentView::SidePane::none);
    EXPECT_EQ(model().sideMinWidth(), 0);
}

// Only videos become projects when dropped: an image, an animated GIF and a
// text file are named in an alert that says what they are, a folder and plain
// text are left alone; a real video beside them is the control that the drop
// is read at all.
TEST_F(Shell, ADropAddsItsVideosAndNamesTheFilesItRefuses) {
    RecordingAlerts alerts;
    const QString media = testHome() + QStringLiteral("/drops");
    // A folder with a video's name: judged by its extension alone it would pass, so it checks that
    // what lies on disk decides.
    QDir().mkpath(media + QStringLiteral("/folder.mp4"));
    QFile text(media + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    const QString gif = media + QStringLiteral("/waving.gif");
    // A real animation, 10 frames a second for 0.6 s, which is 6 frames. A file with moving
    // pictures must still be refused for being a GIF.
    ASSERT_TRUE(writeFromLavfi(gif, QStringLiteral("testsrc2=size=64x48:rate=10:duration=0.6"), {"-loop", "0"}));
    const QString video = media + QStringLiteral("/clip.mp4");
    VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    makeVideo(video, spec);
    enum class Outcome { project, namedRefusal, nothing };
    // The cases share one record of alerts. Each refusal clears it after its checks and the folder
    // must add none, so the video at the end can require it to be empty.
    const struct {
        QString path;
        Outcome outcome;
        QString type = {};  // a refused file's kind, as the refusal names it
    } drops[] = {
        {demoMediaFolder() + QStringLiteral("/maskBG.webp"), Outcome::namedRefusal, QStringLiteral("WebP image")},
        {gif, Outcome::namedRefusal, QStringLiteral("GIF image")},
        {media + QStringLiteral("/notes.txt"), Outcome::namedRefusal, QStringLiteral("plain text document")},
        {media + QStringLiteral("/folder.mp4"), Outcome::nothing},
        {video, Outcome::project},
    };
    for (const auto& d : drops) {
        clearProjects();
        model().reloadProjects();
        QMimeData data;
        // The text travels beside the file's address in every drop. Were it read as an item of its
        // own, the cases that allow no alert or exactly one project would show it.
        data.setText(QStringLiteral("not a file"));
        data.setUrls({QUrl::fromLocalFile(d.path)});
        // As a drag arrives: entered and accepted first, then dropped.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the acceptance can be read from the event on the next
        // line. Without it a real drag would never get as far as a drop.
        QCoreApplication::sendEvent(win()->contentView(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win()->contentView(), &drop);
        const QString name = QFileInfo(d.path).fileName();
        switch (d.outcome) {
            case Outcome::project:
                EXPECT_TRUE(waitUntil([&] { return model().projects().size() == 1; })) << d.path.toStdString();
                EXPECT_TRUE(alerts.shown.empty()) << d.path.toStdString();
                break;
            case Outcome::namedRefusal:
                ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); })) << d.path.toStdString();
                EXPECT_EQ(alerts.shown.back().messageText,
                          AppText::get(QStringLiteral("textNotAVideoCorvaneConverts")).arg(name, d.type));
                EXPECT_TRUE(model().projects().empty()) << d.path.toStdString();
                alerts.shown.clear();
                break;
            case Outcome::nothing:
                // The drop's items load after it returns: let that pass, then nothing may have come.
                QCoreApplication::processEvents();
                // An absence can't be waited for by a condition, so the work is drained in order:
                // queued events start it, the thread pool finishes it, and the events it posted
                // back are delivered. Only then does an empty list mean that nothing came.
                ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
                QCoreApplication::sendPostedEvents();
                EXPECT_TRUE(model().projects().empty()) << d.path.toStdString();
                EXPECT_TRUE(alerts.shown.empty()) << d.path.toStdString();
                break;
        }
    }
}

TEST_F(Shell, ToolbarHasTheItemsAndTheStartButtonFollowsTheRun) {
    const QStringList ids{QStringLiteral("startStop"), QStringLiteral("frameViewer"), QStringLiteral("addProjectMedia"),
                          QStringLiteral("modelWin"),  QStringLiteral("quickCut"),    QStringLiteral("cacheFolder"),
                          QStringLiteral("confItem")};
    for (const QString& id : ids)
        EXPECT_NE(win()->toolbarAction(id), nullptr) << id.toStdString();
    QAction* start = win()->toolbarAction(QStringLiteral("startStop"));
    // Only the flag is set and no queue is made: the button's text and the held activity depend on
    // the flag alone, and both change before the call returns.
    model().setGlobalRunning(true);
    EXPECT_EQ(start->text(), AppText::textStop());
    EXPECT_TRUE(win()->holdsActivity());
    model().setGlobalRunning(false);
    EXPECT_EQ(start->text(), AppText::textStart());
    EXPECT_FALSE(win()->holdsActivity());
}

// The viewer's flag follows the request, not the window: the first call raises it although there
// is nothing to show and no window is made, and the second call lowers it again.
TEST_F(Shell, FrameViewerWithoutSelectionAlertsAndKeepsNoWindow) {
    RecordingAlerts alerts;
    model().resetSelection();
    win()->frameViewer();
    EXPECT_TRUE(model().isActiveFrameResultViewer());
    EXPECT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(MWinKit::frameResultWin(), nullptr);
    win()->frameViewer();
    EXPECT_FALSE(model().isActiveFrameResultViewer());
}

TEST_F(Shell, PreferencesAreMadeOnceAndTabsReachTheSwitcher) {
    std::vector<std::pair<QString, std::optional<QString>>> switched;
    int made = 0;
    MWinKit::setPrefWinFactory(
        [&] {
            ++made;
            return new QWidget(nullptr, Qt::Window);
        },
        [&](QWidget*, const QString& tab, const std::optional<QString>& key) { switched.emplace_back(tab, key); });
    // Opened without a tab first, which makes the window but must not call the switcher. The first
    // recorded switch is therefore the one from the second call, and the window has still been
    // made only once.
    MWinKit::showPreferences();
    MWinKit::showPreferences(QStringLiteral("prefModels"), QStringLiteral("Resr"));
    ASSERT_TRUE(waitUntil([&] { return !switched.empty(); }));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(switched.front().first, QStringLiteral("prefModels"));
    EXPECT_EQ(switched.front().second, QStringLiteral("Resr"));
    // The kit keeps the window for later calls, so it is hidden here and not deleted.
    MWinKit::prefWin()->hide();
}

TEST(StatusItem, TitleShowsThePercentAndTheFinishedCount) {
    struct Case {
        std::optional<QString> percent;
        int count;
        const char* title;
    };
    // Without a percent the title is empty even with 3 finished, and a count of 0 adds nothing to
    // the percent. The third title holds a character outside ASCII, which is why the expected text
    // is read as UTF-8.
    const Case cases[] = {{std::nullopt, 3, ""},
                          {QStringLiteral("40.0%"), 0, "40.0%"},
                          {QStringLiteral("40.0%"), 2, "40.0% · 2 finished"}};
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::statusTitle(c.percent, c.count), QString::fromUtf8(c.title));
}

TEST(StatusItem, FollowsTheSettingAndKeepsItsTitleWhileHidden) {
    ensureLaunched();
    AppDelegate* d = launchedDelegate();
    GlobalViewModel& m = GlobalViewModel::shared();
    AppSettings::showStatusbarIcon().set(false);
    EXPECT_FALSE(d->statusBarItem()->isVisible());
    m.setCurrentProjectCompletePercent(QStringLiteral("10.0%"));
    // As long as the icon is hidden, the new percent must not reach the title, which may be empty
    // or hold an earlier text. The first percent set after the icon is shown again does reach it.
    EXPECT_TRUE(d->statusTitle().isEmpty() || d->statusTitle() != QStringLiteral("10.0%"));
    AppSettings::showStatusbarIcon().set(true);
    m.setCurrentProjectCompletePercent(QStringLiteral("12.0%"));
    EXPECT_EQ(d->statusTitle(), QStringLiteral("12.0%"));
    // The percent belongs to the shared model and would otherwise still stand in the title for
    // later tests.
    m.setCurrentProjectCompletePercent(std::nullopt);
}

TEST(Symbols, EveryToolbarSymbolHasAnIcon) {
    for (const char* s : {"play.fill", "stop.fill", "photo.on.rectangle.angled", "plus.rectangle", "brain.head.profile",
                          "film", "folder", "gear", "info.circle", "sparkles.rectangle.stack", "figure.run", "eraser"})
        EXPECT_FALSE(MIcons::icon(QString::fromLatin1(s)).isNull()) << s;
    EXPECT_TRUE(MIcons::icon(QStringLiteral("no.such.symbol")).isNull());
}

// The views tint Adwaita's symbolic files; a wrong folder or name in the table
// would leave a plain dot where the icon belongs.
TEST(Symbols, TheViewsSymbolsFindTheirSymbolicFiles) {
    // The files come from the installed icon theme and not from the program, so without the theme
    // the test is skipped instead of failing.
    if (!QFileInfo(QStringLiteral("/usr/share/icons/Adwaita/16x16")).isDir())
        GTEST_SKIP() << "no Adwaita icon theme installed";
    for (const char* s : {"play.circle",
                          "figure.run",
                          "arrowtriangle.right",
                          "moon.zzz",
                          "xmark.octagon.fill",
                          "checkmark.circle.fill",
                          "film",
                          "folder",
                          "goforward.plus",
                          "shippingbox",
                          "doc.plaintext.fill",
                          "arrow.uturn.backward.circle",
                          "doc.on.doc",
                          "trash",
                          "sunrise",
                          "sunrise.fill",
                          "arrow.up.to.line",
                          "info.circle",
                          "contextualmenu.and.cursorarrow",
                          "eraser"}) {
        // One side below and one above the 16 pixels of the theme folder looked up above, so the
        // image has to come out when scaled either way.
        for (int side : {12, 32})
            EXPECT_FALSE(MIcons::symbolicImage(QString::fromLatin1(s), side).isNull()) << s << " at " << side;
    }
    // This symbol does have an icon, as the test before this one shows, but no symbolic file. The
    // empty name tells the caller so.
    EXPECT_TRUE(MIcons::symbolicName(QStringLiteral("sparkles.rectangle.stack")).isEmpty());
    EXPECT_TRUE(MIcons::symbolicImage(QStringLiteral("no.such.symbol"), 16).isNull());
}

namespace {

// The processes below `root` that still run (a zombie has ended), as "pid name".
QStringList runningDescendants(qint64 root) {
    // /proc tells each process its parent but not its children, so one pass turns the relation
    // round, and the walk from root below needs no further reading. The root itself is not part of
    // the result.
    std::multimap<qint64, std::pair<qint64, QString>> children;  // parent -> (pid, name)
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Passes over directories that are no process and have no such file, and processes that
        // ended after the listing was taken.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        // The first opening and the last closing bracket enclose the name, whatever it holds. In
        // "42 (my (x) job) S 7" they are at 3 and 14: the name is the 10 characters from 4, and
        // the text from 16 splits into the state "S" and the parent "7".
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < open || fields.size() < 2 || fields[0] == "Z" || fields[0] == "X")
            continue;
        children.emplace(fields[1].toLongLong(),
                         std::pair{entry.toLongLong(), QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    QStringList found;
    // A stack of processes whose children are still to be listed. Each process found is pushed in
    // turn, so grandchildren are reached too, and the walk ends because a process has just one
    // parent.
    std::vector<qint64> parents{root};
    while (!parents.empty()) {
        const qint64 parent = parents.back();
        parents.pop_back();
        for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
            found << QStringLiteral("%1 %2").arg(it->second.first).arg(it->second.second);
            parents.push_back(it->second.first);
        }
    }
    return found;
}

}  // namespace

TEST(Quit, ChildProcessesEndWithTheApplication) {
    // Long ffmpeg jobs: one the application owns, and one its owner never saw.
    // However far each got (its signal handler installed or not), the quit
    // ends both, promptly, and leaves no process of the program behind (the
    // start-up's own jobs among them).
    const QStringList longJob{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                              QStringLiteral("quiet"),    QStringLiteral("-re"),
                              QStringLiteral("-f"),       QStringLiteral("lavfi"),
                              QStringLiteral("-i"),       QStringLiteral("testsrc2=duration=60"),
                              QStringLiteral("-f"),       QStringLiteral("null"),
                              QStringLiteral("-")};
    // Made through the shared owner, which thereby knows it, while the pointer stays with the
    // test. The guard deletes it on every way out, a failed ASSERT included.
    QProcess* owned = tessel::ChildProcesses::shared().create();
    const auto dispose = qScopeGuard([owned] { delete owned; });
    owned->start(QStringLiteral(CORVANE_FFMPEG), longJob);
    // A plain QProcess that the owner is never told of, so endAll has to find it by other means
    // than its own list.
    QProcess unowned;
    unowned.start(QStringLiteral(CORVANE_FFMPEG), longJob);
    // Both must have started before the quit, or there would be nothing to end and nothing to
    // count. Read in real time, the source lasts 60 s, so neither job can finish by itself within
    // the 5 s allowed below.
    ASSERT_TRUE(owned->waitForStarted());
    ASSERT_TRUE(unowned.waitForStarted());

    // At least two and not exactly two, because jobs from the application's start-up may still run
    // and be counted as well.
    EXPECT_GE(tessel::ChildProcesses::shared().endAll(), 2);
    EXPECT_TRUE(waitUntil([] { return runningDescendants(QCoreApplication::applicationPid()).isEmpty(); },
                          std::chrono::seconds(5)))
        << runningDescendants(QCoreApplication::applicationPid()).join(QLatin1Char('\n')).toStdString();
    // Being gone from the process table is not enough: each QProcess learns of the end through the
    // event loop, so its state can change a little later.
    EXPECT_TRUE(
        waitUntil([&] { return owned->state() == QProcess::NotRunning && unowned.state() == QProcess::NotRunning; },
                  std::chrono::seconds(5)));
}

TEST(MainMenu, CloseActsOnTheKeyWindowAndTheThemeSwitchToggles) {
    ensureLaunched();
    QMenuBar* bar = launchedDelegate()->mainMenu();
    ASSERT_NE(bar, nullptr);
    // Close (like Quit) acts on whichever window is key, not only the main one.
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    // An alert left up by an earlier test would block every menu key, as it should.
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
        QApplication::activeModalWidget()->hide();
    // A second top-level window without a parent. Closing it only hides it, so it can live on the
    // stack and still be asked whether it is visible.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.show();
    // Makes the window active without relying on a window manager, so that the shortcut has a
    // definite target.
    QApplication::setActiveWindow(&other);
    ASSERT_EQ(QApplication::activeWindow(), &other);
    QTest::keyClick(&other, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(launchedDelegate()->window()->isVisible());
    // The window that was active is now hidden, so the main window is made active again for
    // whatever runs next.
    QApplication::setActiveWindow(launchedDelegate()->window());

    // The setting may stand either way, so the test compares with the value found and toggles
    // twice, which also puts it back.
    const bool before = tessel::KitKeys::colorSchemeLight().get();
    launchedDelegate()->menuLightTheme();
    EXPECT_NE(tessel::KitKeys::colorSchemeLight().get(), before);
    launchedDelegate()->menuLightTheme();
    EXPECT_EQ(tessel::KitKeys::colorSchemeLight().get(), before);
}

// A later launch hands over both tokens; the owner's platform picks (the
// Wayland half, which no display of these tests runs, is checked here only).
TEST(SingleInstance, TheOwnerTakesTheActivationTokenOfItsOwnPlatform) {
    const SingleInstance::ActivationTokens both{"wl-token-17", "launcher-4711-box-corvane-2_TIME51300"};
    const SingleInstance::ActivationTokens waylandOnly{"wl-token-18", {}};
    // Two platform names lead to the same token, so the choice can't rest on the exact name
    // "wayland". A platform with no token of its own gets an empty one, never the other
    // platform's.
    EXPECT_EQ(both.forPlatform("wayland"), "wl-token-17");
    EXPECT_EQ(both.forPlatform("wayland-egl"), "wl-token-17");
    EXPECT_EQ(both.forPlatform("xcb"), "launcher-4711-box-corvane-2_TIME51300");
    EXPECT_EQ(both.forPlatform("offscreen"), QByteArray());
    EXPECT_EQ(waylandOnly.forPlatform("xcb"), QByteArray()) << "an X11 window can't use a Wayland token";
}

TEST(SingleInstance, ANameIsAFileWhenItExistsAndWhatIsNeitherIsReturned) {
    QTemporaryDir dir;
    // One name looks like an option and holds a blank, the other is ordinary. Both exist, and that
    // alone must make them files.
    for (const char* name : {"-rf clip.mp4", "plain.mp4"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Declared after the temporary folder, so it runs first: the process has left the folder by
    // the time that is removed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    QStringList unusable;
    // After "--" every argument is a file, existing or not (adding it says what is wrong).
    const QStringList files = SingleInstance::commandLineFiles(
        {"corvane", "-rf clip.mp4", "-q", "", "plain.mp4", "--", "-q", "--"}, &unusable);
    // The program's name is skipped. Before the first "--" the two existing names are taken, while
    // "-q" and the empty argument go to unusable. After it "-q" counts as a file, and so does the
    // second "--". Relative names come back as full paths, in the order given.
    EXPECT_EQ(files, (QStringList{dir.filePath("-rf clip.mp4"), dir.filePath("plain.mp4"), dir.filePath("-q"),
                                  dir.filePath("--")}));
    EXPECT_EQ(unusable, (QStringList{"-q", ""}));
}
