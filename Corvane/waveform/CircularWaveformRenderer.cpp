/*
 * Turns samples into a painter path around the centre of the configured size and paints it with
 * the inherited applyStyle. The kind chooses between the circle and the ring; both share the same
 * geometry, angles and stripe test. Samples are inverted on the way: 0 reaches the outer radius, 1
 * the centre or the inner circle.
 */
#include "waveform/CircularWaveformRenderer.h"

#include <QPainter>
#include <cmath>

namespace corvane {

namespace {

struct Geometry {
    QPointF centre;
    double radius;

    // The shorter side sets the radius: 200 by 100 with a scaling factor of 0.8 gives 40.
    explicit Geometry(const Waveform::Configuration& c)
        : centre(c.size().width() * 0.5, c.size().height() * 0.5),
          radius(std::min(c.size().width(), c.size().height()) * 0.5 * c.verticalScalingFactor()) {}

    QPointF at(double distance, double angle) const {
        return centre + QPointF(distance * std::cos(angle), distance * std::sin(angle));
    }
};

// i stays below n, so the last sample stops one step short of the full turn and does not fall on
// the first.
double angleOf(size_t i, size_t n) { return static_cast<double>(i) / static_cast<double>(n) * 2.0 * M_PI; }

// The offset shifts the sample's index before the stripe test, so stripes depend on it and not on
// i alone.
bool drawsSample(size_t i, qint64 lastOffset, const Waveform::Configuration& c) {
    return !c.isStriped() || isStripeColumn(lastOffset + static_cast<qint64>(i), c);
}

QPainterPath circlePath(const std::vector<float>& samples, const Waveform::Configuration& c, qint64 lastOffset) {
    const Geometry g(c);
    QPainterPath path;
    path.moveTo(g.centre);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Neighbouring drawn samples are joined tip to tip; a skipped one pulls the outline back
        // to the centre, which separates the stripes.
        if (drawsSample(i, lastOffset, c))
            path.lineTo(g.at((1.0 - samples[i]) * g.radius, angleOf(i, samples.size())));
        else
            path.lineTo(g.centre);
    }
    path.closeSubpath();
    return path;
}

QPainterPath ringPath(const std::vector<float>& samples, const Waveform::Configuration& c, qint64 lastOffset,
                      double innerRatio) {
    const Geometry g(c);
    const double inner = innerRatio * g.radius;
    const double thickness = g.radius - inner;
    QPainterPath path;
    path.moveTo(g.centre.x() + inner, g.centre.y());
    for (size_t i = 0; i < samples.size(); ++i) {
        const double angle = angleOf(i, samples.size());
        // With radius 40 and ratio 0.5, a sample of 0.25 lies at 20 + 0.75 * 20 = 35. A skipped
        // sample starts a new subpath on the inner circle, from which the next drawn one rises.
        if (drawsSample(i, lastOffset, c))
            path.lineTo(g.at(inner + (1.0 - samples[i]) * thickness, angle));
        else
            path.moveTo(g.at(inner, angle));
    }
    // Closes the last subpath only; those ended earlier by a skipped sample stay open.
    path.closeSubpath();
    return path;
}

}  // namespace

QPainterPath CircularWaveformRenderer::path(const std::vector<float>& samples,
                                            const Waveform::Configuration& configuration, qint64 lastOffset) const {
    if (const auto* ring = std::get_if<Ring>(&kind))
        return ringPath(samples, configuration, lastOffset, ring->innerRatio);
    return circlePath(samples, configuration, lastOffset);
}

void CircularWaveformRenderer::render(const std::vector<float>& samples, QPainter& context,
                                      const Waveform::Configuration& configuration, qint64 lastOffset) const {
    applyStyle(context, path(samples, configuration, lastOffset), configuration);
}

}  // namespace corvane
