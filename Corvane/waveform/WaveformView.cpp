/*
 * Passes construction on to the base; a redraw supersedes any drawing still running, whose late
 * result is then dropped.
 */
#include "waveform/WaveformView.h"

namespace corvane {

WaveformView::WaveformView(QString audioPath, Waveform::Configuration configuration,
                           std::shared_ptr<const WaveformRenderer> renderer, QWidget* parent)
    : WaveformImageWidget(std::move(audioPath), std::move(configuration), std::move(renderer), parent) {}

void WaveformView::redraw() { updateImage(size(), audioPath(), configuration()); }

}  // namespace corvane
