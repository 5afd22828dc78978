#include "quickcut/views/QuickCutWaveformView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/KitKeys.h"
#include "player/MPlayerViewModel.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/CutPointFlag.h"
#include "quickcut/views/CuttedSegmentView.h"
#include "quickcut/views/QCViewStyle.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "texts/AppText.h"
#include "waveform/WaveformView.h"

namespace corvane {

QuickCutWaveformView::QuickCutWaveformView(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent)
    : QWidget(parent), model_(model), player_(player) {
    setFixedHeight(barHeight + scrollbarHeight);
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    scroller_->setWidget(content_);

    noAudio_ = new QLabel(AppText::textNoAudioChannel(), content_);
    noAudio_->setAlignment(Qt::AlignCenter);
    qc::followTextColor(noAudio_, &qc::tertiaryText);
    noAudio_->setAttribute(Qt::WA_TransparentForMouseEvents);

    if (const auto& wav = model_->mediaWavURL()) {
        waveform_ = new WaveformView(wav->toLocalFile(), configuration(), {}, content_);
        waveform_->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(waveform_, &WaveformView::drawingStarted, model_,
                [m = model_] { m->setWaveformState(WaveformState::drawing); });
        connect(waveform_, &WaveformView::drawingDone, model_,
                [m = model_] { m->setWaveformState(WaveformState::drawDone); });
        connect(waveform_, &WaveformView::drawingFailed, model_, [m = model_](const QString& why) {
            LogMan::shared().error(QStringLiteral("Waveform drawing failed: ") + why);
            // Nothing is drawing any more: the strip takes clicks again.
            m->setWaveformState(WaveformState::drawDone);
        });
    }

    playhead_ = new QWidget(content_);
    playhead_->setAttribute(Qt::WA_TransparentForMouseEvents);
    playhead_->setAutoFillBackground(true);

    progressRow_ = new QWidget(this);
    progressRow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(progressRow_);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(new qc::Spinner(16, progressRow_));
    progressText_ = new QLabel(progressRow_);
    row->addWidget(progressText_);
    row->addStretch(1);

    qc::onClickAtLocation(content_, [this](QPoint at) {
        if (model_ && model_->waveformState() == WaveformState::drawDone)
            clickAt(at.x());
    });

    connect(model_, &QuickCutViewModel::waveformZoomLevelChanged, this, &QuickCutWaveformView::relayout);
    // The progress row names the zoom level.
    connect(model_, &QuickCutViewModel::waveformZoomLevelChanged, this, &QuickCutWaveformView::refreshState);
    connect(model_, &QuickCutViewModel::waveformStateChanged, this, &QuickCutWaveformView::refreshState);
    connect(model_, &QuickCutViewModel::waveformNoAudioChannelChanged, this, &QuickCutWaveformView::refreshState);
    connect(model_, &QuickCutViewModel::chunksChanged, this, &QuickCutWaveformView::rebuildChunks);
    connect(model_, &QuickCutViewModel::scrollCurrentMarkChanged, this, &QuickCutWaveformView::scrollToPlayhead);
    connect(model_, &QuickCutViewModel::zoomRedrawMarkChanged, this, &QuickCutWaveformView::redrawWaveform);
    if (player_)
        connect(player_, &MPlayerViewModel::percentageChanged, this, &QuickCutWaveformView::placePlayhead);
    qc::onThemeChange(this, [this] {
        refreshState();
        update();
    });
    rebuildChunks();
    refreshState();
}

Waveform::Configuration QuickCutWaveformView::configuration() {
    return Waveform::quickCutConfiguration(AppSettings::quickcutWaveStripedStyle().get(),
                                           tessel::KitKeys::colorSchemeLight().get());
}

double QuickCutWaveformView::contentWidth() const {
    // The scroller spans the strip (no frame, no vertical bar): its width is the visible width.
    return width() * (model_ ? model_->waveformZoomLevel() : 1.0);
}

void QuickCutWaveformView::resizeEvent(QResizeEvent*) {
    scroller_->setGeometry(rect());
    progressRow_->setGeometry(rect());
    relayout();
}

void QuickCutWaveformView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    qc::strokeRounded(p, rect(), 4, qc::faintLineColor());
}

void QuickCutWaveformView::relayout() {
    const int w = int(std::lround(contentWidth()));
    const int h = barHeight;
    content_->setFixedSize(w, h);
    noAudio_->setGeometry(0, 0, w, h);
    if (waveform_)
        waveform_->setGeometry(0, 0, w, h);
    scroller_->horizontalScrollBar()->setRange(0, std::max(0, w - width()));
    placeChunks();
    placePlayhead();
}

void QuickCutWaveformView::rebuildChunks() {
    qDeleteAll(chips_);
    qDeleteAll(flags_);
    chips_.clear();
    flags_.clear();
    const double w = contentWidth();
    for (const QCChunkPtr& c : model_->chunks()) {
        auto* chip = new CuttedSegmentView(model_, c, w, content_);
        chip->show();
        chips_ << chip;
    }
    for (const QCChunkPtr& c : model_->chunks()) {
        auto* flag = new CutPointFlag(model_, c, w, content_);
        flag->show();
        flags_ << flag;
    }
    placeChunks();
}

void QuickCutWaveformView::placeChunks() {
    const double w = contentWidth();
    const int h = content_->height();
    // Running sums, so the chips tile the whole width without rounding gaps.
    double share = 0;
    for (CuttedSegmentView* chip : chips_) {
        const int left = int(std::lround(w * share));
        share += chip->chunk()->percent;
        const int right = int(std::lround(w * share));
        chip->setContainerWidth(w);
        chip->setGeometry(left, h - CuttedSegmentView::height, std::max(0, right - left), CuttedSegmentView::height);
    }
    for (CutPointFlag* flag : flags_) {
        flag->setContainerWidth(w);
        flag->raise();
    }
}

void QuickCutWaveformView::placePlayhead() {
    const double pct = player_ ? player_->percentage() : 0;
    const int x = int(std::lround(pct / 100.0 * content_->width()));
    playhead_->setGeometry(x, 0, 1, content_->height());
}

void QuickCutWaveformView::refreshState() {
    const bool drawing = model_->waveformState() == WaveformState::drawing;
    progressRow_->setVisible(drawing);
    progressText_->setText(AppText::textGeneratingAudioWaveform() + QStringLiteral(" (") +
                           tessel::fixed0Text(model_->waveformZoomLevel()) + QStringLiteral("X)"));
    playhead_->setVisible(!drawing);
    QPalette pal = playhead_->palette();
    pal.setColor(QPalette::Window, tessel::isLightScheme() ? tessel::withAlpha(qc::systemIndigo(), 0.6) : qc::systemBlue());
    playhead_->setPalette(pal);
    noAudio_->setVisible(model_->waveformNoAudioChannel());
}

void QuickCutWaveformView::clickAt(double x) {
    if (model_)
        model_->clickOnWaveform(x, content_->width());
}

void QuickCutWaveformView::scrollToPlayhead() {
    relayout();
    const double fraction = player_ ? player_->percentage() / 100.0 : 0;
    const int range = std::max(0, content_->width() - width());
    scroller_->horizontalScrollBar()->setValue(int(std::lround(fraction * range)));
}

void QuickCutWaveformView::redrawWaveform() {
    if (!waveform_)
        return;
    waveform_->setConfiguration(configuration());
    waveform_->redraw();
}

}  // namespace corvane
