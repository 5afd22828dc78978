#pragma once
// The horizontal waveform, mirrored about the centre line: one closed shape, or
// one vertical bar per stripe column for the striped style. An array shorter
// than the width's column count sits at the right-hand end.

#include "waveform/WaveformRenderer.h"

namespace corvane {

class LinearWaveformRenderer : public WaveformRenderer {
public:
    enum class PathEdge { upper, lower, both };

    void render(const std::vector<float>& samples, QPainter& context, const Waveform::Configuration& configuration,
                qint64 lastOffset) const override;

    // Adds the points of one edge over `samples` (already reversed for the lower edge).
    static void buildEdge(const std::vector<float>& samples, QPainterPath& path,
                          const Waveform::Configuration& configuration, qint64 lastOffset, PathEdge edge);
};

}  // namespace corvane
