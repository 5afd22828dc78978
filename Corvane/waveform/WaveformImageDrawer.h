#pragma once
// Audio to a picture of its loudness: from a file (through a fresh analyzer) or
// from ready samples to an image, and, for live views, from a growing array of
// samples straight into a painter, keeping the newest samples that fit and
// carrying the stripe phase from one drawing to the next.
//
// Images are W x H points at the configuration's scale (QImage device pixel
// ratio), drawn with the y axis pointing up: a gradient's first colour lies at
// the bottom. Live drawing uses the painter as given (a widget's y points down).

#include <QException>
#include <QFuture>
#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "waveform/Waveform.h"
#include "waveform/WaveformRenderer.h"

class QPainter;

namespace corvane {

class GenerationError : public QException {
public:
    void raise() const override { throw *this; }
    GenerationError* clone() const override { return new GenerationError(*this); }
    const char* what() const noexcept override { return "The waveform image could not be made."; }
};

class WaveformImageDrawer {
public:
    using Progress = std::function<void(double)>;
    using Completion = std::function<void(std::optional<QImage>)>;

    // Live drawing fills the columns not yet reached with silence.
    std::atomic<bool> shouldDrawSilencePadding{false};
    // Stripe phase in sample columns, carried between live drawings.
    std::atomic<qint64> lastOffset{0};
    // Length of the array at the previous live drawing.
    std::atomic<qint64> lastSampleCount{0};

    // Analyses the file on the global thread pool into trunc(W * scale) values and
    // draws them; the future holds the image or GenerationError (unreadable file,
    // no audio stream, zero width, failed analysis). Progress comes from the pool thread.
    QFuture<QImage> waveformImage(const QString& audioPath, const Waveform::Configuration& configuration,
                                  std::shared_ptr<const WaveformRenderer> renderer, Progress progress = {}) const;
    // The same with a completion called on the pool thread with the image or nothing.
    void waveformImage(const QString& audioPath, const Waveform::Configuration& configuration,
                       std::shared_ptr<const WaveformRenderer> renderer, Completion completion,
                       Progress progress = {}) const;

    // Draws exactly trunc(W * scale) samples (damped when the configuration says so);
    // prints "ERROR: samples: ..." and gives nothing for another count.
    std::optional<QImage> waveformImage(const std::vector<float>& samples, const Waveform::Configuration& configuration,
                                        const WaveformRenderer& renderer) const;

    // One frame of a live view with the whole array so far.
    void drawWaveform(const std::vector<float>& samples, QPainter& context,
                      const Waveform::Configuration& configuration, const WaveformRenderer& renderer);

    // Fades the samples towards silence over the damping's share of each damped edge.
    static std::vector<float> applyDamping(std::vector<float> samples, const Waveform::Damping& damping);

    // Background, antialiasing, then the renderer.
    static void drawCommon(const std::vector<float>& samples, QPainter& context,
                           const Waveform::Configuration& configuration, const WaveformRenderer& renderer,
                           qint64 lastOffset);

    // trunc(W * scale), or nothing when that is not a column count an image can have.
    static std::optional<qint64> samplesNeeded(const Waveform::Configuration& configuration);
};

}  // namespace corvane
