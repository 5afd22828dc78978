#include "app/AppDelegate.h"
#include "app/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <csignal>
#include <unistd.h>

#include "TesselKit/ui/KitStyle.h"
#include "TesselKit/foundation/ChildProcesses.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/RateKit.h"
#include "TesselKit/services/TesselApp.h"
#include "TesselKit/ui/HUDManager.h"
#include "TesselKit/ui/KitTheme.h"
#include "app/DesktopOpen.h"
#include "app/EmojiPicker.h"
#include "app/GlobalViewModel.h"
#include "app/KeyDownMonitor.h"
#include "app/MIcons.h"
#include "app/MTrack.h"
#include "app/MainWin.h"
#include "player/MPreference.h"
#include "store/AppSettings.h"
#include "store/CacheFolderMoveJob.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/MSandbox.h"
#include "store/ProjectDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// Sends `method` (a slot such as "copy") to the widget with the keyboard focus.
void sendToFocus(const char* method) {
    if (QWidget* w = QApplication::focusWidget())
        QMetaObject::invokeMethod(w, method);
}

// The menu bar sits in the main window, but quitting, full screen and the
// window commands act on whichever window is key, as an application menu does.
// The edit commands stay with the main window: text fields everywhere handle
// those keys themselves.
enum class KeyScope { mainWindow, application };

QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> action,
                 KeyScope scope = KeyScope::mainWindow) {
    QAction* a = menu->addAction(title);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (scope == KeyScope::application)
        a->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(a, &QAction::triggered, menu, [action] { action(); });
    return a;
}

// Ctrl+Q while an application-modal dialog has the keyboard, where the menu's
// key is blocked: the dialog goes (as if cancelled), then the ordinary quit.
class QuitKeyUnderModal : public QObject {
public:
    explicit QuitKeyUnderModal(AppDelegate* delegate) : QObject(delegate), delegate_(delegate) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Q || key->modifiers() != Qt::ControlModifier)
            return false;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        if (GlobalViewModel::exists())
            GlobalViewModel::shared().quitComing();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QMetaObject::invokeMethod(delegate_, &AppDelegate::terminateApp, Qt::QueuedConnection);
        return true;
    }

private:
    AppDelegate* delegate_;
};

}  // namespace

const std::vector<AppDelegate::Asset>& AppDelegate::bundleAssets() {
    static const std::vector<Asset> assets{
        {QStringLiteral("water_mark"), QStringLiteral("png")},
        {QStringLiteral("Demo-Anime-854x480"), QStringLiteral("mp4")},
        {QStringLiteral("Demo-Colorizer-426x240"), QStringLiteral("mp4")},
        {QStringLiteral("Demo-Movie-600x600"), QStringLiteral("mp4")},
        {QStringLiteral("Demo-Sketch-1280x720"), QStringLiteral("mp4")},
        {QStringLiteral("Demo-RemoveBg"), QStringLiteral("mp4")},
        {QStringLiteral("Demo-AnimeStyle"), QStringLiteral("mp4")},
        {QStringLiteral("maskBG"), QStringLiteral("webp")},
    };
    return assets;
}

AppDelegate::AppDelegate() {
    applyDesktopLook();
    if (AppSettings::firstTimeStart().get()) {
        AppSettings::firstTimeStart().set(false);
        if (!tessel::TesselApp::isSystemDarkMode())
            tessel::KitKeys::colorSchemeLight().set(true);
    }
    // Every window follows "color_scheme_light" from here on.
    tessel::KitTheme::followSetting();
    for (const Asset& a : bundleAssets())
        tessel::TesselApp::copyResourceAsset(a.name, a.ext);
    LogMan::shared().info(QStringLiteral("V") + tessel::TesselApp::appVersion() + QStringLiteral(" Started"));
    // Every way out (the menu, Ctrl+Q, the tray, the last window, a quit
    // signal) ends in the application's quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    qApp->installEventFilter(new QuitKeyUnderModal(this));
}

AppDelegate::~AppDelegate() = default;

// Fusion (KitStyle) draws with the palette alone, so the light and dark palettes reach the
// standard widgets whatever the desktop's style; the icons resolve through the
// desktop's theme with Adwaita behind it.
void AppDelegate::applyDesktopLook() {
    tessel::KitTheme::rememberDesktopPalette();
    QApplication::setStyle(new tessel::KitStyle);
    MIcons::setupThemes();
    QApplication::setWindowIcon(MIcons::appIcon());
}

