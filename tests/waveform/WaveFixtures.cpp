/*
 * Supplies the waveform tests with 16-bit PCM WAV files, a square test signal and one temporary
 * folder shared by the whole process.
 */
#include "WaveFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace corvane::test {

namespace {
// Converts first so that the bytes are little-endian, as RIFF requires, on any host.
void put32(QByteArray& b, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}
void put16(QByteArray& b, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 2);
}
}  // namespace

void writeWav(const QString& path, const std::vector<int16_t>& samples, int sampleRate, int channels) {
    const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray b("RIFF");
    // 36 counts the header bytes after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header.
    put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<quint16>(channels));
    put32(b, static_cast<quint32>(sampleRate));
    put32(b, static_cast<quint32>(sampleRate * channels * 2));
    put16(b, static_cast<quint16>(channels * 2));
    put16(b, 16);
    b.append("data");
    put32(b, dataBytes);
    for (int16_t s : samples)
        put16(b, static_cast<quint16>(s));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(b);
}

std::vector<int16_t> squareTone(size_t count, int16_t magnitude) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = (i % 2) ? static_cast<int16_t>(-magnitude) : magnitude;
    return v;
}

QString fixtureDir() {
    // Created on the first call and removed at normal exit, so tests sharing it need distinct file
    // names.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/corvane-wave-XXXXXX"));
    return dir.path();
}

}  // namespace corvane::test
