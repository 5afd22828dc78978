// The shell as a Linux desktop application: the menu layout and its keys, the
// edit commands on a focused field, the icon table, the alerts of an open that
// fails, the settings file and the files handed over by the desktop.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "app/AppDelegate.h"
#include "app/ContentView.h"
#include "app/CorvaneApplication.h"
#include "app/DesktopOpen.h"
#include "app/MIcons.h"
#include "app/MWinKit.h"
#include "app/MainWin.h"
#include "app/ProjectKit.h"
#include "store/AppSettings.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Works on the real main window and menu bar of the shared launch. Windows, settings and the
// clipboard therefore carry over from one test to the next, and a test puts back what a later one
// could trip over.
class Desktop : public ::testing::Test {
protected:
    // The window has to be active, not just shown: shortcuts and field focus depend on the active
    // window. A failed wait here is fatal, so the test body doesn't run against a window without
    // focus.
    void SetUp() override {
        ensureLaunched();
        win()->show();
        win()->activateWindow();
        ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == win(); }, std::chrono::seconds(5)));
    }
    static MainWin* win() { return launchedDelegate()->window(); }
    static QMenuBar* bar() { return launchedDelegate()->mainMenu(); }
    // Menus are found by object name, not by title, so the lookup doesn't depend on the language.
    // An unknown name gives null.
    static QMenu* menu(const char* name) { return bar()->findChild<QMenu*>(QLatin1String(name)); }
    // The item that shows the text (a text's own "&" is doubled in the menu).
    static QAction* item(QMenu* m, const QString& text) {
        // The raw text is compared first, then the text with "&&" turned back into "&": an item
        // stored as "Cut && Copy" is found as "Cut & Copy". A single "&" that marks a mnemonic is
        // left in and would not match.
        for (QAction* a : m->actions())
            if (a->text() == text || QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
                return a;
        return nullptr;
    }
    // Opens the menu from the bar and clicks the item, as the user does.
    static void clickItem(const char* menuName, const QString& text) {
        QMenu* m = menu(menuName);
        // A click at the title's place in the bar takes the same path as a user's, where calling
        // trigger() would skip the opening of the menu.
        QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->actionGeometry(m->menuAction()).center());
        ASSERT_TRUE(waitUntil([m] { return m->isVisible(); }, std::chrono::seconds(5)));
        QAction* a = item(m, text);
        ASSERT_NE(a, nullptr) << text.toStdString();
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
        // The menu is a popup that holds the input while it is open. Waiting until it is gone lets
        // the caller look at the focused field right afterwards.
        ASSERT_TRUE(waitUntil([m] { return !m->isVisible(); }, std::chrono::seconds(5)));
    }
};

// A desktop with no application for anything.
struct RefusingWorkspace : tessel::Workspace {
    // Registers itself as the shared workspace for as long as it lives. The destructor sets null
    // and not the previous workspace, so two of these must not be nested in one scope.
    RefusingWorkspace() { tessel::Workspace::setShared(this); }
    ~RefusingWorkspace() override { tessel::Workspace::setShared(nullptr); }
    bool showItems(const QList<QUrl>& items) override {
        // The request is noted before it is refused, so a test can tell "asked and refused" from
        // "not asked at all".
        asked << items;
        return false;
    }
    bool showFolder(const QString& path) override {
        asked << QUrl::fromLocalFile(path);
        return false;
    }
    bool openUrl(const QUrl& url) override {
        asked << url;
        return false;
    }
    QList<QUrl> asked;
};

}  // namespace

