/*
 * Shows the player's picture centred on a plain region, with status pages laid over it. The
 * region's width goes to the player, whose size signals come back to placeStack, and that asks the
 * player for the picture's rectangle and lays out the children. The player's cover and init state
 * decide through refreshOverlays which pages show. A change of media runs both steps, after
 * creating the video view if there is none yet.
 */
#include "quickcut/views/QuickCutPreviewView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include "TesselKit/foundation/Colors.h"
#include "player/MPlayerView.h"
#include "player/VideoView.h"
#include "player/MPlayerViewModel.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "store/MSandbox.h"
#include "texts/AppText.h"

namespace corvane {

namespace {
// Resolved at the moment of the call, so a stored result goes stale when the theme changes.
QColor regionBackground() {
    return tessel::DynamicColor(QStringLiteral("#eeeeee"), QStringLiteral("#161616")).resolve();
}
}  // namespace

QuickCutPreviewView::QuickCutPreviewView(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent)
    : QWidget(parent), model_(model), player_(player) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stack_ = new QWidget(this);
    loading_ = new QLabel(AppText::textLoadingMedia(), stack_);
    loading_->setAlignment(Qt::AlignCenter);
    // A child of this view and not of stack_, unlike the loading text and the spinner row. Hiding
    // the stack does not hide it, so refreshOverlays tests for media itself.
    audioCover_ = new QWidget(this);
    audioCover_->setAutoFillBackground(true);
    auto* coverRow = new QHBoxLayout(audioCover_);
    audioIcon_ = new QLabel(audioCover_);
    coverRow->addWidget(audioIcon_, 0, Qt::AlignCenter);
    initializing_ = new QWidget(stack_);
    initializing_->setAutoFillBackground(true);
    auto* initRow = new QHBoxLayout(initializing_);
    initRow->setSpacing(6);
    initRow->addStretch(1);
    initRow->addWidget(new qc::Spinner(16, initializing_));
    initRow->addWidget(new QLabel(AppText::textInitializingMedia(), initializing_));
    initRow->addStretch(1);

    connect(model_, &QuickCutViewModel::mediaURLChanged, this, &QuickCutPreviewView::mediaChanged);
    connect(model_, &QuickCutViewModel::playableURLChanged, this, &QuickCutPreviewView::mediaChanged);
    connect(player_, &MPlayerViewModel::viewWidthChanged, this, &QuickCutPreviewView::placeStack);
    connect(player_, &MPlayerViewModel::viewHeightChanged, this, &QuickCutPreviewView::placeStack);
    connect(player_, &MPlayerViewModel::coverChanged, this, &QuickCutPreviewView::refreshOverlays);
    connect(player_, &MPlayerViewModel::initStateChanged, this, &QuickCutPreviewView::refreshOverlays);
    // Palettes and the icon pixmap hold fixed colours and are rebuilt by refreshOverlays; update()
    // is for the background, which paintEvent draws.
    qc::onThemeChange(this, [this] {
        refreshOverlays();
        update();
    });
    mediaChanged();
}

// Serves both URL signals. With a media URL but no playable one yet, the stack and its overlays
// are laid out without a video view, which is added on a later call.
void QuickCutPreviewView::mediaChanged() {
    const auto& url = model_->mediaURL();
    stack_->setVisible(url.has_value());
    if (!url)
        return;
    // One video view for the window, made for the first media the probe
    // accepted: a further file is opened by the editor model on the same player.
    const auto& playable = model_->playableURL();
    if (!playerView_ && playable) {
        (void)MSandbox::shared().startAccessing(*playable);  // a file the player can't read shows as its error
        playerView_ = new MPlayerView(*playable, player_, stack_);
        // A new child starts on top of its siblings, so it is lowered beneath the overlays. It
        // also stays hidden until shown, because its parent may be visible already.
        playerView_->lower();
        playerView_->show();
    }
    placeStack();
    refreshOverlays();
}

// Reports the width of the whole region, not that of the fitted picture.
void QuickCutPreviewView::reportWidth() {
    if (player_)
        player_->setViewWidth(width());
}

void QuickCutPreviewView::showEvent(QShowEvent*) {
    reportWidth();
    // Only the first show schedules the second report, two seconds later; showing the window again
    // reports once. The timer is bound to this view and does not fire after its destruction.
    if (!shownOnce_) {
        shownOnce_ = true;
        QTimer::singleShot(2000, this, &QuickCutPreviewView::reportWidth);
    }
}

// A change of height alone reports the same width as before, so placeStack is called directly
// instead of waiting for a signal from the player.
void QuickCutPreviewView::resizeEvent(QResizeEvent*) {
    reportWidth();
    placeStack();
}

void QuickCutPreviewView::placeStack() {
    // A picture taller than the region is fitted into it, keeping its shape.
    const QRect r = player_->pictureRect(size());
    stack_->setGeometry(r);
    // Children of the stack need coordinates relative to it. For a picture of 800 by 450 at (0,
    // 75) in the region, they get 800 by 450 at (0, 0).
    const QRect inner(QPoint(0, 0), r.size());
    if (playerView_)
        playerView_->setGeometry(inner);
    loading_->setGeometry(inner);
    initializing_->setGeometry(inner);
    // The audio page covers the whole region, not only the picture.
    audioCover_->setGeometry(rect());
}

// Each overlay has its own condition, so several can be on at once. With an unknow cover while the
// player is loading, the opaque spinner row hides the loading text.
void QuickCutPreviewView::refreshOverlays() {
    const CoverType cover = player_->cover();
    loading_->setVisible(cover == CoverType::unknow);
    qc::followTextColor(loading_, &qc::secondaryText);
    audioCover_->setVisible(model_->mediaURL().has_value() && cover == CoverType::audio);
    QPalette pal = audioCover_->palette();
    pal.setColor(QPalette::Window, tessel::DynamicColor(QStringLiteral("#f6f6f6"), QColor(Qt::black)).resolve());
    audioCover_->setPalette(pal);
    const QColor iconColor = tessel::DynamicColor(QStringLiteral("#c3c3c3"), QStringLiteral("#424245")).resolve();
    audioIcon_->setPixmap(qc::symbol(QStringLiteral("waveform.and.mic"), iconColor, 100).pixmap(100, 100));
    initializing_->setVisible(player_->initState() == MPlayerInitState::loading);
    QPalette ip = initializing_->palette();
    ip.setColor(QPalette::Window, regionBackground());
    initializing_->setPalette(ip);
    // raise() orders siblings only. Inside the stack the spinner row ends above the text and the
    // video, while the audio page ends above the stack as a whole.
    loading_->raise();
    audioCover_->raise();
    initializing_->raise();
}

// Fills the entire region, which gives the bands around a fitted picture their colour.
void QuickCutPreviewView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), regionBackground()); }

}  // namespace corvane
