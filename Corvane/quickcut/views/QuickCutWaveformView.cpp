/*
 * Lays out a zoomable strip inside a scroll area: ruler, waveform, playhead, chips and flags are
 * children of one content widget whose width is the visible width times the zoom level. Model
 * signals drive it: zoom changes the layout, new chunks rebuild chips and flags, and the drawing
 * state switches between progress row and playhead. Clicks fall through the mouse-transparent
 * children to the content widget and go to the model with the content's width. Colours are looked
 * up again on a theme change, which also redraws the waveform.
 */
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

namespace {

// Rounds to whole seconds first, so 59.6 reads "1:00". Hours appear from 3600 seconds on: 125
// gives "2:05" and 3725 gives "1:02:05".
QString rulerText(double second) {
    const auto s = qint64(std::llround(second));
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QuickCutTimeRuler::QuickCutTimeRuler(QuickCutViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    // A font sized in pixels reports a point size of -1; the lower bound of 7 covers that case
    // too.
    f.setPointSizeF(std::max(7.0, f.pointSizeF() * 0.8));
    setFont(f);
}

// The steps must stay in ascending order, as the first one wide enough for the label plus a 12
// pixel gap wins. With 1000 pixels for 600 seconds and a label 30 wide, 42 pixels are needed: 15
// seconds give 25, 30 seconds give 50, so the step is 30. If even ten hours are too narrow, the
// step is a day.
double QuickCutTimeRuler::step(double pixelsPerSecond, int labelWidth) {
    static const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000, 36000};
    for (double s : steps)
        if (s * pixelsPerSecond >= labelWidth + 12)
            return s;
    return 86400;
}

QList<QuickCutTimeRuler::Mark> QuickCutTimeRuler::marks() const {
    QList<Mark> list;
    const double duration = model_ ? model_->mediaDuration() : 0;
    if (duration <= 0 || width() <= 0)
        return list;
    const QFontMetrics fm(font());
    const double perSecond = width() / duration;
    // The text of the full duration has at least as many digits as that of an earlier mark, so it
    // stands for the label width when the step is chosen.
    const double every = step(perSecond, fm.horizontalAdvance(rulerText(duration)));
    for (double t = 0; t <= duration + 1e-9; t += every) {
        Mark m;
        m.second = t;
        m.x = int(std::lround(t * perSecond));
        m.text = rulerText(t);
        const int w = fm.horizontalAdvance(m.text);
        // The last label stays inside the strip.
        const int left = std::min(m.x + 3, width() - w - 2);
        // Stops once the shifted label would end left of its own tick. In a strip 1000 wide with a
        // label 30 wide, a tick at 998 keeps its label at 968, but a tick at 999 is dropped. A
        // mark exactly at the end is therefore not shown.
        if (left < m.x - w)
            break;
        m.label = QRect(left, 0, w, rulerHeight - 1);
        list << m;
    }
    return list;
}

void QuickCutTimeRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ink = QuickCutWaveformView::waveColor();
    p.setPen(ink);
    p.drawLine(0, rulerHeight - 1, width(), rulerHeight - 1);
    // Marks are worked out afresh on each paint, so a new width or duration needs no more than a
    // repaint.
    for (const Mark& m : marks()) {
        p.drawLine(m.x, 4, m.x, rulerHeight - 1);
        p.drawText(m.label, Qt::AlignLeft | Qt::AlignVCenter, m.text);
    }
}

QColor QuickCutWaveformView::groundColor() { return tessel::isLightScheme() ? QColor(0xfa, 0xfa, 0xfc) : QColor(0x1c, 0x1c, 0x20); }

QColor QuickCutWaveformView::waveColor() { return tessel::isLightScheme() ? QColor(0x2e, 0x32, 0x48) : QColor(0xdc, 0xde, 0xea); }

