#pragma once
// The shared body of the two waveform image views: shows the last waveform image
// stretched over the whole widget, and draws a new one off the main thread at
// the widget's current size when asked. A resize only stretches the image.
// Only the newest drawing's result is kept: an older one that finishes later
// (another file, another zoom width) is dropped.

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

#include "waveform/Waveform.h"
#include "waveform/WaveformImageDrawer.h"
#include "waveform/WaveformRenderer.h"

namespace corvane {

class WaveformImageWidget : public QWidget {
    Q_OBJECT
public:
    const QString& audioPath() const { return audioPath_; }
    // Draws the new file (the old image stays until the new one arrives).
    void setAudioPath(const QString& path);
    // Used from the next drawing on.
    void setConfiguration(const Waveform::Configuration& configuration) { configuration_ = configuration; }
    const Waveform::Configuration& configuration() const { return configuration_; }
    void setRenderer(std::shared_ptr<const WaveformRenderer> renderer) { renderer_ = std::move(renderer); }

    // The last image drawn; null until the first drawing succeeds.
    const QImage& waveformImage() const { return image_; }
    bool isDrawing() const { return pending_ > 0; }

    // Draws `path` at `size` (points) with `configuration`; returns at once.
    void updateImage(QSizeF size, const QString& path, const Waveform::Configuration& configuration);

signals:
    // Fractions 0 to 1 of the newest drawing's analysis.
    void drawingProgress(double fraction);

protected:
    WaveformImageWidget(QString audioPath, Waveform::Configuration configuration,
                        std::shared_ptr<const WaveformRenderer> renderer, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    virtual void onDrawingStarted() {}
    virtual void onDrawingSucceeded() {}
    virtual void onDrawingFailed(const QString& description) { Q_UNUSED(description); }

private:
    QString audioPath_;
    Waveform::Configuration configuration_;
    std::shared_ptr<const WaveformRenderer> renderer_;
    WaveformImageDrawer drawer_;
    QImage image_;
    quint64 generation_ = 0;
    int pending_ = 0;
};

}  // namespace corvane
