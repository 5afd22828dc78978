#pragma once
// A self-contained waveform image of one audio file: draws when first shown
// without an image and when its file changes; a failed drawing is logged as a
// warning to the global log and the previous image stays.

#include "waveform/WaveformImageWidget.h"

namespace corvane {

class WaveformViewPreview : public WaveformImageWidget {
    Q_OBJECT
public:
    WaveformViewPreview(QString audioPath, Waveform::Configuration configuration = Waveform::Configuration::standard(),
                        std::shared_ptr<const WaveformRenderer> renderer = {}, QWidget* parent = nullptr);

private:
    void onDrawingFailed(const QString& description) override;
};

}  // namespace corvane
