#include <cmath>
#include <gtest/gtest.h>

#include "waveform/TempiFFT.h"

using namespace corvane;

namespace {
std::vector<float> sine(int size, double bin, float amplitude) {
    std::vector<float> v(size);
    for (int n = 0; n < size; ++n)
        v[n] = amplitude * static_cast<float>(std::sin(2 * M_PI * bin * n / size));
    return v;
}
}  // namespace

TEST(TempiFFT, SineLandsInItsBinWithTheSplitComplexScale) {
    TempiFFT fft(1024, 44100);
    for (int bin : {1, 37, 511}) {
        fft.forwardFFT(sine(1024, bin, 0.5f));
        ASSERT_EQ(fft.magnitudes.size(), 512u);
        const auto peak = std::max_element(fft.magnitudes.begin(), fft.magnitudes.end()) - fft.magnitudes.begin();
        EXPECT_EQ(peak, bin);
        // Twice the DFT, squared: (2 * A * N / 2)^2.
        EXPECT_NEAR(fft.magnitudes[bin], 512.0f * 512.0f, 512.0f * 512.0f * 1e-4f);
    }
    EXPECT_TRUE(fft.hasPerformedFFT);
}

TEST(TempiFFT, ConstantInputAndWindows) {
    struct Case {
        TempiFFTWindowType window;
        float bin0;  // (2 * sum of window)^2 for an input of ones
    };
    const int n = 256;
    for (const Case& c : {Case{TempiFFTWindowType::none, 2.0f * n}, Case{TempiFFTWindowType::hann, 2.0f * 0.8165f * n},
                          Case{TempiFFTWindowType::hamming, 2.0f * 0.54f * n}}) {
        TempiFFT fft(n, 8000);
        fft.windowType = c.window;
        fft.forwardFFT(std::vector<float>(n, 1.0f));
        EXPECT_NEAR(fft.magnitudes[0], c.bin0 * c.bin0, c.bin0 * c.bin0 * 1e-4f);
        if (c.window == TempiFFTWindowType::none) {
            for (int k = 1; k < n / 2; ++k)
                ASSERT_NEAR(fft.magnitudes[k], 0.0f, 1e-3f) << k;
        }
    }
}

// What this keeps: an object reused for many blocks makes its window once, at
// its first windowed transform, not once per block. The header's contract says
// a type set after that transform has no effect; the analysis sets the type on
// each object before its transform, so nothing relies on a later change.
TEST(TempiFFT, TheWindowOfTheFirstWindowedTransformIsKept) {
    TempiFFT fft(64, 8000);
    fft.windowType = TempiFFTWindowType::hann;
    fft.forwardFFT(std::vector<float>(64, 1.0f));
    const float hann = fft.magnitudes[0];
    fft.windowType = TempiFFTWindowType::hamming;
    fft.forwardFFT(std::vector<float>(64, 1.0f));
    EXPECT_FLOAT_EQ(fft.magnitudes[0], hann);
}

TEST(TempiFFT, LinearBandsTable) {
    // 8 bins of known magnitudes at 16 kHz: Nyquist 8,000, bandwidth 1,000 Hz.
    const std::vector<float> mags{1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        float minF, maxF;
        int bands;
        std::vector<float> magnitudes;
        std::vector<float> frequencies;
    };
    const std::vector<Case> cases{
        {0, 8000, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {500, 1500, 2500, 3500, 4500, 5500, 6500, 7500}},
        {0, 8000, 2, {2.5f, 6.5f}, {2000, 6000}},
        {0, 8000, 3, {1.5f, 4, 7}, {1000, 3500, 6500}},
        {2000, 6000, 2, {3.5f, 5.5f}, {3000, 5000}},
        {0, 20000, 1, {4.5f}, {4000}},  // the maximum is cut at the Nyquist frequency
        // More bands than bins: bands that share a start take that one magnitude.
        {0, 2000, 4, {1, 1, 2, 2}, {0, 500, 1000, 1500}},
    };
    TempiFFT fft(16, 16000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minF << "-" << c.maxF << " x" << c.bands);
        fft.magnitudes = mags;
        fft.computeLinearBands(c.minF, c.maxF, c.bands);
        EXPECT_EQ(fft.numberOfBands, c.bands);
        ASSERT_EQ(fft.bandMagnitudes->size(), c.magnitudes.size());
        for (size_t i = 0; i < c.magnitudes.size(); ++i) {
            EXPECT_FLOAT_EQ((*fft.bandMagnitudes)[i], c.magnitudes[i]) << i;
            EXPECT_FLOAT_EQ((*fft.bandFrequencies)[i], c.frequencies[i]) << i;
        }
        EXPECT_FLOAT_EQ(*fft.bandMinFreq, c.frequencies.front());
        EXPECT_FLOAT_EQ(*fft.bandMaxFreq, c.frequencies.back());
    }
}

TEST(TempiFFT, RejectsSizesAndInputsItCannotTransform) {
    for (int size : {0, -4, 1, 100})
        EXPECT_THROW(TempiFFT(size, 44100), std::invalid_argument) << size;
    TempiFFT fft(8, 8000);
    EXPECT_THROW(fft.forwardFFT(std::vector<float>(7)), std::invalid_argument);
    EXPECT_THROW(fft.computeLinearBands(0, 4000, 2), std::invalid_argument) << "no transform yet";
    EXPECT_FALSE(tempiFFTWindowType(3).has_value());
    EXPECT_EQ(tempiFFTWindowType(1), TempiFFTWindowType::hann);
}
