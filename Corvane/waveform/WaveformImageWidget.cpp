#include "waveform/WaveformImageWidget.h"

#include "TesselKit/foundation/MainThread.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include "waveform/LinearWaveformRenderer.h"

namespace corvane {

WaveformImageWidget::WaveformImageWidget(QString audioPath, Waveform::Configuration configuration,
                                         std::shared_ptr<const WaveformRenderer> renderer, QWidget* parent)
    : QWidget(parent),
      audioPath_(std::move(audioPath)),
      configuration_(std::move(configuration)),
      renderer_(renderer ? std::move(renderer) : std::make_shared<LinearWaveformRenderer>()) {}

void WaveformImageWidget::setAudioPath(const QString& path) {
    if (path == audioPath_)
        return;
    audioPath_ = path;
    updateImage(size(), audioPath_, configuration_);
}

void WaveformImageWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (image_.isNull() && pending_ == 0)
        updateImage(size(), audioPath_, configuration_);
}

void WaveformImageWidget::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), image_);
}

void WaveformImageWidget::updateImage(QSizeF size, const QString& path, const Waveform::Configuration& configuration) {
    const quint64 generation = ++generation_;
    ++pending_;
    onDrawingStarted();
    // Progress arrives on the analysing thread; it is shown only while this drawing is the newest.
    // It is posted to the main thread, not to the widget: the widget may be going away there
    // meanwhile, and only there may the pointer be read.
    QPointer<WaveformImageWidget> self(this);
    auto progress = [self, generation](double fraction) {
        tessel::postToMain([self, generation, fraction] {
            if (self && self->generation_ == generation)
                emit self->drawingProgress(fraction);
        });
    };
    drawer_.waveformImage(path, configuration.withSize(size), renderer_, progress)
        .then(this, [this, generation](QFuture<QImage> future) {
            --pending_;
            if (generation != generation_)
                return;
            try {
                image_ = future.result();
            } catch (const QException& error) {
                onDrawingFailed(QString::fromUtf8(error.what()));
                return;
            }
            update();
            onDrawingSucceeded();
        });
}

}  // namespace corvane
