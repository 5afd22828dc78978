#pragma once
// Draws a growing array of samples (oldest first) straight into the widget on
// every repaint, keeping the newest samples that fit the width and carrying the
// stripe phase between repaints; optionally pads the columns not yet reached
// with silence. The widget is not opaque.

#include <QWidget>
#include <memory>
#include <vector>

#include "waveform/Waveform.h"
#include "waveform/WaveformImageDrawer.h"
#include "waveform/WaveformRenderer.h"

namespace corvane {

class WaveformLiveCanvas : public QWidget {
    Q_OBJECT
public:
    WaveformLiveCanvas(std::vector<float> samples = {},
                       Waveform::Configuration configuration = Waveform::Configuration::standard(),
                       std::shared_ptr<const WaveformRenderer> renderer = {}, bool shouldDrawSilencePadding = false,
                       QWidget* parent = nullptr);

    void setSamples(std::vector<float> samples);
    const std::vector<float>& samples() const { return samples_; }
    void setConfiguration(const Waveform::Configuration& configuration);
    void setRenderer(std::shared_ptr<const WaveformRenderer> renderer);
    // Takes effect at once, also in the drawer.
    void setShouldDrawSilencePadding(bool pad);
    bool shouldDrawSilencePadding() const { return pad_; }
    const WaveformImageDrawer& drawer() const { return drawer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> samples_;
    Waveform::Configuration configuration_;
    std::shared_ptr<const WaveformRenderer> renderer_;
    bool pad_;
    WaveformImageDrawer drawer_;
};

}  // namespace corvane
