#pragma once
// Small audio files written sample by sample, so every analysed value is known.

#include <QString>
#include <cstdint>
#include <vector>

namespace corvane::test {

// A 16-bit PCM WAV file with interleaved channels.
void writeWav(const QString& path, const std::vector<int16_t>& samples, int sampleRate = 16000, int channels = 1);

// `count` samples of constant magnitude with alternating sign (a square tone).
std::vector<int16_t> squareTone(size_t count, int16_t magnitude);

// A folder that lasts for the whole test program.
QString fixtureDir();

}  // namespace corvane::test
