#pragma once
// Power spectrum of one block of audio samples, averaged into equal-width bands.
// The magnitudes keep the packed layout and the scale of a split-complex real FFT
// (every bin carries twice the DFT, bin 0 holds the zero-frequency term in its real
// part and the Nyquist term in its imaginary part), so band values match those of
// the platform this code first ran on.

#include <optional>
#include <vector>

typedef struct fftwf_plan_s* fftwf_plan;

namespace corvane {

enum class TempiFFTWindowType { none = 0, hann = 1, hamming = 2 };
// The window type of a raw value, none for a value outside 0 to 2.
std::optional<TempiFFTWindowType> tempiFFTWindowType(int raw);

class TempiFFT {
public:
    // `size` is a power of two of at least 2; throws std::invalid_argument otherwise.
    TempiFFT(int size, float sampleRate);
    ~TempiFFT();
    TempiFFT(const TempiFFT&) = delete;
    TempiFFT& operator=(const TempiFFT&) = delete;

    // Transforms exactly `size` time-domain samples (throws std::invalid_argument otherwise).
    void forwardFFT(const std::vector<float>& samples);
    // Averages the last transform's magnitudes into `bandCount` (>= 1) bands between
    // the two frequencies, which lie within 0 and the Nyquist frequency.
    void computeLinearBands(float minFrequency, float maxFrequency, int bandCount);

    const int size;
    const float sampleRate;
    std::vector<float> magnitudes;
    std::optional<std::vector<float>> bandMagnitudes;
    std::optional<std::vector<float>> bandFrequencies;
    int numberOfBands = 0;
    std::optional<float> bandMinFreq;
    std::optional<float> bandMaxFreq;
    // Read at the first windowed transform; the window is made once and kept.
    TempiFFTWindowType windowType = TempiFFTWindowType::none;
    const int halfSize;
    const int log2Size;
    bool hasPerformedFFT = false;

private:
    std::vector<float> window_;
    float* input_ = nullptr;
    void* output_ = nullptr;  // fftwf_complex[halfSize + 1]
    fftwf_plan plan_ = nullptr;
};

}  // namespace corvane
