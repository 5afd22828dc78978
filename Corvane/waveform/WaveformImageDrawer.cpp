/*
 * Draws waveforms from samples or from audio files, as finished images or onto a live painter.
 * File requests run on the thread pool: the audio is analysed to one value per column, then takes
 * the same route as ready samples, with damping, image setup, background and renderer. Live
 * drawing is called again with a growing sample list and shows its newest part. It keeps the last
 * sample count and a stripe phase between calls, so that stripes travel with the samples; images
 * read that phase but do not change it.
 */
#include "waveform/WaveformImageDrawer.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "waveform/WaveformAnalyzer.h"

namespace corvane {

namespace {

// The shortest form that reads back as the same double, always with a fraction ("300.0").
std::string shortestDouble(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, ec == std::errc() ? end : buf);
    // The letters stand for an exponent, "nan" and "inf", which get no fraction appended.
    if (text.find_first_of(".eni") == std::string::npos)
        text += ".0";
    return text;
}

// The column limit also guarantees that a sample count fits an int.
constexpr qint64 kMaxColumns = 1 << 20;
constexpr double kMaxPixelHeight = 1 << 14;

std::optional<QImage> renderImage(const std::vector<float>& samples, const Waveform::Configuration& configuration,
                                  const WaveformRenderer& renderer, qint64 lastOffset) {
    const double s = configuration.scale();
    const QSizeF size = configuration.size();
    // Rounded up so a partial row still gets a pixel: 50.3 points at scale 2 is 100.6, giving 101
    // rows.
    const double pixelHeight = std::ceil(size.height() * s);
    // The negated form also turns away NaN.
    if (!(pixelHeight >= 1 && pixelHeight <= kMaxPixelHeight)) {
        std::fprintf(stdout, "ERROR: image height %s * %s\n", shortestDouble(size.height()).c_str(),
                     shortestDouble(s).c_str());
        std::fflush(stdout);
        return std::nullopt;
    }
    QImage image(static_cast<int>(std::ceil(size.width() * s)), static_cast<int>(pixelHeight),
                 QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image for a zero width or when the memory cannot be had.
    if (image.isNull())
        return std::nullopt;
    // A new QImage has undefined pixels, which would show through a transparent background.
    image.fill(Qt::transparent);
    // Set before the painter begins, so that drawing is in points and the density is applied by
    // Qt.
    image.setDevicePixelRatio(s);
    QPainter painter;
    if (!painter.begin(&image))
        return std::nullopt;
    // Images are drawn with y pointing up.
    painter.translate(0, size.height());
    // The order matters: y becomes height - y, so at height 100 y = 0 lands on the bottom edge.
    // Flipping before the shift would put the drawing outside the image.
    painter.scale(1, -1);
    WaveformImageDrawer::drawCommon(samples, painter, configuration, renderer, lastOffset);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

std::optional<QImage> imageFromFile(const QString& audioPath, const Waveform::Configuration& configuration,
                                    const WaveformRenderer& renderer, const WaveformImageDrawer::Progress& progress,
                                    const WaveformImageDrawer& drawer) {
    const std::shared_ptr<WaveformAnalyzer> analyzer = WaveformAnalyzer::create(audioPath);
    if (!analyzer)
        return std::nullopt;
    const std::optional<qint64> count = WaveformImageDrawer::samplesNeeded(configuration);
    if (!count || *count < 1)
        return std::nullopt;
    // The cast cannot overflow, as samplesNeeded() caps the count at kMaxColumns.
    const std::optional<WaveformAnalyzer::Extraction> values = analyzer->extract(static_cast<int>(*count), 0, progress);
    if (!values || values->amplitudes.empty())
        return std::nullopt;
    // The samples path damps them; damping here as well would fade the edges twice.
    return drawer.waveformImage(values->amplitudes, configuration, renderer);
}

}  // namespace

// The fraction is dropped: 100.3 points at scale 2 is 200.6, so 200 samples. Infinite, NaN,
// negative or oversized widths give nothing, while a zero width gives 0.
std::optional<qint64> WaveformImageDrawer::samplesNeeded(const Waveform::Configuration& configuration) {
    const double columns = configuration.size().width() * configuration.scale();
    if (!std::isfinite(columns) || columns < 0 || columns > static_cast<double>(kMaxColumns))
        return std::nullopt;
    return static_cast<qint64>(columns);
}

QFuture<QImage> WaveformImageDrawer::waveformImage(const QString& audioPath,
                                                   const Waveform::Configuration& configuration,
                                                   std::shared_ptr<const WaveformRenderer> renderer,
                                                   Progress progress) const {
    // The image reads the stripe phase now; the task must not reach back into the drawer.
    auto snapshot = std::make_shared<WaveformImageDrawer>();
    // The phase is the only drawer state the image path reads, so nothing else is copied.
    snapshot->lastOffset = lastOffset.load();
    return QtConcurrent::run([snapshot, audioPath, configuration, renderer, progress] {
        std::optional<QImage> image = imageFromFile(audioPath, configuration, *renderer, progress, *snapshot);
        // The exception travels in the future and is raised when the result is fetched.
        if (!image)
            throw GenerationError();
        return *image;
    });
}

void WaveformImageDrawer::waveformImage(const QString& audioPath, const Waveform::Configuration& configuration,
                                        std::shared_ptr<const WaveformRenderer> renderer, Completion completion,
                                        Progress progress) const {
    auto snapshot = std::make_shared<WaveformImageDrawer>();
    snapshot->lastOffset = lastOffset.load();
    (void)QtConcurrent::run([snapshot, audioPath, configuration, renderer, completion, progress] {
        // Runs on the pool thread, and is also called on failure, with an empty value.
        completion(imageFromFile(audioPath, configuration, *renderer, progress, *snapshot));
    });
}

std::optional<QImage> WaveformImageDrawer::waveformImage(const std::vector<float>& samples,
                                                         const Waveform::Configuration& configuration,
                                                         const WaveformRenderer& renderer) const {
    const std::optional<qint64> needed = samplesNeeded(configuration);
    // The count must match exactly, since the samples are not stretched or cut to the width here.
    if (samples.empty() || !needed || static_cast<qint64>(samples.size()) != *needed) {
        std::fprintf(stdout, "ERROR: samples: %zu != %s * %s\n", samples.size(),
                     shortestDouble(configuration.size().width()).c_str(),
                     shortestDouble(configuration.scale()).c_str());
        std::fflush(stdout);
        return std::nullopt;
    }
    // Damping works on a copy, so the caller's samples stay as they were.
    if (configuration.shouldDamp())
        return renderImage(applyDamping(samples, *configuration.damping()), configuration, renderer, lastOffset);
    return renderImage(samples, configuration, renderer, lastOffset);
}

// Expects the whole list so far on each call, not just the additions, and draws in the painter's
// own coordinates without the flip used for images.
void WaveformImageDrawer::drawWaveform(const std::vector<float>& samples, QPainter& context,
                                       const Waveform::Configuration& configuration, const WaveformRenderer& renderer) {
    const bool pad = shouldDrawSilencePadding;
    if (samples.empty() && !pad)
        return;
    const qint64 n = static_cast<qint64>(samples.size());
    const qint64 previous = lastSampleCount;
    // Growing from 100 to 130 samples gives 30 new ones. A shorter list than before counts as a
    // new recording, so its samples are all new.
    const qint64 newCount = previous > n ? n : n - previous;
    lastSampleCount = n;
    // A first call or a restart begins with the stripes at phase zero.
    if (newCount == n)
        lastOffset = 0;

    const qint64 needed = samplesNeeded(configuration).value_or(0);
    if (configuration.isStriped()) {
        const qint64 period = stripePeriod(configuration);
        // With padding each new sample advances the phase. Otherwise only samples pushed out of
        // the view do: going from 98 to 103 with room for 100 adds 5 but moves the stripes by 3.
        if (pad)
            lastOffset = (lastOffset + newCount) % period;
        else if (n >= needed)
            lastOffset = (lastOffset + std::min(newCount, n - needed)) % period;
    }

    // Keeps the newest samples that fit the width, or the whole list while it is shorter.
    std::vector<float> window(samples.begin() + std::max<qint64>(0, n - needed), samples.end());
    if (configuration.shouldDamp())
        window = applyDamping(std::move(window), *configuration.damping());
    // Padding comes after damping, so the fade is sized by the real samples. The value 1 is
    // silence.
    if (pad && static_cast<qint64>(window.size()) < needed)
        window.resize(static_cast<size_t>(needed), 1.0f);
    drawCommon(window, context, configuration, renderer, lastOffset);
}

std::vector<float> WaveformImageDrawer::applyDamping(std::vector<float> samples, const Waveform::Damping& damping) {
    using Sides = Waveform::Damping::Sides;
    const float p = damping.percentage();
    // Returning here also avoids the division by zero below.
    if (!(p > 0))
        return samples;
    const float z = static_cast<float>(samples.size()) * p;
    const float rightStart = (1.0f / p - 1.0f) * z;
    const bool left = damping.sides() == Sides::left || damping.sides() == Sides::both;
    const bool right = damping.sides() == Sides::right || damping.sides() == Sides::both;
    for (size_t i = 0; i < samples.size(); ++i) {
        const float x = static_cast<float>(i);
        float f = 1.0f;
        if (left && x < z)
            f = damping.easing()(x / z);
        else if (right && x > rightStart)
            f = damping.easing()(1.0f - (x - rightStart) / z);
        // The factor scales the distance from silence, because 1 is the quiet end; scaling the
        // sample itself would make the edges louder.
        samples[i] = 1.0f - (1.0f - samples[i]) * f;
    }
    return samples;
}

void WaveformImageDrawer::drawCommon(const std::vector<float>& samples, QPainter& context,
                                     const Waveform::Configuration& configuration, const WaveformRenderer& renderer,
                                     qint64 lastOffset) {
    // Antialiasing and opacity are set outright, so settings left on a caller's painter do not
    // leak into the waveform.
    context.setRenderHint(QPainter::Antialiasing, configuration.shouldAntialias());
    context.setOpacity(1.0);
    // The background goes first, since the renderer paints over it.
    context.fillRect(QRectF(QPointF(0, 0), configuration.size()), configuration.backgroundColor());
    renderer.render(samples, context, configuration, lastOffset);
}

}  // namespace corvane
