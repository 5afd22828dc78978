#pragma once
// WebVTT: a "WEBVTT" header, blocks with an optional identifier, dotted times.

#include "subtitles/SubtitlesCoder.h"

namespace corvane {

class SubtitlesCoder::VTT : public TextSubtitlesCoder {
public:
    QString fileExtension() const override { return QStringLiteral("vtt"); }
    using TextSubtitlesCoder::decode;
    using TextSubtitlesCoder::encode;
    Subtitles decode(const QString& text) const override;
    QString encode(const Subtitles& subtitles) const override;
};

}  // namespace corvane