TEST_F(Desktop, MenusFollowTheLinuxLayoutAndKeepEveryItem) {
    QStringList titles;
    for (QAction* a : bar()->actions())
        titles << a->text();
    // Compares the whole list, so a menu that is missing, added or moved fails here.
    EXPECT_EQ(titles, (QStringList{tessel::MText::sysFile(), tessel::MText::sysEdit(), AppText::textView(),
                                   tessel::MText::sysWindow(), tessel::MText::sysHelp()}));
    struct Item {
        const char* menu;
        QString text;
        QList<QKeySequence> keys;
    };
    // An empty key list is a claim too: that item must have no shortcut.
    const Item items[] = {
        {"menuFile", AppText::textAddVideos(), {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {"menuFile", AppText::textQuickCut(), {}},
        {"menuFile", AppText::textQuit(), {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {"menuEdit", tessel::MText::sysUndo(), {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {"menuEdit", tessel::MText::sysRedo(), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {"menuEdit", tessel::MText::sysCut(), {QKeySequence(Qt::CTRL | Qt::Key_X)}},
        {"menuEdit", tessel::MText::sysCopy(), {QKeySequence(Qt::CTRL | Qt::Key_C)}},
        {"menuEdit", tessel::MText::sysPaste(), {QKeySequence(Qt::CTRL | Qt::Key_V)}},
        {"menuEdit", tessel::MText::sysDelete(), {QKeySequence(Qt::Key_Delete)}},
        {"menuEdit", tessel::MText::sysSelectAll(), {QKeySequence(Qt::CTRL | Qt::Key_A)}},
        {"menuEdit", tessel::MText::sysEmoji(), {QKeySequence(Qt::CTRL | Qt::Key_Period)}},
        {"menuEdit", tessel::MText::sysEmojiSpace(), {QKeySequence(Qt::CTRL | Qt::Key_Semicolon)}},
        {"menuEdit", AppText::textPreferences(), {QKeySequence(Qt::CTRL | Qt::Key_Comma)}},
        {"menuView", tessel::MText::sysLightDarkThemeSwitch(), {}},
        {"menuView", AppText::textEnterFullScreen(), {QKeySequence(Qt::Key_F11)}},
        {"menuWindow", tessel::MText::sysClose(), {QKeySequence(Qt::CTRL | Qt::Key_W)}},
        {"menuWindow", tessel::MText::sysMinimize(), {QKeySequence(Qt::CTRL | Qt::Key_M)}},
        {"menuWindow", AppText::textMaximize(), {QKeySequence(Qt::META | Qt::Key_Up)}},
        {"menuHelp", tessel::MText::sysUseGuide(), {}},
        {"menuHelp", AppText::textApplicationLog(), {}},
        {"menuHelp", tessel::MText::sysAbout(), {}},
    };
    for (const Item& i : items) {
        QAction* a = item(menu(i.menu), i.text);
        // A missing item ends the test, since its shortcuts can't be read through a null pointer.
        // A wrong shortcut is just recorded and the loop goes on.
        ASSERT_NE(a, nullptr) << i.menu << " " << i.text.toStdString();
        EXPECT_EQ(a->shortcuts(), i.keys) << i.text.toStdString();
    }
}

TEST_F(Desktop, KeysOpenPreferencesTheMediaPanelAndFullScreen) {
    int prefs = 0;
    // A plain window takes the place of the real preferences. The counter shows that the key led
    // to exactly one window being built.
    MWinKit::setPrefWinFactory(
        [&] {
            ++prefs;
            return new QWidget(nullptr, Qt::Window);
        },
        [](QWidget*, const QString&, const std::optional<QString>&) {});
    int panels = 0;
    // The picker returns at once with no files, as if the user had cancelled, so the test doesn't
    // block on a dialog.
    GlobalViewModel::shared().setMediaPicker([&](QWidget*) -> QList<QUrl> {
        ++panels;
        return {};
    });
    QTest::keyClick(win(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return prefs == 1; }, std::chrono::seconds(5)));
    MWinKit::prefWin()->hide();
    // The preferences window took the activation with it. Without the main window active again,
    // Ctrl+O would not reach its shortcut.
    win()->activateWindow();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == win(); }, std::chrono::seconds(5)));
    QTest::keyClick(win(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return panels == 1; }, std::chrono::seconds(5)));
    // The picker counts into a local variable by reference, so it is taken out before that
    // variable goes.
    GlobalViewModel::shared().setMediaPicker({});

    QTest::keyClick(win(), Qt::Key_F11);
    // The flag is tested with a mask because windowState can hold other flags, such as active or
    // maximized, at the same time.
    EXPECT_TRUE(waitUntil([] { return win()->windowState() & Qt::WindowFullScreen; }, std::chrono::seconds(5)));
    QTest::keyClick(win(), Qt::Key_F11);
    EXPECT_TRUE(waitUntil([] { return !(win()->windowState() & Qt::WindowFullScreen); }, std::chrono::seconds(5)));
}

// The menu's Ctrl+Q is blocked while an application-modal alert is up: typed
// there, it closes the alert and quits all the same.
TEST_F(Desktop, CtrlQQuitsFromUnderAnOpenAlert) {
    int asked = 0;
    // The main window is the context object of this connection, which lets the disconnect at the
    // end pick it out by receiver. The lambda refers to a local counter and must not outlive it.
    QObject::connect(launchedDelegate(), &AppDelegate::quitAsked, win(), [&] { ++asked; });
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Corvane"), QStringLiteral("a question"),
                    QMessageBox::Ok | QMessageBox::Cancel, win());
    // exec() below doesn't return until the box closes, so the key has to come from inside its own
    // event loop. The timer tries every 20 ms.
    QTimer press;
    press.setInterval(20);
    QObject::connect(&press, &QTimer::timeout, [&] {
        // A key sent before the box is modal and active could land in the main window, where the
        // test would prove nothing about the alert.
        if (QApplication::activeModalWidget() != &box || !box.isActiveWindow())
            return;
        // Stopped before the key is sent, so that events handled during the click can't fire the
        // timer again and type the key twice.
        press.stop();
        QTest::keyClick(&box, Qt::Key_Q, Qt::ControlModifier);
    });
    press.start();
    box.exec();  // returns once the key has closed it
    EXPECT_FALSE(box.isVisible());
    // The quit may be asked for only after the box has closed, hence the wait instead of a plain
    // comparison.
    EXPECT_TRUE(waitUntil([&] { return asked == 1; }, std::chrono::seconds(5)));
    QObject::disconnect(launchedDelegate(), &AppDelegate::quitAsked, win(), nullptr);
}

TEST_F(Desktop, EditDeleteRemovesTheCharacterAfterTheCursor) {
    auto* field = new QLineEdit(QStringLiteral("abc"), win()->contentView());
    field->show();
    field->setFocus();
    // The cursor stands between "a" and "b", so a forward delete takes the "b" and leaves "ac". A
    // backspace would leave "bc" instead.
    field->setCursorPosition(1);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
    clickItem("menuEdit", tessel::MText::sysDelete());
    EXPECT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("ac"); }, std::chrono::seconds(5)))
        << field->text().toStdString();
    // The content view owns the field and outlives the test, so the field is deleted by hand.
    delete field;
}