MainWin* AppDelegate::window() const { return window_; }

void AppDelegate::applicationDidFinishLaunching() {
    tessel::TesselApp::setup(tessel::MyAppsId::corvane, tessel::ReleaseChannel::direct);
    MDBHelper::shared().warmUp();
    // A cache-folder move the last process left half done is finished first;
    // the setting changes when it ends.
    const bool moving = CacheFolderMoveJob::shared().resumeAtStart();
    MSandbox::shared().restoreCacheFolderAccess();
    globalViewModel_ = &GlobalViewModel::shared();
    if (moving)
        showCacheFolderMove();
    window_ = new MainWin(globalViewModel_);
    QPointer<MainWin> win(window_);
    QTimer::singleShot(2000, this, [win] {
        if (win)
            tessel::RateKit::askForReviewIfNeeded(win, tessel::TesselApp::displayName(), false);
    });
    globalViewModel_->setMainWindow(window_);
    buildMainMenu();
    setupStatusBarItem();
    MTrack::setup();
    registerPlayerDefaults();
    LogMan::shared().trace(QStringLiteral("MPV init"));
    launched_ = true;
    if (!pendingFiles_.isEmpty())
        QTimer::singleShot(0, this, [this] { openFiles(std::exchange(pendingFiles_, {})); });
}

// The main window says what it waits for while the move finishes.
void AppDelegate::showCacheFolderMove() {
    CacheFolderMoveJob& job = CacheFolderMoveJob::shared();
    tessel::HUDManager* hud = globalViewModel_->hudManager();
    auto text = [](qint64 done, qint64 total) {
        return AppText::get(QStringLiteral("textMovingProjectFolders")).arg(total > 0 ? int(done * 100 / total) : 0);
    };
    hud->show(text(job.doneBytes(), job.totalBytes()));
    connect(&job, &CacheFolderMoveJob::progressChanged, hud,
            [hud, text](qint64 done, qint64 total) { hud->show(text(done, total)); });
    connect(&job, &CacheFolderMoveJob::finished, hud, [hud] { hud->hide(); });
}

void AppDelegate::openFiles(const QStringList& paths) {
    if (!launched_) {
        pendingFiles_ += paths;
        return;
    }
    if (window_) {
        if (window_->isMinimized())
            window_->showNormal();
        tessel::TesselApp::showMainWindow();
    }
    QList<QUrl> urls;
    for (const QString& path : paths) {
        LogMan::shared().info(QStringLiteral("Open from the command line: ") + path);
        urls << QUrl::fromLocalFile(path);
    }
    globalViewModel_->addUserMedia(urls);
}

void AppDelegate::applicationWillTerminate() {
    LogMan::shared().info(QStringLiteral("applicationWillTerminate"));
    if (window_)
        window_->saveFrame();
    // No further frame or stage starts; what was done stays recorded.
    if (globalViewModel_)
        globalViewModel_->stopQueueForQuit();
    const int ended = tessel::ChildProcesses::shared().endAll();
    if (ended > 0)
        LogMan::shared().info(QStringLiteral("Ended %1 child processes").arg(ended));
    // A finished run's frames go before the program does: the process ends
    // without waiting for pool threads.
    ProjectDBHelper::waitForFrameRemovals();
    MTrack::flush();
    tessel::Defaults::shared().sync();
    LogMan::shared().flush();
}

void AppDelegate::registerPlayerDefaults() {
    // Registered fallbacks only: a value the user has set keeps priority.
    for (const auto& [key, value] : MPreference::defaultPreference())
        tessel::Defaults::shared().registerDefault(key.rawValue, value);
}

// --- main menu -------------------------------------------------------------------

