/*
 * Builds the main window around the content view and turns toolbar clicks and keys into calls on
 * the model, MWinKit and ProjectKit. State flows back by signal: when the model's running state
 * changes, the start button is relabelled and the power activity begins or ends. The saved frame
 * is read in the constructor and written on close. Closing also takes down the frame-result window
 * and quits the application.
 */
#include "app/MainWin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "app/ContentView.h"
#include "app/DesktopOpen.h"
#include "app/GlobalViewModel.h"
#include "app/MIcons.h"
#include "app/MTrack.h"
#include "app/MWinKit.h"
#include "app/PowerActivity.h"
#include "app/ProjectKit.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// The saved frame's settings key, after the window's autosave name.
const QString frameKey = QStringLiteral("NSWindow Frame Main Window 22");

// Shared by the whole process and empty until setQuickCutOpener() is called; quickCut() tests for
// that.
MainWin::QuickCutOpener& quickCutOpener() {
    static MainWin::QuickCutOpener* opener = new MainWin::QuickCutOpener();
    return *opener;
}

// One toolbar entry. A null identifier marks the stretching gap, for which the other fields are
// unused.
struct ItemSpec {
    const char* identifier;
    QString label;
    QString toolTip;
    const char* symbol;
    void (MainWin::*action)();
};

}  // namespace

void MainWin::setQuickCutOpener(QuickCutOpener opener) { quickCutOpener() = std::move(opener); }

