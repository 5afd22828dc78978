/*
 * Checks the analyser mainly against files whose samples are known, so the expected columns can be
 * worked out by hand. A test writes a file into the shared fixture folder, opens it with create()
 * and asks for a number of columns. A column is the mean of its samples' decibels, cut at the
 * noise floor and divided by it, so 0 is full scale and 1 is the floor or quieter. The later tests
 * cover refused counts, files without audio, the threaded call with its progress, and the spectra.
 */
#include <QFile>
#include <QFutureWatcher>
#include <atomic>
#include <gtest/gtest.h>

#include "WaveFixtures.h"
#include "support/TestSupport.h"
#include "waveform/TempiFFT.h"
#include "waveform/WaveformAnalyzer.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// The spans of a table row together cover columns 0 to `count`, since a column outside them would
// go unchecked.
struct Span {
    int from, to;  // columns [from, to)
    float value;
};

struct AnalysisCase {
    // Doubles as the file name in writeCase(), so it must be unique and must not match a file
    // another test writes to the same folder, such as "blocks" or "short".
    const char* name;
    std::vector<int16_t> samples;
    int channels;
    int count;
    // A negative level that scales the result: with -30, a magnitude of 5,827 (-15 dB) gives 0.5;
    // with -50 it would give 0.3.
    float floorDb;
    std::vector<Span> expected;
};

std::vector<int16_t> concat(std::vector<int16_t> a, const std::vector<int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int16_t> alternating(size_t n, int16_t a, int16_t b) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = i % 2 ? b : a;
    return v;
}

// Half scale is 20 * log10(0.5) = -6.02 dB, and -6.02 / -50 gives 0.1204. Mixed with silence, the
// decibels are averaged after the cut at the floor: (-6.02 - 50) / 2 = -28.01 dB gives 0.5602,
// where averaging the amplitudes first would give 0.2408. Magnitudes 103 and 104 lie at -50.05 and
// -49.97 dB, one on each side of the floor. With fewer samples than columns, a sample takes one
// column and the rest read as silence.
std::vector<AnalysisCase> analysisCases() {
    return {
        {"silence", std::vector<int16_t>(16000, 0), 1, 100, -50, {{0, 100, 1.0f}}},
        {"full_scale", squareTone(16000, 32767), 1, 100, -50, {{0, 100, 0.0f}}},
        {"half_scale_tone", squareTone(16000, 16384), 1, 100, -50, {{0, 100, 0.1204f}}},
        {"half_scale_and_silence", alternating(16000, 16384, 0), 1, 100, -50, {{0, 100, 0.5602f}}},
        {"just_below_floor", squareTone(16000, 103), 1, 100, -50, {{0, 100, 1.0f}}},
        {"just_above_floor", squareTone(16000, 104), 1, 100, -50, {{0, 100, 0.9993f}}},
        // 150 samples on 100 columns: the loud last 10 % must land on the last 10 columns.
        {"loud_last_tenth",
         concat(std::vector<int16_t>(135, 0), squareTone(15, 32767)),
         1,
         100,
         -50,
         {{0, 90, 1.0f}, {90, 100, 0.0f}}},
        {"loud_last_tenth_long",
         concat(std::vector<int16_t>(14400, 0), squareTone(1600, 32767)),
         1,
         1000,
         -50,
         {{0, 900, 1.0f}, {900, 1000, 0.0f}}},
        {"shorter_than_columns", squareTone(50, 32767), 1, 100, -50, {{0, 50, 0.0f}, {50, 100, 1.0f}}},
        {"stereo_left_only", alternating(32000, 32767, 0), 2, 100, -50, {{0, 100, 0.5f}}},
        {"floor_minus_30", squareTone(16000, 5827), 1, 100, -30, {{0, 100, 0.5f}}},
        {"floor_minus_30_below", squareTone(16000, 1000), 1, 100, -30, {{0, 100, 1.0f}}},
    };
}

QString writeCase(const AnalysisCase& c) {
    const QString path = fixtureDir() + QStringLiteral("/%1.wav").arg(QString::fromLatin1(c.name));
    writeWav(path, c.samples, 16000, c.channels);
    return path;
}

}  // namespace

TEST(WaveformAnalyzer, TableOfSyntheticFiles) {
    for (const AnalysisCase& c : analysisCases()) {
        SCOPED_TRACE(c.name);
        auto analyzer = WaveformAnalyzer::create(writeCase(c));
        ASSERT_TRUE(analyzer);
        analyzer->noiseFloorDecibelCutoff = c.floorDb;
        const std::vector<float> values = analyzer->samples(c.count);
        ASSERT_EQ(static_cast<int>(values.size()), c.count);
        // The tolerance of 2e-4 is smaller than the 7e-4 between 0.9993 and 1, so the row just
        // above the floor cannot pass as silence.
        for (const Span& span : c.expected)
            for (int j = span.from; j < span.to; ++j)
                ASSERT_NEAR(values[j], span.value, 2e-4) << "column " << j;
    }
}

