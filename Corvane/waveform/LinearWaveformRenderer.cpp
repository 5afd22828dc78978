/*
 * Turns a row of samples into a painter path around the horizontal centre line and passes it on
 * for styling. The solid styles trace the upper edge left to right and the lower edge back again,
 * so the two calls to buildEdge must keep that order to form one outline. The striped style needs
 * a single pass that adds separate bars.
 */
#include "waveform/LinearWaveformRenderer.h"

#include <QPainter>
#include <algorithm>

namespace corvane {

void LinearWaveformRenderer::render(const std::vector<float>& samples, QPainter& context,
                                    const Waveform::Configuration& configuration, qint64 lastOffset) const {
    QPainterPath path;
    path.moveTo(0, configuration.size().height() * 0.5);
    if (configuration.isStriped()) {
        buildEdge(samples, path, configuration, lastOffset, PathEdge::both);
    } else {
        buildEdge(samples, path, configuration, lastOffset, PathEdge::upper);
        const std::vector<float> reversed(samples.rbegin(), samples.rend());
        buildEdge(reversed, path, configuration, lastOffset, PathEdge::lower);
    }
    path.closeSubpath();
    applyStyle(context, path, configuration);
}

void LinearWaveformRenderer::buildEdge(const std::vector<float>& samples, QPainterPath& path,
                                       const Waveform::Configuration& configuration, qint64 lastOffset, PathEdge edge) {
    const qint64 n = static_cast<qint64>(samples.size());
    if (n == 0)
        return;
    const double s = configuration.scale();
    const double height = configuration.size().height();
    const double centre = height * 0.5;
    const double reach = configuration.verticalScalingFactor() * centre;
    const double minimum = 1.0 / s;  // silence still shows as a one-pixel line
    const auto samplesNeeded = static_cast<qint64>(configuration.size().width() * s);
    // Right-aligns a short array: width 100 at scale 2 needs 200 columns, so 150 samples start 25
    // points in.
    const double xShift = static_cast<double>(samplesNeeded - n) / s;
    const auto* striped = std::get_if<Waveform::StyleKind::Striped>(&configuration.style());
    const qint64 barShift = striped ? static_cast<qint64>(striped->config.width * 0.5 * s) : 0;

    for (qint64 k = 0; k < n; ++k) {
        const double v = samples[static_cast<size_t>(k)];
        // The reversed samples are placed from column n down to 1, continuing from where the upper
        // edge ended.
        const qint64 column = edge == PathEdge::lower ? n - k : k;
        qint64 x = column + lastOffset;
        if (striped) {
            // Tested with lastOffset included and before barShift, so the stripes follow the
            // running sample position rather than the view.
            if (!isStripeColumn(x, configuration))
                continue;
            x += barShift;  // the first bar lies wholly inside the area
        }
        const double xPos = static_cast<double>(x - lastOffset) / s + xShift;
        // A sample of 0 is loudest and 1 is silence: with a reach of 25, 0.2 gives 20 points.
        const double amplitude = std::max(minimum, (1.0 - v) * reach);
        switch (edge) {
            case PathEdge::upper:
                path.lineTo(xPos, centre - amplitude);
                break;
            case PathEdge::lower:
                path.lineTo(xPos, centre + amplitude);
                break;
            case PathEdge::both:
                // A fresh subpath for each bar keeps neighbouring bars unconnected.
                path.moveTo(xPos, centre - amplitude);
                path.lineTo(xPos, centre + amplitude);
                break;
        }
    }
}

}  // namespace corvane