MainWin::MainWin(GlobalViewModel* model) : QMainWindow(nullptr), model_(model) {
    // MWinKit::placeOverMainWindow() looks the main window up by this name.
    setObjectName(QStringLiteral("mainWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    activity_ = new PowerActivity(PowerActivity::Kind::blocksIdleSleep);
    content_ = new ContentView(model_, this);
    content_->setMinimumSize(500, 350);
    setCentralWidget(content_);
    setWindowTitle(tessel::TesselApp::displayName());
    buildToolbar();

    resize(900, 750);
    // Centres the default size on the primary screen: 900x750 on an available area of 1920x1080
    // goes to (510, 165). This is the fallback, so it has to come before the saved frame, which
    // overrides it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const QByteArray saved = tessel::Defaults::shared().value(frameKey).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);

    // The window isn't visible yet, so this only sets the flag; later changes of the setting take
    // the same path and show the window again.
    applyFloating(AppSettings::appFloating().get());
    AppSettings::appFloating().observe(this, [this](bool on) { applyFloating(on); });
    connect(model_, &GlobalViewModel::isGlobalRunningChanged, this, &MainWin::onRunningChanged);
    show();
    raise();
    activateWindow();
}

MainWin::~MainWin() {
    LogMan::shared().info(QStringLiteral("-- MainWin deinit"));
    // Closed during a run (the quit closes every window): the hold ends here.
    if (activity_->end())
        LogMan::shared().info(QStringLiteral("Stop unsleep activity"));
    // The activity isn't handed to a parent, so it is deleted here, after end() has told whether
    // there was a hold to log.
    delete activity_;
}

void MainWin::buildToolbar() {
    toolbar_ = new QToolBar(QStringLiteral("mainToolbar"), this);
    toolbar_->setObjectName(QStringLiteral("mainToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(24, 24));
    toolbar_->toggleViewAction()->setVisible(false);
    // With the toggle action hidden above, this keeps users from hiding the toolbar through the
    // context menu that QMainWindow offers.
    setContextMenuPolicy(Qt::NoContextMenu);
    const std::vector<ItemSpec> items{
        {"startStop", tessel::MText::sysStart(), AppText::textStartOrStop(), "play.fill", &MainWin::startOrStop},
        {"frameViewer", AppText::textFrameViewer(), AppText::textFrameResultViewer(), "photo.on.rectangle.angled",
         &MainWin::frameViewer},
        {nullptr, {}, {}, nullptr, nullptr},  // flexible space, then a space
        {"addProjectMedia", tessel::MText::sysAdd(), AppText::textAddVideoFileToProcessQueue(), "plus.rectangle",
         &MainWin::addMedia},
        {"modelWin", tessel::MText::sysModels(), AppText::textDownloadMoreAiModelsFromThe(), "brain.head.profile",
         &MainWin::showModelsWin},
        {"quickCut", AppText::textToolbarQuickCut(), AppText::textCutMediaChunksToThenAddChun(), "film",
         &MainWin::quickCut},
        {"cacheFolder", tessel::MText::sysCache(), AppText::textQuickOpenCacheFolder(), "folder",
         &MainWin::openCacheFolder},
        {"confItem", AppText::textPreferences(), AppText::textPreferences(), "gear", &MainWin::showPreferences},
    };
    for (const ItemSpec& item : items) {
        if (!item.identifier) {
            // The expanding widget takes up the free width and so pushes the later items to the
            // right edge.
            auto* spacer = new QWidget(toolbar_);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            toolbar_->addWidget(spacer);
            continue;
        }
        QAction* a = toolbar_->addAction(MIcons::icon(QString::fromLatin1(item.symbol)), item.label);
        a->setObjectName(QString::fromLatin1(item.identifier));
        a->setToolTip(item.toolTip);
        connect(a, &QAction::triggered, this, item.action);
        // Compares the characters, since == on two char pointers would compare addresses. The
        // action is kept because onRunningChanged() switches its text and icon.
        if (qstrcmp(item.identifier, "startStop") == 0)
            mainButtonStartStop_ = a;
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);
}

// Works by the object names given in buildToolbar(), as addAction() makes each action a child of
// the toolbar. Gives null for an unknown name.
QAction* MainWin::toolbarAction(const QString& identifier) const { return toolbar_->findChild<QAction*>(identifier); }

// saveGeometry() packs position, size and the maximized or full-screen state into one byte array,
// which the constructor hands to restoreGeometry().
void MainWin::saveFrame() { tessel::Defaults::shared().setValue(frameKey, saveGeometry()); }

bool MainWin::holdsActivity() const { return activity_->isHeld(); }

void MainWin::applyFloating(bool floating) {
    // Has to be read before the flag changes, because the change itself hides the window.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    // Changing a window flag hides the window; bring it back as it was.
    if (visible)
        show();
}

void MainWin::onRunningChanged(bool running) {
    if (mainButtonStartStop_) {
        mainButtonStartStop_->setText(running ? AppText::textStop() : AppText::textStart());
        mainButtonStartStop_->setIcon(
            MIcons::icon(running ? QStringLiteral("stop.fill") : QStringLiteral("play.fill")));
    }
    // A repeated begin() keeps the hold it has, and end() is true only when it dropped one, so the
    // stop line is logged once per hold.
    if (running) {
        activity_->begin(QStringLiteral("Continue To Process"));
        LogMan::shared().info(QStringLiteral("Start unsleep activity"));
    } else if (activity_->end()) {
        LogMan::shared().info(QStringLiteral("Stop unsleep activity"));
    }
}

// Returns true for a key it acted on and false to leave the key alone. The order of the tests
// matters: Ctrl+A must be seen before the check that turns away keys with modifiers.
bool MainWin::handleKeyDown(const QKeyEvent& event) {
    // Typing in a field is typing, not a command on the projects.
    if (textInputHasFocus())
        return false;
    if (event.key() == Qt::Key_A && (event.modifiers() & Qt::ControlModifier)) {
        // Other event types, such as a key release, fall through to the modifier check and return
        // false.
        if (event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride) {
            model_->selectAllProjects();
            return true;
        }
    }
    // Shift isn't listed, so Shift+Delete still deletes and Shift+Space still toggles.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) {
        // The confirmation runs after the key's own delivery.
        QPointer<GlobalViewModel> model(model_);
        // The key counts as handled before anything is deleted. If the model is destroyed in the
        // meantime, the call is dropped.
        QTimer::singleShot(0, model_, [model] {
            if (model)
                model->deleteProjects();
        });
        return true;
    }
    if (event.key() == Qt::Key_Space) {
        model_->toggleStopSelected();
        return true;
    }
    return false;
}

void MainWin::closeEvent(QCloseEvent* event) {
    // The frame-result window is a top-level window of its own and wouldn't close along with this
    // one, so both the model's flag and the window are reset here. The frame is saved while the
    // window still has its geometry, and the quit waits until this event has been dealt with.
    model_->setActiveFrameResultViewer(false);
    MWinKit::closeFrameResultWin();
    saveFrame();
    event->accept();
    // The application ends with its main window.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// --- toolbar actions -----------------------------------------------------------

void MainWin::startOrStop() {
    // The button isn't touched here; its text and icon follow from the model's signal in
    // onRunningChanged().
    if (model_->isGlobalRunning())
        model_->stopGlobalRun();
    else
        model_->startGlobalRun();
}

void MainWin::frameViewer() {
    // The button is a toggle: the new state is the opposite of the model's, and only opening is
    // tracked.
    const bool active = !model_->isActiveFrameResultViewer();
    model_->setActiveFrameResultViewer(active);
    if (active) {
        MWinKit::showFrameResultWin();
        MTrack::track(MTrack::TrackEvent::frameResultViewer);
    } else {
        MWinKit::closeFrameResultWin();
    }
}

void MainWin::addMedia() { model_->openMediaPanel(); }

void MainWin::showModelsWin() { MWinKit::showPreferences(QStringLiteral("prefModels"), std::nullopt); }

void MainWin::quickCut() {
    // The first parentheses fetch the stored function and the second call it. Calling an empty
    // std::function would throw, hence the test.
    if (quickCutOpener())
        quickCutOpener()();
    else
        LogMan::shared().warn(QStringLiteral("The quick-cut editor is not installed"));
}

void MainWin::openCacheFolder() {
    const QString folder = AppSettings::cacheFolderPath();
    if (folder.isEmpty()) {
        // The preferences open from the sheet's callback, whichever button was pressed, since its
        // argument is ignored.
        tessel::MacOSKit::showAlertSheet(AppText::textNeedFirstSetupCacheFolder(),
                                         [](int) { MWinKit::showPreferences(); });
        return;
    }
    DesktopOpen::showInFolder(folder);
}

void MainWin::showPreferences() { MWinKit::showPreferences(); }

void MainWin::cleanFinished() { ProjectKit::cleanFinished(); }
void MainWin::cleanError() { ProjectKit::cleanError(); }
void MainWin::cleanAll() { ProjectKit::cleanAll(); }

}  // namespace corvane