TEST(WaveformAnalyzer, ColumnsSpanTheWholeFileWhenLengthIsNotAMultiple) {
    // A ramp of loudness: each column's value must follow its own share of the file,
    // so the last column reflects the last samples rather than a dropped tail.
    std::vector<int16_t> samples;
    // Seven blocks of 1,003 samples make 7,021, so on 7 columns each block fills exactly one. Only
    // the last is loud: a boundary placed too early or too late would mix it with silence and move
    // column 5 or 6 off its exact value.
    for (int block = 0; block < 7; ++block) {
        const auto magnitude = static_cast<int16_t>(block == 6 ? 32767 : 0);
        const auto tone = squareTone(1003, magnitude);
        samples.insert(samples.end(), tone.begin(), tone.end());
    }
    const QString path = fixtureDir() + "/blocks.wav";
    writeWav(path, samples);
    const auto values = WaveformAnalyzer::create(path)->samples(7);
    ASSERT_EQ(values.size(), 7u);
    for (int j = 0; j < 6; ++j)
        EXPECT_FLOAT_EQ(values[j], 1.0f) << j;
    EXPECT_FLOAT_EQ(values[6], 0.0f);
}

TEST(WaveformAnalyzer, RejectsBadCountsAtOnce) {
    const QString path = fixtureDir() + "/short.wav";
    writeWav(path, squareTone(100, 1000));
    auto analyzer = WaveformAnalyzer::create(path);
    ASSERT_TRUE(analyzer);
    for (int count : {0, -3}) {
        EXPECT_THROW(analyzer->samples(count), AnalyzeError);
        bool called = false;
        // `called` is read on the next line, so the completion has to run before samples()
        // returns; it turns true only for an empty optional.
        analyzer->samples(count, [&](std::optional<std::vector<float>> v) { called = !v.has_value(); });
        EXPECT_TRUE(called) << "the completion runs at once with nothing";
        EXPECT_THROW(analyzer->samplesAsync(count).waitForFinished(), AnalyzeError);
    }
}

TEST(WaveformAnalyzer, FilesWithoutAudioGiveNoAnalyzer) {
    const QString text = fixtureDir() + "/notes.txt";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not audio at all\n");
    f.close();
    const QString silentVideo = fixtureDir() + "/video-only.mp4";
    makeVideo(silentVideo, {.width = 64, .height = 48, .seconds = 0.4, .audio = false});

    struct Case {
        QString path;
        const char* line;
    };
    for (const Case& c : {Case{text, "ERROR loading asset"}, Case{silentVideo, "ERROR loading asset track"},
                          Case{fixtureDir() + "/missing.wav", "ERROR loading asset"}}) {
        SCOPED_TRACE(c.path.toStdString());
        // GoogleTest allows one capture of the output at a time, so it ends before the
        // expectations, whose failure messages then reach the real output.
        testing::internal::CaptureStdout();
        auto analyzer = WaveformAnalyzer::create(c.path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(analyzer);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

TEST(WaveformAnalyzer, StereoAacOffTheCallingThreadWithProgress) {
    const QString path = fixtureDir() + "/tone.m4a";
    ASSERT_TRUE(writeFromLavfi(path, "sine=frequency=440:sample_rate=48000:duration=2", {"-ac", "2", "-c:a", "aac"}));
    auto analyzer = WaveformAnalyzer::create(path);
    ASSERT_TRUE(analyzer);

    // The callback runs on a worker thread, so what it leaves for this thread is atomic.
    std::atomic<double> lastProgress{0};
    std::atomic<bool> onOtherThread{false};
    const Qt::HANDLE caller = QThread::currentThreadId();
    QFuture<std::vector<float>> future = analyzer->samplesAsync(400, [&](double p) {
        lastProgress = p;
        onOtherThread = QThread::currentThreadId() != caller;
    });
    const std::vector<float> values = future.result();
    ASSERT_EQ(values.size(), 400u);
    EXPECT_DOUBLE_EQ(lastProgress, 1.0);
    EXPECT_TRUE(onOtherThread);
    // ffmpeg's sine is at 1/8 of full scale, about -24 dB averaged over a period.
    for (size_t j = 5; j < 395; ++j)
        ASSERT_NEAR(values[j], 0.5, 0.15) << j;
}

TEST(WaveformAnalyzer, SpectrumBlocksFindTheTone) {
    // 3 blocks of 4,096 samples of a tone at bin 93 (of a 44.1 kHz, 4,096-point transform).
    const int bin = 93;
    // Exactly 93 periods fit a block of 4,096, so each block starts at the same phase and the
    // energy gathers at one bin; at 44,100 Hz that is 93 * 44100 / 4096, about 1,001 Hz.
    std::vector<int16_t> samples(3 * 4096);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * bin * static_cast<double>(i) / 4096.0));
    const QString path = fixtureDir() + "/spectrum.wav";
    writeWav(path, samples, 44100);
    auto extraction = WaveformAnalyzer::create(path)->extract(10, 16);
    ASSERT_TRUE(extraction);
    ASSERT_EQ(extraction->spectra.size(), 3u);
    for (const auto& fft : extraction->spectra) {
        ASSERT_EQ(fft->numberOfBands, 16);
        const auto& bands = *fft->bandMagnitudes;
        // 2,048 bins in 16 bands of 128: bin 93 lies in band 0.
        EXPECT_EQ(std::max_element(bands.begin(), bands.end()) - bands.begin(), 0);
        // The band only narrows the tone to bins 0 to 127; the index of the largest magnitude
        // names the bin itself.
        EXPECT_EQ(std::max_element(fft->magnitudes.begin(), fft->magnitudes.end()) - fft->magnitudes.begin(), bin);
    }
}
