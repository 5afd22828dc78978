/*
 * Passes construction on to the base and logs a failed drawing.
 */
#include "waveform/WaveformViewPreview.h"

#include "store/LogMan.h"

namespace corvane {

WaveformViewPreview::WaveformViewPreview(QString audioPath, Waveform::Configuration configuration,
                                         std::shared_ptr<const WaveformRenderer> renderer, QWidget* parent)
    : WaveformImageWidget(std::move(audioPath), std::move(configuration), std::move(renderer), parent) {}

void WaveformViewPreview::onDrawingFailed(const QString& description) {
    // Both places are filled in one pass, so a "%1" within the path stays as it is.
    LogMan::shared().warn(QStringLiteral("%1 (%2)").arg(description, audioPath()));
}

}  // namespace corvane
