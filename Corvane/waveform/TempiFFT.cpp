/*
 * Computes the squared magnitudes of a real FFT over one block and averages them into frequency
 * bands. The constructor sets up FFTW buffers and a plan that later transforms reuse. forwardFFT
 * fills magnitudes, which computeLinearBands then reads, so a transform must come first. Planning
 * and plan destruction share one lock across instances, while each instance's buffers are
 * unguarded and need one caller at a time.
 */
#include "waveform/TempiFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <stdexcept>

namespace corvane {

namespace {

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

int checkedLog2(int size) {
    // A power of two has a single bit set: 1024 & 1023 is 0, but 1000 & 999 is 992. The check runs
    // in the initialiser list, before anything is allocated.
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument("TempiFFT size must be a power of two of at least 2");
    return static_cast<int>(std::log2(static_cast<double>(size)));
}

// The normalised Hann window (unit mean power) and the Hamming window, both periodic.
std::vector<float> makeWindow(TempiFFTWindowType type, int size) {
    std::vector<float> w(size);
    // Dividing by size rather than size - 1 makes the window periodic.
    const double step = 2.0 * M_PI / size;
    for (int n = 0; n < size; ++n) {
        const double c = std::cos(step * n);
        // The mean square of 1 - cos is 1.5, and 0.8165 squared times 1.5 is about 1.
        w[n] = type == TempiFFTWindowType::hann ? static_cast<float>(0.8165 * (1.0 - c))
                                                : static_cast<float>(0.54 - 0.46 * c);
    }
    return w;
}

}  // namespace

std::optional<TempiFFTWindowType> tempiFFTWindowType(int raw) {
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<TempiFFTWindowType>(raw);
}

TempiFFT::TempiFFT(int size, float sampleRate)
    : size(size), sampleRate(sampleRate), halfSize(size / 2), log2Size(checkedLog2(size)) {
    input_ = fftwf_alloc_real(size);
    // A real transform of size samples yields size / 2 + 1 complex bins, the last being the
    // Nyquist term.
    output_ = fftwf_alloc_complex(halfSize + 1);
    std::lock_guard lock(plannerMutex());
    plan_ = fftwf_plan_dft_r2c_1d(size, input_, static_cast<fftwf_complex*>(output_), FFTW_ESTIMATE);
    if (!plan_) {
        // The destructor does not run when a constructor throws, so the buffers are freed here.
        fftwf_free(input_);
        fftwf_free(output_);
        throw std::runtime_error("FFTW could not plan the transform");
    }
}

TempiFFT::~TempiFFT() {
    // Destroying a plan touches the planner's shared state, so it needs the lock too.
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(plan_);
    fftwf_free(input_);
    fftwf_free(output_);
}

void TempiFFT::forwardFFT(const std::vector<float>& samples) {
    if (static_cast<int>(samples.size()) != size)
        throw std::invalid_argument("forwardFFT needs exactly size samples");
    std::copy(samples.begin(), samples.end(), input_);
    if (windowType != TempiFFTWindowType::none) {
        if (window_.empty())
            window_ = makeWindow(windowType, size);
        for (int i = 0; i < size; ++i)
            input_[i] *= window_[i];
    }
    fftwf_execute(plan_);

    // Scale by two and pack the Nyquist term into bin 0, as a split-complex real FFT does.
    const auto* out = static_cast<const fftwf_complex*>(output_);
    magnitudes.assign(halfSize, 0.0f);
    const float dc = 2.0f * out[0][0];
    const float nyquist = 2.0f * out[halfSize][0];
    // A block of eight ones without a window gives a zero-frequency sum of 8, doubled to 16, so
    // this bin holds 256.
    magnitudes[0] = dc * dc + nyquist * nyquist;
    for (int k = 1; k < halfSize; ++k) {
        const float re = 2.0f * out[k][0];
        const float im = 2.0f * out[k][1];
        magnitudes[k] = re * re + im * im;
    }
    hasPerformedFFT = true;
}

void TempiFFT::computeLinearBands(float minFrequency, float maxFrequency, int bandCount) {
    if (bandCount < 1 || magnitudes.empty())
        throw std::invalid_argument("computeLinearBands needs a transform and at least one band");
    numberOfBands = bandCount;
    std::vector<float> mags(bandCount, 0.0f);
    std::vector<float> freqs(bandCount, 0.0f);

    const float nyquist = sampleRate * 0.5f;
    const int count = static_cast<int>(magnitudes.size());
    const float bandwidth = nyquist / static_cast<float>(count);
    // Turns frequencies into bin numbers. At 8000 Hz and size 16 there are 8 bins of 500 Hz, so
    // 1000 to 3000 Hz covers bins 2 up to, but not including, 6.
    const int lower = static_cast<int>(minFrequency * static_cast<float>(count) / nyquist);
    const int upper = static_cast<int>(std::min(maxFrequency, nyquist) * static_cast<float>(count) / nyquist);
    const float ratio = static_cast<float>(upper - lower) / static_cast<float>(bandCount);
    const auto clampIndex = [count](int i) { return std::clamp(i, 0, count - 1); };

    for (int i = 0; i < bandCount; ++i) {
        // Each band starts where the previous one ended. Bins 2 to 6 in two bands give 2-3 and
        // 4-5, centred on 1500 and 2500 Hz.
        const int start = static_cast<int>(std::floor(static_cast<float>(i) * ratio)) + lower;
        const int end = static_cast<int>(std::floor(static_cast<float>(i + 1) * ratio)) + lower;
        // With more bands than bins a band can be empty, so it takes the single bin at its start,
        // and neighbours may repeat a value.
        if (start >= end) {
            mags[i] = magnitudes[clampIndex(start)];
        } else {
            const int b = clampIndex(start);
            // At least one bin is kept, so the division below cannot be by zero.
            const int e = std::clamp(end, b + 1, count);
            mags[i] = std::accumulate(magnitudes.begin() + b, magnitudes.begin() + e, 0.0f) / static_cast<float>(e - b);
        }
        freqs[i] = (static_cast<float>(end) * bandwidth + static_cast<float>(start) * bandwidth) * 0.5f;
    }
    // These are the centres of the first and last bands, not the requested limits.
    bandMinFreq = freqs.front();
    bandMaxFreq = freqs.back();
    bandMagnitudes = std::move(mags);
    bandFrequencies = std::move(freqs);
}

}  // namespace corvane
