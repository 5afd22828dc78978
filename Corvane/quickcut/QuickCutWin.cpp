#include "quickcut/QuickCutWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>

#include "TesselKit/services/KitKeys.h"
#include "player/VideoView.h"  // before MPlayerView.h, which only declares it
#include "player/MPlayerView.h"
#include "player/MPlayerViewModel.h"
#include "quickcut/QuickCutInspectorView.h"
#include "quickcut/QuickCutViewModel.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "texts/AppText.h"
#include "waveform/WaveformView.h"

namespace corvane {

QuickCutWin::QuickCutWin(QuickCutViewModel* model)
    : model_(model), playerViewModel_(new MPlayerViewModel(std::nullopt, this)) {
    model_->setParent(this);
    model_->setPlayerViewModel(playerViewModel_);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AppText::textQuickCut());
    resize(1200, 700);
    // The saved frame is kept per title, so each interface language has its own.
    const QByteArray frame = QSettings().value(frameKey()).toByteArray();
    if (!frame.isEmpty())
        restoreGeometry(frame);
    buildToolbar();

    pages_ = new QStackedWidget;
    auto* manual = new QLabel(AppText::get(QStringLiteral("textQuickCut")));
    manual->setAlignment(Qt::AlignCenter);
    pages_->addWidget(manual);
    pages_->addWidget(buildEditorPage());
    setCentralWidget(pages_);
    const auto showPage = [this] { pages_->setCurrentIndex(model_->isShowManual() ? 0 : 1); };
    showPage();
    connect(model_, &QuickCutViewModel::isShowManualChanged, this, showPage);
    connect(model_, &QuickCutViewModel::mediaURLChanged, this, &QuickCutWin::mediaChanged);
    connect(model_, &QuickCutViewModel::wavStateChanged, this, &QuickCutWin::wavChanged);
    connect(model_, &QuickCutViewModel::waveformZoomLevelChanged, this, &QuickCutWin::layoutWaveform);
    // Any write of the close mark after construction closes the window, once.
    connect(model_, &QuickCutViewModel::winCloseMarkChanged, this, &QWidget::close, Qt::SingleShotConnection);
}

QuickCutWin::~QuickCutWin() { LogMan::shared().info(QStringLiteral("-- QuickCutWin deinit")); }

QuickCutWin* QuickCutWin::startEditor() {
    auto* model = new QuickCutViewModel;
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

QString QuickCutWin::frameKey() const { return QStringLiteral("NSWindow Frame ") + windowTitle() + QStringLiteral(" Window 9"); }

void QuickCutWin::buildToolbar() {
    auto* bar = addToolBar(QStringLiteral("cutToolbar"));
    bar->setObjectName(QStringLiteral("cutToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    bar->addAction(QIcon::fromTheme(QStringLiteral("document-open")), AppText::get(QStringLiteral("textAddFile")),
                   this, [this] { model_->openMediaFile(); });
    bar->addAction(QIcon::fromTheme(QStringLiteral("help-contents")), AppText::get(QStringLiteral("textManual")), this,
                   [this] { model_->setIsShowManual(!model_->isShowManual()); });
}

QWidget* QuickCutWin::buildEditorPage() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QSplitter(Qt::Vertical);
    playerBox_ = new QWidget;
    new QVBoxLayout(playerBox_);
    playerBox_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(playerBox_);
    waveformArea_ = new QScrollArea;
    waveformArea_->setWidgetResizable(false);
    waveformArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    waveformArea_->setMinimumHeight(120);
    column->addWidget(waveformArea_);
    column->setStretchFactor(0, 3);
    column->setStretchFactor(1, 1);
    row->addWidget(column, 1);
    inspector_ = new QuickCutInspectorView(model_);
    inspector_->setFixedWidth(300);
    row->addWidget(inspector_);
    return page;
}

void QuickCutWin::mediaChanged() {
    // The first media reaches the player through its view; later ones the model
    // hands to the core itself.
    if (playerView_ || !model_->mediaURL())
        return;
    playerView_ = new MPlayerView(*model_->mediaURL(), playerViewModel_);
    playerBox_->layout()->addWidget(playerView_);
}

void QuickCutWin::wavChanged() {
    if (model_->wavState() != CutMediaWavState::wavDone || !model_->mediaWavURL())
        return;
    const QString path = model_->mediaWavURL()->toLocalFile();
    if (waveform_) {
        waveform_->setAudioPath(path);
        return;
    }
    const bool light = tessel::KitKeys::colorSchemeLight().get();
    waveform_ = new WaveformView(path, Waveform::quickCutConfiguration(AppSettings::quickcutWaveStripedStyle().get(), light));
    waveform_->installEventFilter(this);
    connect(waveform_, &WaveformView::drawingStarted, model_, [this] { model_->setWaveformState(WaveformState::drawing); });
    connect(waveform_, &WaveformView::drawingDone, model_, [this] { model_->setWaveformState(WaveformState::drawDone); });
    connect(waveform_, &WaveformView::drawingFailed, model_, [this] {
        model_->setWaveformState(WaveformState::drawDone);
        model_->setWaveformNoAudioChannel(true);
    });
    connect(model_, &QuickCutViewModel::zoomRedrawMarkChanged, waveform_, &WaveformView::redraw);
    waveformArea_->setWidget(waveform_);
    layoutWaveform();
}

void QuickCutWin::layoutWaveform() {
    if (!waveform_)
        return;
    const QSize viewport = waveformArea_->viewport()->size();
    const QSize size(int(viewport.width() * model_->waveformZoomLevel()), viewport.height());
    if (waveform_->size() == size)
        return;
    waveform_->resize(size);
    waveform_->redraw();
}

void QuickCutWin::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutWaveform();
}

