/*
 * Holds the live samples and paints them through its own drawer, which keeps the stripe phase from
 * one paint to the next. The setters only store their value and ask for a repaint, so several
 * changes in a row can end in one drawing.
 */
#include "waveform/WaveformLiveCanvas.h"

#include <QPainter>

#include "waveform/LinearWaveformRenderer.h"

namespace corvane {

WaveformLiveCanvas::WaveformLiveCanvas(std::vector<float> samples, Waveform::Configuration configuration,
                                       std::shared_ptr<const WaveformRenderer> renderer, bool shouldDrawSilencePadding,
                                       QWidget* parent)
    : QWidget(parent),
      samples_(std::move(samples)),
      configuration_(std::move(configuration)),
      renderer_(renderer ? std::move(renderer) : std::make_shared<LinearWaveformRenderer>()),
      pad_(shouldDrawSilencePadding) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void WaveformLiveCanvas::setSamples(std::vector<float> samples) {
    samples_ = std::move(samples);
    update();
}

void WaveformLiveCanvas::setConfiguration(const Waveform::Configuration& configuration) {
    configuration_ = configuration;
    update();
}

void WaveformLiveCanvas::setRenderer(std::shared_ptr<const WaveformRenderer> renderer) {
    // A null renderer keeps the present one, so paintEvent can dereference the pointer unchecked.
    if (renderer)
        renderer_ = std::move(renderer);
    update();
}

void WaveformLiveCanvas::setShouldDrawSilencePadding(bool pad) {
    pad_ = pad;
    drawer_.shouldDrawSilencePadding = pad;
    update();
}

void WaveformLiveCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor sets only pad_; the drawer starts with false and gets the value here, before
    // the first paint.
    drawer_.shouldDrawSilencePadding = pad_;
}

void WaveformLiveCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawer_.drawWaveform(samples_, painter, configuration_.withSize(size()), *renderer_);
}

}  // namespace corvane
