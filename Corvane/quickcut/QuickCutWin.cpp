/*
 * Builds an editor window around a model and turns key presses into calls on that model.
 * startEditor() makes the model, lets it open a file first when the welcome page is off, and hands
 * it to the constructor, which adopts it, gives it a player view model and builds the toolbar and
 * page around it. Closing runs through closeEvent(), which saves the chunks and the window frame
 * before the window is deleted. handleKeyDown() keeps no state of its own; its result tells the
 * caller whether the key was used.
 */
#include "quickcut/QuickCutWin.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/MWinKit.h"
#include "player/MPlayerViewModel.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QuickCutPage.h"
#include "quickcut/views/QuickCutToolbar.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// The zoom keys are the top row's first three keys wherever they stand on the
// layout (on AZERTY they print & é "): matched by the key's position (the X
// key code) when the event has one, by its digit otherwise and on the keypad.
int zoomKeyIndex(const QKeyEvent& event) {
    // The offset from this code is the zoom index: code 10 gives 0, 11 gives 1, 12 gives 2, and
    // code 13 gives -1.
    constexpr quint32 topRowOne = 10;  // X key codes of the keys 1, 2, 3
    const quint32 code = event.nativeScanCode();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    // A scan code settles the matter here, even with -1. The switch below is reached only by
    // keypad keys and by events without a scan code.
    if (code != 0 && !keypad)
        return code >= topRowOne && code < topRowOne + 3 ? int(code - topRowOne) : -1;
    switch (event.key()) {
        case Qt::Key_1:
            return 0;
        case Qt::Key_2:
            return 1;
        case Qt::Key_3:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

QuickCutWin::QuickCutWin(QuickCutViewModel* model)
    : model_(model), playerViewModel_(new MPlayerViewModel(std::nullopt, this)) {
    // As a child of the window the model is deleted with it, so nobody else may delete it from
    // here on.
    model_->setParent(this);
    model_->setPlayerViewModel(playerViewModel_);
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come before frameKey() is called below, because the key is built from the window title.
    setWindowTitle(AppText::textQuickCut());
    resize(1200, 700);
    // The saved frame is kept per title, so each interface language has its own.
    const QByteArray frame = tessel::Defaults::shared().value(frameKey()).toByteArray();
    addToolBar(new QuickCutToolbar(model_, this));
    page_ = new QuickCutPage(model_, playerViewModel_, this);
    setCentralWidget(page_);
    tessel::hud(page_, model_->hudManager());
    // restoreGeometry() returns false for data it cannot read, so a damaged entry is treated like
    // a missing one. The toolbar and page are already in place, which lets minimumSizeHint() take
    // them into account.
    if (frame.isEmpty() || !restoreGeometry(frame)) {
        // Placed at the size it will show with (its content may ask for more).
        resize(size().expandedTo(minimumSizeHint()));
        MWinKit::placeOverMainWindow(this);
    }
    // Any write of the close mark after construction closes the window, once.
    connect(model_, &QuickCutViewModel::winCloseMarkChanged, this, &QWidget::close, Qt::SingleShotConnection);
}

QuickCutWin::~QuickCutWin() { LogMan::shared().info(QStringLiteral("-- QuickCutWin deinit")); }

QuickCutWin* QuickCutWin::startEditor() {
    auto* model = new QuickCutViewModel;
    // With the welcome page off, the file is opened before the window's constructor calls
    // setPlayerViewModel(). If no file is opened, the model still has no parent and must be
    // deleted by hand.
    if (!AppSettings::quickcutWelcomePage().get() && !model->openMediaFile()) {
        delete model;
        return nullptr;
    }
    auto* win = new QuickCutWin(model);
    win->show();
    win->raise();
    win->activateWindow();
    return win;
}

// A title of X gives "NSWindow Frame X Window 9". The constructor and closeEvent() must get the
// same key, or the saved frame is not found again.
QString QuickCutWin::frameKey() const {
    return QStringLiteral("NSWindow Frame ") + windowTitle() + QStringLiteral(" Window 9");
}

QuickCutInspectorView* QuickCutWin::inspector() const { return page_->inspector(); }

void QuickCutWin::closeEvent(QCloseEvent* event) {
    model_->saveChunkFile();
    tessel::Defaults::shared().setValue(frameKey(), saveGeometry());
    QMainWindow::closeEvent(event);
}

// Returning false leaves the key to the caller. The focus test comes first so that letters, Space
// and Delete still reach a text field being edited.
bool QuickCutWin::handleKeyDown(const QKeyEvent& event) {
    if (model_->isTextFieldFocused() || textInputHasFocus())
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool command = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool option = mods & Qt::AltModifier;
    QuickCutViewModel& m = *model_;
    // Shift is allowed here, but with Ctrl or Alt held the press goes on to the switch below.
    if (const int zoom = zoomKeyIndex(event); zoom >= 0 && !command && !option) {
        m.setZoomLevel(zoom);
        return true;
    }
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Ctrl+Return is still reported as handled, though it toggles nothing.
            if (!command)
                m.toggleSelectedChunkProcess();
            return true;
        case Qt::Key_Space:
            if (m.player())
                m.player()->togglePause();
            return true;
        case Qt::Key_Up:
            m.stepZoomLevel(false);
            return true;
        case Qt::Key_Down:
            m.stepZoomLevel(true);
            return true;
        case Qt::Key_Right:
            // The first argument joins direction and Ctrl: 0 and 1 belong to Right, 2 and 3 to
            // Left, and the odd value means Ctrl is held.
            m.movePlayPosition(command ? 1 : 0, shift, option);
            return true;
        case Qt::Key_Left:
            m.movePlayPosition(command ? 3 : 2, shift, option);
            return true;
        case Qt::Key_Tab:
            m.selectNextChunk();
            return true;
        case Qt::Key_Escape:
            // Escape undoes one thing at a time: the first press closes the help, the next one
            // drops the selection.
            if (m.isShowPopKBHelp())
                m.setIsShowPopKBHelp(false);
            else
                m.deselectChunk();
            return true;
        case Qt::Key_C:
            m.cutAtCurrentSecond();
            return true;
        case Qt::Key_R:
            m.toggleZoomRedrawMark();
            return true;
        case Qt::Key_Z:
            if (!command)
                return false;
            shift ? m.redoCutPoints() : m.undoCutPoints();
            return true;
        case Qt::Key_S: {
            const double t = m.player() ? m.player()->currentSecond() : 0;
            for (const QCChunkPtr& c : m.chunks()) {
                // Both ends count as inside, so a time on a shared border matches two chunks. With
                // chunks 0 to 5 and 5 to 9 at second 5, the break makes the earlier one toggle
                // alone.
                if (c->t0 <= t && t <= c->t1) {
                    m.toggleChunkSelection(c->idx);
                    break;
                }
            }
            return true;
        }
        case Qt::Key_M:
            m.moveSelectedCutPointToCurrentTime();
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            m.removeSelectedCutPoints();
            return true;
        // Layouts differ in what Shift with this key reports: a US layout gives Key_Greater, a
        // French one has the period itself on Shift. Both are listed and Shift is tested
        // separately.
        case Qt::Key_Period:
        case Qt::Key_Greater:
            if (!shift)
                return false;
            m.stepSpeed(false);
            return true;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            if (!shift)
                return false;
            m.stepSpeed(true);
            return true;
        case Qt::Key_H:
            m.setIsShowPopKBHelp(!m.isShowPopKBHelp());
            return true;
        case Qt::Key_O:
            m.openMediaFile();
            return true;
        case Qt::Key_E:
            m.clearCutPoints();
            return true;
        default:
            return false;
    }
}

}  // namespace corvane