TEST_F(Desktop, TheEmojiItemTypesTheChosenEmojiIntoTheFocusedField) {
    // These variables choose an input method for Qt, GTK and X programs. They are cleared before
    // the click because the test expects the application's own picker window.
    qunsetenv("QT_IM_MODULE");
    qunsetenv("GTK_IM_MODULE");
    qunsetenv("XMODIFIERS");
    auto* field = new QLineEdit(QStringLiteral("hi "), win()->contentView());
    field->show();
    field->setFocus();
    // Moves the cursor behind the trailing space with nothing selected, so the emoji is appended
    // and doesn't replace text.
    field->end(false);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
    clickItem("menuEdit", tessel::MText::sysEmoji());
    QWidget* grid = nullptr;
    // The picker is a top-level window of its own, so it is looked up among the application's
    // windows by object name until one is visible.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("emojiPicker") && w->isVisible())
                    grid = w;
            return grid != nullptr;
        },
        std::chrono::seconds(5)));
    auto* first = grid->findChild<QAbstractButton*>(QStringLiteral("emoji_0"));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    // The expected text is built from the button's own label, so the test holds whichever emoji
    // comes first.
    EXPECT_TRUE(
        waitUntil([&] { return field->text() == QStringLiteral("hi ") + first->text(); }, std::chrono::seconds(5)))
        << field->text().toStdString();
    delete field;
}

TEST(Icons, EverySymbolOfTheTableResolvesToAnIconThatDrawsSomething) {
    ensureLaunched();
    const QStringList names = MIcons::symbolNames();
    ASSERT_FALSE(names.isEmpty());
    // The checks in this loop are not fatal, so one run names all the broken symbols.
    for (const QString& name : names) {
        EXPECT_FALSE(MIcons::source(name).isEmpty()) << name.toStdString() << " resolves to nothing";
        const QImage image = MIcons::icon(name).pixmap(24, 24).toImage();
        const QImage symbolic = MIcons::symbolicImage(name, 24);
        // Counts the pixels that are more than half opaque. Faint edges don't count, and more than
        // ten solid pixels are needed, so an image that is valid but blank fails.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(opaque, 10) << name.toStdString() << " draws nothing";
        EXPECT_FALSE(symbolic.isNull()) << name.toStdString() << " has no symbolic form";
    }
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(MIcons::appIcon().pixmap(48, 48).isNull());
}