bool QuickCutWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == waveform_ && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        model_->clickOnWaveform(mouse->position().x(), waveform_->width());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void QuickCutWin::closeEvent(QCloseEvent* event) {
    model_->saveChunkFile();
    QSettings().setValue(frameKey(), saveGeometry());
    QMainWindow::closeEvent(event);
}

bool QuickCutWin::handleKeyDown(const QKeyEvent& event) {
    std::printf("key %d\n", event.key());
    if (model_->isTextFieldFocused() || textInputHasFocus())
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool command = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool option = mods & Qt::AltModifier;
    QuickCutViewModel& m = *model_;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!command)
            m.toggleSelectedChunkProcess();
        return true;
    case Qt::Key_Space:
        if (m.player())
            m.player()->togglePause();
        return true;
    case Qt::Key_Up: m.stepZoomLevel(false); return true;
    case Qt::Key_Down: m.stepZoomLevel(true); return true;
    case Qt::Key_Right: m.movePlayPosition(command ? 1 : 0, shift, option); return true;
    case Qt::Key_Left: m.movePlayPosition(command ? 3 : 2, shift, option); return true;
    case Qt::Key_Tab: m.selectNextChunk(); return true;
    case Qt::Key_Escape:
        if (m.isShowPopKBHelp())
            m.setIsShowPopKBHelp(false);
        else
            m.deselectChunk();
        return true;
    case Qt::Key_C: m.cutAtCurrentSecond(); return true;
    case Qt::Key_R: m.toggleZoomRedrawMark(); return true;
    case Qt::Key_Z:
        if (!command)
            return false;
        shift ? m.redoCutPoints() : m.undoCutPoints();
        return true;
    case Qt::Key_S: {
        const double t = m.player() ? m.player()->currentSecond() : 0;
        for (const QCChunkPtr& c : m.chunks()) {
            if (c->t0 <= t && t <= c->t1) {
                m.toggleChunkSelection(c->idx);
                break;
            }
        }
        return true;
    }
    case Qt::Key_M: m.moveSelectedCutPointToCurrentTime(); return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: m.removeSelectedCutPoints(); return true;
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
    case Qt::Key_1: m.setZoomLevel(0); return true;
    case Qt::Key_2: m.setZoomLevel(1); return true;
    case Qt::Key_3: m.setZoomLevel(2); return true;
    case Qt::Key_H: m.setIsShowPopKBHelp(!m.isShowPopKBHelp()); return true;
    case Qt::Key_O: m.openMediaFile(); return true;
    case Qt::Key_E: m.clearCutPoints(); return true;
    default: return false;
    }
}

}  // namespace corvane
