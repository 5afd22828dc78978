#pragma once
// MicroDVD: "{start}{end}text|more text" per line, frames turned into seconds by a frame rate.
// It only reads: every write fails with coderDoesntSupportEncoding.

#include "subtitles/SubtitlesCoder.h"

namespace corvane {

class SubtitlesCoder::SUB : public TextSubtitlesCoder {
public:
    SUB() = default;
    explicit SUB(double framerate) : framerate(framerate) {}

    double framerate = 24.0;

    QString fileExtension() const override { return QStringLiteral("sub"); }
    using TextSubtitlesCoder::decode;
    Subtitles decode(const QString& text) const override;
    QString encode(const Subtitles& subtitles) const override;
    QByteArray encode(const Subtitles& subtitles, const TextEncoding& encoding) const override;
};

}  // namespace corvane
