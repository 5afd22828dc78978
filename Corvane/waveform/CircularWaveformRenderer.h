#pragma once
// The samples laid around a circle: sample i of n at i / n of a full turn from
// the positive x axis towards positive y, its distance from the centre growing
// with its amplitude; either a full circle of spokes from the centre, or a ring
// whose spokes start on an inner circle of `innerRatio` times the outer radius.

#include "waveform/WaveformRenderer.h"

namespace corvane {

class CircularWaveformRenderer : public WaveformRenderer {
public:
    struct Circle {};
    struct Ring {
        double innerRatio = 0.5;  // not clamped
    };
    using Kind = std::variant<Ring, Circle>;

    explicit CircularWaveformRenderer(Kind kind = Circle{}) : kind(kind) {}

    void render(const std::vector<float>& samples, QPainter& context, const Waveform::Configuration& configuration,
                qint64 lastOffset) const override;

    // The path that render() paints.
    QPainterPath path(const std::vector<float>& samples, const Waveform::Configuration& configuration,
                      qint64 lastOffset) const;

    Kind kind;
};

}  // namespace corvane
