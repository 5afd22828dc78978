#pragma once
// The JSON form of a document (extension "json-subtitles"): the serial form, compact, cues
// in stored order. The encoding argument is ignored; the text form is UTF-8.

#include "subtitles/SubtitlesCoder.h"

namespace corvane {

class SubtitlesCoder::JSON : public SubtitlesCodable, public SubtitlesTextCodable {
public:
    QString fileExtension() const override { return QStringLiteral("json-subtitles"); }
    Subtitles decode(const QByteArray& data, const TextEncoding& encoding) const override;
    QByteArray encode(const Subtitles& subtitles, const TextEncoding& encoding) const override;
    Subtitles decode(const QString& text) const override;
    QString encode(const Subtitles& subtitles) const override;
};

}  // namespace corvane
