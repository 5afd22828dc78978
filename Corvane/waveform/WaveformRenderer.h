#pragma once
// A renderer draws waveform samples (one per device-pixel column, 0 full scale,
// 1 silence) into a painter in the configuration's point space. The drawer hands
// it the stripe phase `lastOffset` of live drawing.

#include <QPainterPath>
#include <QtGlobal>
#include <vector>

#include "waveform/Waveform.h"

class QPainter;

namespace corvane {

class WaveformRenderer {
public:
    virtual ~WaveformRenderer() = default;
    virtual void render(const std::vector<float>& samples, QPainter& context,
                        const Waveform::Configuration& configuration, qint64 lastOffset) const = 0;
};

// Paints `path` in the configuration's style: filled, outlined, a vertical
// gradient from y = 0 to y = height (clipped to the path or its widened outline),
// or stroked bars. An empty gradient colour list paints nothing.
void applyStyle(QPainter& context, const QPainterPath& path, const Waveform::Configuration& configuration);

// Sample columns from one bar to the next: trunc(width + spacing) * trunc(scale),
// at least 1 (a scale below 1 counts as 1 so the grid stays defined).
qint64 stripePeriod(const Waveform::Configuration& configuration);
// trunc(scale), at least 1.
qint64 stripeScaleStep(const Waveform::Configuration& configuration);
// Whether sample column `x` carries a bar.
bool isStripeColumn(qint64 x, const Waveform::Configuration& configuration);

}  // namespace corvane
