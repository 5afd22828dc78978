#pragma once
// SBV: "H:MM:SS.mmm,H:MM:SS.mmm" time lines, text up to an empty line.

#include "subtitles/SubtitlesCoder.h"

namespace corvane {

class SubtitlesCoder::SBV : public TextSubtitlesCoder {
public:
    QString fileExtension() const override { return QStringLiteral("sbv"); }
    using TextSubtitlesCoder::decode;
    using TextSubtitlesCoder::encode;
    Subtitles decode(const QString& text) const override;
    QString encode(const Subtitles& subtitles) const override;
};

}  // namespace corvane