TEST_F(Desktop, AFailedOpenSaysWhyAndCopiesThePath) {
    RecordingAlerts alerts;
    RefusingWorkspace desktop;
    // Missing: the alert names the path; "Copy Path" puts it on the clipboard.
    const QString missing = testHome() + QStringLiteral("/gone/result.mp4");
    // The second button is index 1 in the recorded list, the one checked below to be "Copy Path".
    alerts.answers = {tessel::ModalResponse::secondButton};
    EXPECT_FALSE(DesktopOpen::openPath(missing));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, AppText::textPathDoesNotExist().arg(missing));
    EXPECT_EQ(alerts.shown[0].buttons.value(1), AppText::textCopyPath());
    EXPECT_EQ(QApplication::clipboard()->text(), missing);
    // A missing path is found out before the desktop is asked, so the workspace has seen nothing.
    EXPECT_TRUE(desktop.asked.isEmpty());

    // Present, but nothing opens it.
    const QString log = testHome() + QStringLiteral("/present.log");
    QFile f(log);
    // An empty file will do: the path has to exist, its content doesn't matter.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(DesktopOpen::openPath(log));
    EXPECT_FALSE(DesktopOpen::showInFolder(log));
    // One alert from before plus one for each of the two refused calls makes three. The message
    // about showing the file names the folder it is in, testHome(), and not the file.
    ASSERT_EQ(alerts.shown.size(), 3u);
    EXPECT_EQ(alerts.shown[1].messageText, AppText::textNoApplicationOpens().arg(log));
    EXPECT_EQ(alerts.shown[2].messageText, AppText::textFileManagerCantShow().arg(testHome()));
    // An empty address gets an alert of its own, with the text for an address that isn't set.
    EXPECT_FALSE(DesktopOpen::openAddress(QUrl()));
    EXPECT_EQ(alerts.shown.back().messageText, AppText::textNoAddressSet());
}

TEST_F(Desktop, ProjectActionsOnAProjectWithoutResultSaySo) {
    RecordingAlerts alerts;
    RefusingWorkspace desktop;
    clearProjects();
    // The project is finished but has no out_file. Opening and revealing it must each give one
    // alert, hence exactly two below.
    const VProject p = addProject(ProjectState::finish, QStringLiteral("no-output"));
    ProjectKit::openOutput(p);
    ProjectKit::revealOutput(p);
    ASSERT_EQ(alerts.shown.size(), 2u);
    for (const auto& shown : alerts.shown)
        EXPECT_FALSE(shown.messageText.isEmpty());
    // The toolbar's cache button with the cache folder gone from the disk.
    QTemporaryDir cache;
    // A path inside the temporary folder that was not created, so it surely doesn't exist and
    // can't clash with a real one.
    const QString gone = cache.path() + QStringLiteral("/removed");
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(gone));
    alerts.shown.clear();
    QAction* button = win()->toolbarAction(QStringLiteral("cacheFolder"));
    QTest::mouseClick(win()->toolbar()->widgetForAction(button), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(alerts.shown[0].messageText, AppText::textPathDoesNotExist().arg(gone));
    // The setting belongs to the whole program and would otherwise still point at the missing
    // folder in later tests.
    AppSettings::cacheFolder().set(std::nullopt);
}

