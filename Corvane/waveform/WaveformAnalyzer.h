#pragma once
// The audio of one media file as a fixed number of loudness values, one per
// pixel column: each value is the mean of the clipped decibel levels (against
// full scale 32767) of one run of 16-bit samples, divided by the noise floor, so
// 0 is full scale and 1 is at or below the floor. The runs split the whole file
// evenly, so column j covers the same share of the duration as the time line.

#include <QException>
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {

class TempiFFT;

// Every failure of the analysis.
class AnalyzeError : public QException {
public:
    void raise() const override { throw *this; }
    AnalyzeError* clone() const override { return new AnalyzeError(*this); }
    const char* what() const noexcept override { return "The audio could not be analysed."; }
};

class WaveformAnalyzer : public std::enable_shared_from_this<WaveformAnalyzer> {
public:
    // A fraction from 0 to 1, called from the analysing thread.
    using Progress = std::function<void(double)>;
    using Completion = std::function<void(std::optional<std::vector<float>>)>;

    struct Extraction {
        std::vector<float> amplitudes;
        std::vector<std::shared_ptr<TempiFFT>> spectra;  // one per block of 4,096 samples
    };

    // Opens the file and its first audio stream; prints "ERROR loading asset ..." or
    // "ERROR loading asset track" to standard output and gives nothing on failure.
    static std::shared_ptr<WaveformAnalyzer> create(const QString& path);
    ~WaveformAnalyzer();
    WaveformAnalyzer(const WaveformAnalyzer&) = delete;
    WaveformAnalyzer& operator=(const WaveformAnalyzer&) = delete;

    // Decibel level below which everything counts as silence; the divisor of the values.
    float noiseFloorDecibelCutoff = -50.0f;

    // Exactly `count` values; blocking. Throws AnalyzeError for count < 1 or a failed read.
    std::vector<float> samples(int count, const Progress& progress = {});
    // The same on the global thread pool; the future holds the values or AnalyzeError.
    QFuture<std::vector<float>> samplesAsync(int count, Progress progress = {});
    // The same with a completion called on the pool thread (at once with nothing for count < 1).
    void samples(int count, Completion completion, Progress progress = {});

    // The single pass over the samples; with bandCount > 0 also the spectrum of every
    // block of 4,096 samples. Blocking; nothing when the read fails.
    std::optional<Extraction> extract(int count, int bandCount = 0, const Progress& progress = {});

    // Samples of all channels together, from the stream's duration (or counted by
    // decoding when the container gives none); nothing when it cannot be had.
    std::optional<qint64> totalSamples();

private:
    struct Impl;
    explicit WaveformAnalyzer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
    std::mutex mutex_;  // one pass at a time
};

}  // namespace corvane