// The model must not be null, since it is read and connected here without a check. The player may
// be null; the playhead then stays at the start.
QuickCutWaveformView::QuickCutWaveformView(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent)
    : QWidget(parent), model_(model), player_(player) {
    // The scroll bar is always on and has its own height here, so it sits below the content
    // instead of covering its lower edge.
    setFixedHeight(barHeight + scrollbarHeight);
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size relayout() gives it; a resizable widget would be fitted to the
    // viewport and the zoom lost.
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(true);
    scroller_->setWidget(content_);
    // Siblings stack in the order they are made: ruler, label, waveform, playhead, and later the
    // chips and flags above them.
    ruler_ = new QuickCutTimeRuler(model_, content_);

    noAudio_ = new QLabel(AppText::textNoAudioChannel(), content_);
    noAudio_->setAlignment(Qt::AlignCenter);
    qc::followTextColor(noAudio_, &qc::tertiaryText);
    noAudio_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Without a WAV file at construction waveform_ stays null for the life of the strip, which is
    // why relayout() and redrawWaveform() test it.
    if (const auto& wav = model_->mediaWavURL()) {
        waveform_ = new WaveformView(wav->toLocalFile(), configuration(), {}, content_);
        waveform_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The model is the context object of these connections, so they end with it and the
        // lambdas don't run on a destroyed model.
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

    // A child of the strip, not of the scrolled content, so the progress text stays centred in
    // view at any scroll position.
    progressRow_ = new QWidget(this);
    progressRow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(progressRow_);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(new qc::Spinner(16, progressRow_));
    progressText_ = new QLabel(progressRow_);
    row->addWidget(progressText_);
    row->addStretch(1);

    // Clicks are dropped unless the waveform state is drawDone.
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
    // refreshState() renews the palettes, but the wave's colour is part of its configuration and
    // needs a redraw of its own; update() repaints the border.
    qc::onThemeChange(this, [this] {
        refreshState();
        redrawWaveform();
        update();
    });
    // Sizes at this point are provisional; the first resizeEvent() runs relayout() and puts
    // everything in place.
    rebuildChunks();
    refreshState();
}

Waveform::Configuration QuickCutWaveformView::configuration() {
    const Waveform::Configuration base = Waveform::quickCutConfiguration(AppSettings::quickcutWaveStripedStyle().get(),
                                                                         tessel::KitKeys::colorSchemeLight().get());
    // The strip's own ground and ink: the light grey of the base looks washed out on it.
    Waveform::Style style = base.style();
    // Recolours the striped style in place and keeps its other settings; any other style is
    // replaced by a plain fill. The transparent background passed below lets the content's ground
    // show through.
    if (auto* striped = std::get_if<Waveform::StyleKind::Striped>(&style))
        striped->config.color = waveColor();
    else
        style = Waveform::StyleKind::Filled{waveColor()};
    return base.with({}, QColor(Qt::transparent), style);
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

// The content is resized first, because placeChunks() and placePlayhead() read its size.
void QuickCutWaveformView::relayout() {
    const int w = int(std::lround(contentWidth()));
    const int h = barHeight;
    content_->setFixedSize(w, h);
    noAudio_->setGeometry(0, 0, w, h);
    ruler_->setGeometry(0, 0, w, QuickCutTimeRuler::rulerHeight);
    if (waveform_)
        waveform_->setGeometry(0, QuickCutTimeRuler::rulerHeight, w, h - QuickCutTimeRuler::rulerHeight);
    // Set by hand so that the range already fits when scrollToPlayhead() sets a value, which Qt
    // clamps to the range. At 800 visible pixels and zoom 4 the content is 3200 wide and the range
    // ends at 2400.
    scroller_->horizontalScrollBar()->setRange(0, std::max(0, w - width()));
    placeChunks();
    placePlayhead();
}

// Deletes the old widgets and makes one chip and one flag per chunk. The flags come in a second
// loop so that they stack above all the chips.
void QuickCutWaveformView::rebuildChunks() {
    qDeleteAll(chips_);
    qDeleteAll(flags_);
    chips_.clear();
    flags_.clear();
    const double w = contentWidth();
    for (const QCChunkPtr& c : model_->chunks()) {
        auto* chip = new CuttedSegmentView(model_, c, w, content_);
        // A child added to a parent that is already visible stays hidden until it is shown.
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
        // Despite its name, percent is used as a fraction of 1. Three chunks of a third each on
        // 1000 pixels span 0 to 333, 333 to 667 and 667 to 1000: each right edge is the next left
        // edge.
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

// The player's percentage runs to 100, unlike a chunk's share: 25 on a content 3200 wide puts the
// line at 800.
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
    // The playhead and the content are plain widgets filled with their Window colour, so changing
    // the palette is what recolours them.
    QPalette pal = playhead_->palette();
    pal.setColor(QPalette::Window, tessel::isLightScheme() ? tessel::withAlpha(qc::systemIndigo(), 0.6) : qc::systemBlue());
    playhead_->setPalette(pal);
    noAudio_->setVisible(model_->waveformNoAudioChannel());
    QPalette ground = content_->palette();
    ground.setColor(QPalette::Window, groundColor());
    content_->setPalette(ground);
    ruler_->update();
}

void QuickCutWaveformView::clickAt(double x) {
    if (model_)
        model_->clickOnWaveform(x, content_->width());
}

// Lays out first, since the range depends on the current zoom. The scroll value takes the same
// fraction of the range as the playback has of the duration: at 25 percent, 800 visible and 3200
// in all, it is 600, and the playhead at 800 shows 200 pixels into the view, again a quarter.
void QuickCutWaveformView::scrollToPlayhead() {
    relayout();
    const double fraction = player_ ? player_->percentage() / 100.0 : 0;
    const int range = std::max(0, content_->width() - width());
    scroller_->horizontalScrollBar()->setValue(int(std::lround(fraction * range)));
}

void QuickCutWaveformView::redrawWaveform() {
    if (!waveform_)
        return;
    // The configuration is built anew before the redraw, so changed style settings and theme
    // colours take effect.
    waveform_->setConfiguration(configuration());
    waveform_->redraw();
}

}  // namespace corvane