TEST(SettingsFile, OldFilesMoveIntoCorvaneConf) {
    QTemporaryDir config;
    const QString root = config.path();
    QDir().mkpath(root + QStringLiteral("/Corvane"));
    QDir().mkpath(root + QStringLiteral("/Unknown Organization"));
    {
        // The inner scope matters: QSettings writes its values to disk at the latest in its
        // destructor, and the migration reads the files.
        QSettings ini(root + QStringLiteral("/Corvane/Corvane.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("color_scheme_light"), true);
        ini.setValue(QStringLiteral("FrameAutosave/frameResult"), QStringLiteral("kept"));
        QSettings old(root + QStringLiteral("/Unknown Organization/Corvane.conf"), QSettings::IniFormat);
        // The same key is in both old files with different values, which settles who wins: the one
        // from Corvane.ini is expected to survive as "kept", not "older".
        old.setValue(QStringLiteral("FrameAutosave/frameResult"), QStringLiteral("older"));
        old.setValue(QStringLiteral("quickcut/frame"), QStringLiteral("moved"));
    }
    CorvaneApplication::migrateSettingsFiles(root);
    QSettings now(root + QStringLiteral("/Corvane/Corvane.conf"), QSettings::IniFormat);
    EXPECT_TRUE(now.value(QStringLiteral("color_scheme_light")).toBool());
    EXPECT_EQ(now.value(QStringLiteral("FrameAutosave/frameResult")).toString(), QStringLiteral("kept"));
    // A key found in just one of the old files must come through as well, so the two files are
    // merged and not chosen between.
    EXPECT_EQ(now.value(QStringLiteral("quickcut/frame")).toString(), QStringLiteral("moved"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Corvane/Corvane.ini")));
    // The whole old folder has to go, not just the file in it.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Unknown Organization")));
}

TEST_F(Desktop, EnhanceAgainWarnsBeforeAResultAbove8K) {
    RecordingAlerts alerts;
    clearProjects();
    // Enhancing a result again starts a new project with these defaults, so they supply the second
    // factor of 4. The first one is the project's own ui_scale.
    AppSettings::newprojModelKey().set(QStringLiteral("Resr"));
    AppSettings::newprojScale().set(4);
    struct Case {
        int side;
        qint64 scale;
        bool warns;
    };
    // 600 x 4 = 2400, again x 4 = 9600: above 8K. 256 x 4 x 4 = 4096 fits.
    for (const Case c : {Case{600, 4, true}, Case{256, 4, false}}) {
        VProject p = addProject(ProjectState::finish, QStringLiteral("big%1").arg(c.side));
        // The size and scale are set on the returned value, outside a write transaction, and
        // passed to the action that way.
        p.width = c.side;
        p.height = c.side;
        p.ui_scale = c.scale;
        p.out_file = demoMediaFolder() + QStringLiteral("/Demo-Movie-600x600.mp4");
        alerts.shown.clear();
        alerts.answers = {tessel::ModalResponse::secondButton};  // Cancel
        const size_t before = GlobalViewModel::shared().projects().size();
        GlobalViewModel::shared().reuseOutputAsMedia(p);
        if (c.warns) {
            ASSERT_EQ(alerts.shown.size(), 1u) << c.side;
            // The two factors of 4 multiply to 16, so the alert must name 600 * 16 = 9600 for both
            // sides.
            EXPECT_EQ(alerts.shown[0].messageText,
                      AppText::textEnhanceAgainTooLarge().arg(c.side * 16).arg(c.side * 16));
            // The list is read again from the database, so a project that was stored despite the
            // cancel would be counted.
            GlobalViewModel::shared().reloadProjects();
            EXPECT_EQ(GlobalViewModel::shared().projects().size(), before);
        } else {
            // Other alerts are allowed in the case that fits. Just the warning about 4096 x 4096
            // must not be among them.
            for (const auto& s : alerts.shown)
                EXPECT_NE(s.messageText, AppText::textEnhanceAgainTooLarge().arg(c.side * 16).arg(c.side * 16));
        }
    }
}

TEST_F(Desktop, AResultTheDesktopCantPlayOpensInCorvanesOwnPlayer) {
    RecordingAlerts alerts;
    RefusingWorkspace desktop;
    clearProjects();
    VProject p = addProject(ProjectState::finish, QStringLiteral("played"));
    // A real video, so that the player has something to open once the desktop has refused.
    p.out_file = demoMediaFolder() + QStringLiteral("/Demo-Movie-600x600.mp4");
    ProjectKit::openOutput(p);
    QWidget* player = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("playerWin") && w->isVisible())
                    player = w;
            return player != nullptr;
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(alerts.shown.empty());
    // The desktop comes first and is asked once, with the file itself. Corvane's player is the
    // fallback, and no alert is shown on the way to it.
    EXPECT_EQ(desktop.asked, QList<QUrl>{QUrl::fromLocalFile(p.out_file)});
    EXPECT_TRUE(player->windowTitle().startsWith(QStringLiteral("Demo-Movie-600x600.mp4")));
    // Closed so that the player window doesn't stay open over the tests that follow.
    player->close();
}
