#pragma once
// SubRip: numbered cues, "HH:MM:SS,mmm --> HH:MM:SS,mmm" time lines.

#include "subtitles/SubtitlesCoder.h"

namespace corvane {

class SubtitlesCoder::SRT : public TextSubtitlesCoder {
public:
    QString fileExtension() const override { return QStringLiteral("srt"); }
    using TextSubtitlesCoder::decode;
    using TextSubtitlesCoder::encode;
    Subtitles decode(const QString& text) const override;
    QString encode(const Subtitles& subtitles) const override;
};

}  // namespace corvane