// The menus laid out as Linux applications do: File, Edit, View,
// Window and Help; every item keeps its text and action.
void AppDelegate::buildMainMenu() {
    mainMenu_ = new QMenuBar(window_);
    mainMenu_->setObjectName(QStringLiteral("mainMenu"));

    QMenu* file = mainMenu_->addMenu(tessel::MText::sysFile());
    file->setObjectName(QStringLiteral("menuFile"));
    addItem(file, AppText::textAddVideos(), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        if (window_)
            window_->addMedia();
    });
    addItem(file, AppText::textQuickCut(), {}, [this] {
        if (window_)
            window_->quickCut();
    });
    file->addSeparator();
    addItem(
        file, AppText::textQuit(), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { terminateApp(); },
        KeyScope::application);

    QMenu* edit = mainMenu_->addMenu(tessel::MText::sysEdit());
    edit->setObjectName(QStringLiteral("menuEdit"));
    addItem(edit, tessel::MText::sysUndo(), QKeySequence(Qt::CTRL | Qt::Key_Z), [] { sendToFocus("undo"); });
    addItem(edit, tessel::MText::sysRedo(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
            [] { sendToFocus("redo"); });
    edit->addSeparator();
    addItem(edit, tessel::MText::sysCut(), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { editTextCut(); });
    addItem(edit, tessel::MText::sysCopy(), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { editTextCopy(); });
    addItem(edit, tessel::MText::sysPaste(), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { editTextPaste(); });
    // The desktops' keys: Delete, Ctrl+. and Ctrl+; for the emoji chooser, F11, Super+Up.
    addItem(edit, tessel::MText::sysDelete(), QKeySequence(Qt::Key_Delete), [this] { editTextDelete(); });
    addItem(edit, tessel::MText::sysSelectAll(), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { editSelectAll(); });
    edit->addSeparator();
    addItem(edit, tessel::MText::sysEmoji(), QKeySequence(Qt::CTRL | Qt::Key_Period), [] { EmojiPicker::open(); });
    // A menu reads "&" as the mnemonic's mark: the text's own ampersand is doubled.
    addItem(edit, QString(tessel::MText::sysEmojiSpace()).replace(QLatin1Char('&'), QStringLiteral("&&")),
            QKeySequence(Qt::CTRL | Qt::Key_Semicolon), [] { EmojiPicker::open(); });
    edit->addSeparator();
    addItem(
        edit, AppText::textPreferences(), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [this] {
            if (window_)
                window_->showPreferences();
        },
        KeyScope::application);

    QMenu* view = mainMenu_->addMenu(AppText::textView());
    view->setObjectName(QStringLiteral("menuView"));
    addItem(view, tessel::MText::sysLightDarkThemeSwitch(), {}, [this] { menuLightTheme(); });
    addItem(
        view, AppText::textEnterFullScreen(), QKeySequence(Qt::Key_F11),
        [] {
            if (QWidget* w = QApplication::activeWindow())
                w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
        },
        KeyScope::application);

    QMenu* windowMenu = mainMenu_->addMenu(tessel::MText::sysWindow());
    windowMenu->setObjectName(QStringLiteral("menuWindow"));
    addItem(
        windowMenu, tessel::MText::sysClose(), QKeySequence(Qt::CTRL | Qt::Key_W),
        [] {
            if (QWidget* w = QApplication::activeWindow())
                w->close();
        },
        KeyScope::application);
    addItem(
        windowMenu, tessel::MText::sysMinimize(), QKeySequence(Qt::CTRL | Qt::Key_M),
        [] {
            if (QWidget* w = QApplication::activeWindow())
                w->showMinimized();
        },
        KeyScope::application);
    // X11 window managers maximise; there is no zoom.
    addItem(
        windowMenu, AppText::textMaximize(), QKeySequence(Qt::META | Qt::Key_Up),
        [] {
            if (QWidget* w = QApplication::activeWindow())
                w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
        },
        KeyScope::application);

    QMenu* help = mainMenu_->addMenu(tessel::MText::sysHelp());
    help->setObjectName(QStringLiteral("menuHelp"));
    addItem(help, tessel::MText::sysUseGuide(), {}, [] { AppSettings::firstGuide().set(true); });
    addItem(help, AppText::textApplicationLog(), {}, [] { DesktopOpen::openPath(LogMan::shared().logFileURL()); });
    help->addSeparator();
    addItem(help, tessel::MText::sysAbout(), {}, [this] { showAbout(); });
    if (window_)
        window_->setMenuBar(mainMenu_);
}

void AppDelegate::showAbout() {
    QMessageBox box(window_);
    box.setWindowTitle(tessel::TesselApp::displayName());
    box.setIconPixmap(MIcons::appIcon().pixmap(64, 64));
    box.setText(GlobalViewModel::aboutTitle() + QStringLiteral("\n") + tessel::TesselApp::appVersion());
    box.setObjectName(QStringLiteral("aboutBox"));
    box.exec();
}

