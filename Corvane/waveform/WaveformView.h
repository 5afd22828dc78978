#pragma once
// The waveform of one audio file in the quick-cut editor's strip. It draws when
// first shown without an image, when its file changes and on redraw() (the
// editor's redraw signal: a zoom change or the R key), never on a mere resize.
// The editor maps drawingStarted/drawingDone to its drawing state; a failed
// drawing (no audio, unreadable file, zero width) reports drawingFailed.

#include "waveform/WaveformImageWidget.h"

namespace corvane {

class WaveformView : public WaveformImageWidget {
    Q_OBJECT
public:
    WaveformView(QString audioPath, Waveform::Configuration configuration = Waveform::Configuration::standard(),
                 std::shared_ptr<const WaveformRenderer> renderer = {}, QWidget* parent = nullptr);

public slots:
    // Draws anew at the current size with the current configuration.
    void redraw();

signals:
    void drawingStarted();
    void drawingDone();
    void drawingFailed(const QString& description);

private:
    void onDrawingStarted() override { emit drawingStarted(); }
    void onDrawingSucceeded() override { emit drawingDone(); }
    void onDrawingFailed(const QString& description) override { emit drawingFailed(description); }
};

}  // namespace corvane
