/*
 * Plays one file in a window of its own, with the picture above and a bar with button, slider and
 * time below. Keys, clicks and the slider go to the player core, while the view model's signals
 * bring position, play state and picture height back to the widgets. Event filters on the picture
 * area and the video view supply resizes and clicks. Colours copied from the palette are renewed
 * when the palette changes.
 */
#include "app/PlayerWin.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "TesselKit/services/TesselApp.h"
#include "app/MIcons.h"
#include "app/MWinKit.h"
#include "player/MPlayerView.h"
#include "player/MPVTrack.h"
#include "player/MPlayerViewModel.h"
#include "player/PlaybackInfo.h"
#include "player/PlayerCore.h"
#include "player/VideoView.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// The slider's resolution: 42.5 percent is step 4250, so one step is a hundredth of a percent.
constexpr int sliderSteps = 10000;

// A symbol in the text colour of the window's theme, so it reads on the bar.
QIcon barIcon(const QString& symbol, const QColor& color) {
    QImage image = MIcons::symbolicImage(symbol, 32);
    if (image.isNull())
        return MIcons::icon(symbol);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    // SourceIn takes the colour from the fill and the opacity from the symbol, so clear pixels
    // stay clear and soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// The caller doesn't own the window. The pointer is good only until the window closes, because
// closing deletes it.
PlayerWin* PlayerWin::play(const QUrl& file) {
    auto* win = new PlayerWin(file);
    win->show();
    win->raise();
    win->activateWindow();
    return win;
}

PlayerWin::PlayerWin(const QUrl& file) : QWidget(nullptr, Qt::Window), model_(new MPlayerViewModel(file, this)) {
    setObjectName(QStringLiteral("playerWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(file.toLocalFile()).fileName() + QStringLiteral(" — ") + tessel::TesselApp::displayName());
    setAutoFillBackground(true);
    // The window takes the keys; its buttons and the picture never hold the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    area_ = new QWidget(this);
    area_->installEventFilter(this);
    column->addWidget(area_, 1);
    column->addWidget(makeBar());
    // The view is a child of the area but in no layout, so placeView() alone decides its position
    // and size.
    view_ = new MPlayerView(file, model_, area_);
    if (VideoView* video = view_->videoView())
        video->installEventFilter(this);
    connect(model_, &MPlayerViewModel::viewHeightChanged, this, &PlayerWin::placeView);
    connect(model_, &MPlayerViewModel::currentTextChanged, this, &PlayerWin::showPosition);
    connect(model_, &MPlayerViewModel::durationTextChanged, this, &PlayerWin::showPosition);
    connect(model_, &MPlayerViewModel::percentageChanged, this, &PlayerWin::showPosition);
    connect(model_, &MPlayerViewModel::playStateChanged, this, &PlayerWin::showPlayState);
    // The core opens a file paused (the editor's way); this window plays it.
    connect(model_, &MPlayerViewModel::initStateChanged, this, [this] {
        // Only the first time the file is ready starts playback; a later report of the same state
        // won't resume what the user has paused.
        if (started_ || model_->initState() != MPlayerInitState::inited)
            return;
        started_ = true;
        model_->player()->resume();
    });
    resize(800, 500);
    MWinKit::placeOverMainWindow(this);
    followPalette();
    showPlayState();
    setFocus();
}

QWidget* PlayerWin::makeBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    playButton_ = new QToolButton(bar);
    playButton_->setToolTip(AppText::textPlayOrStopMediaPlayer());
    playButton_->setFocusPolicy(Qt::NoFocus);
    playButton_->setAutoRaise(true);
    connect(playButton_, &QToolButton::clicked, this, &PlayerWin::togglePause);
    progress_ = new QSlider(Qt::Horizontal, bar);
    progress_->setRange(0, sliderSteps);
    progress_->setFocusPolicy(Qt::NoFocus);
    // Seeks when the handle is let go, not at each step of a drag. Step 2500 gives 100.0 * 2500 /
    // 10000, or 25 percent.
    connect(progress_, &QSlider::sliderReleased, this,
            [this] { model_->player()->seekPercent(100.0 * progress_->value() / sliderSteps, true); });
    position_ = new QLabel(bar);
    position_->setObjectName(QStringLiteral("playerPosition"));
    row->addWidget(playButton_);
    row->addWidget(progress_, 1);
    row->addWidget(position_);
    return bar;
}

void PlayerWin::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            togglePause();
            return;
        case Qt::Key_Left:
            seekBy(-seekStep);
            return;
        case Qt::Key_Right:
            seekBy(seekStep);
            return;
        case Qt::Key_Escape:
            close();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

bool PlayerWin::eventFilter(QObject* watched, QEvent* event) {
    // The model needs the new width before placeView() asks it for the picture's rectangle. The
    // event is then passed on, unlike a left click on the video, which is consumed here.
    if (watched == area_ && event->type() == QEvent::Resize) {
        model_->setViewWidth(area_->width());
        placeView();
    } else if (view_ && watched == view_->videoView() && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        togglePause();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing until the file is loaded, so an early Space or click is ignored.
void PlayerWin::togglePause() {
    PlayerCore* core = model_->player();
    if (!core->mpv()->fileLoaded())
        return;
    core->togglePause();
}

void PlayerWin::seekBy(double seconds) {
    PlayerCore* core = model_->player();
    if (!core->mpv()->fileLoaded())
        return;
    const PlaybackInfo& info = core->info();
    // The engine's own position: the shown one is refreshed only while playing.
    double target = mpvprop::number(core->mpv()->mpv(), "time-pos") + seconds;
    // Limits the target to the file: 58 s plus 5 in a file of 60 s gives 60, and 3 s minus 5 gives
    // 0. While the duration is unknown or zero there is no upper limit.
    if (info.videoDuration && info.videoDuration->second > 0)
        target = std::min(target, info.videoDuration->second);
    core->seekAbsolute(std::max(0.0, target));
}

void PlayerWin::showPosition() {
    position_->setText(model_->currentText() + QStringLiteral(" / ") + model_->durationText());
    // While the user drags, playback must not pull the handle away. Setting the value from code
    // doesn't emit sliderReleased, so no seek follows from it. A percentage of 33.333 rounds to
    // step 3333.
    if (!progress_->isSliderDown())
        progress_->setValue(int(std::lround(model_->percentage() / 100 * sliderSteps)));
}

void PlayerWin::showPlayState() {
    if (!playButton_)
        return;
    const bool playing = model_->playState() == MPlayState::playing;
    // The colour is painted into the icon, so the icon has to be made again for a new palette as
    // well as for a new play state.
    playButton_->setIcon(barIcon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                 palette().color(QPalette::WindowText)));
}

// The rectangle is in the area's own coordinates, which are those of the view's parent.
void PlayerWin::placeView() { view_->setGeometry(model_->pictureRect(area_->size())); }

void PlayerWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The video backdrop and the button icon both hold copies of palette colours, which Qt
        // doesn't update by itself.
        followPalette();
        showPlayState();
    }
}

void PlayerWin::followPalette() {
    if (view_ && view_->videoView())
        view_->videoView()->setBackdrop(palette().color(QPalette::Window));
}

}  // namespace corvane