void AppDelegate::menuLightTheme() {
    tessel::KitKeys::colorSchemeLight().set(!tessel::KitKeys::colorSchemeLight().get());
}

// Select All acts on a text input; over the project list the main window's key
// handler has selected the projects already.
void AppDelegate::editSelectAll() {
    if (textInputHasFocus())
        sendToFocus("selectAll");
}

void AppDelegate::editTextCut() { sendToFocus("cut"); }
void AppDelegate::editTextCopy() { sendToFocus("copy"); }
void AppDelegate::editTextPaste() { sendToFocus("paste"); }

// QLineEdit::del is no slot: the focused field is asked directly.
void AppDelegate::editTextDelete() {
    QWidget* w = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->del();
    else if (auto* text = qobject_cast<QTextEdit*>(w))
        text->textCursor().deleteChar();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->textCursor().deleteChar();
    else if (window_ && QApplication::activeWindow() == window_ && globalViewModel_ && !textInputHasFocus())
        // The Delete key is this item's: outside a text field it deletes the
        // selected projects, as the main window's own Delete does (after asking).
        QTimer::singleShot(0, globalViewModel_, [model = QPointer<GlobalViewModel>(globalViewModel_)] {
            if (model)
                model->deleteProjects();
        });
}

// --- tray item ---------------------------------------------------------------------

QString AppDelegate::statusTitle(const std::optional<QString>& percent, int finishedCount) {
    QString title;
    if (percent) {
        title += *percent;
        // Spelled out: a bare " F1" after the percentage reads as a key name.
        if (finishedCount > 0)
            title += QStringLiteral(" · ") + AppText::textNFinished().arg(finishedCount);
    }
    return title;
}

void AppDelegate::setupStatusBarItem() {
    statusBarItem_ = new QSystemTrayIcon(MIcons::image(QStringLiteral("StatusBarIconA")), this);
    statusBarItem_->setToolTip(tessel::TesselApp::displayName());
    connect(statusBarItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
            return;
        // Built anew for every click, detached again when it closes.
        auto* menu = new QMenu();
        if (!statusTitle_.isEmpty())
            menu->addAction(statusTitle_)->setEnabled(false);
        menu->addAction(AppText::textShowMainWindow(), this, &AppDelegate::showMainWindow);
        menu->addSeparator();
        menu->addAction(AppText::textMenuQuit(), this, &AppDelegate::terminateApp);
        statusBarMenu_ = menu;
        connect(menu, &QMenu::aboutToHide, this, [this, menu] {
            if (statusBarMenu_ == menu)
                statusBarMenu_ = nullptr;
            menu->deleteLater();
        });
        menu->popup(QCursor::pos());
    });
    // Applied at creation too, so a hidden item stays hidden from the start.
    statusBarItem_->setVisible(AppSettings::showStatusbarIcon().get());
    AppSettings::showStatusbarIcon().observe(this, [this](bool on) { statusBarItem_->setVisible(on); });
    connect(globalViewModel_, &GlobalViewModel::currentProjectCompletePercentChanged, this,
            &AppDelegate::updateStatusTitle);
    connect(globalViewModel_, &GlobalViewModel::currentRunSessionFinishedCountChanged, this,
            &AppDelegate::updateStatusTitle);
}

void AppDelegate::updateStatusTitle() {
    if (!statusBarItem_->isVisible())
        return;
    statusTitle_ = statusTitle(globalViewModel_->currentProjectCompletePercent(),
                               globalViewModel_->currentRunSessionFinishedCount());
    const QString name = tessel::TesselApp::displayName();
    statusBarItem_->setToolTip(statusTitle_.isEmpty() ? name : name + QStringLiteral(" ") + statusTitle_);
}

void AppDelegate::showMainWindow() { tessel::TesselApp::showMainWindow(); }

void AppDelegate::terminateApp() {
    if (globalViewModel_)
        globalViewModel_->quitComing();
    emit quitAsked();
    QCoreApplication::quit();
}

void AppDelegate::quitOnSignal(int signal) {
    LogMan::shared().info(QStringLiteral("Signal %1: quitting").arg(signal));
    terminateApp();
}

}  // namespace corvane
