/*
 * Converts subtitles to and from compact JSON, leaving the field layout to Subtitles::fromJson and
 * toJson. The byte overloads do the work and ignore their encoding argument, while the text
 * overloads wrap them with UTF-8 conversions. Failures are thrown: SubtitlesJSONError for the
 * document or its times, SubTitlesError for a failed text conversion.
 */
#include "subtitles/JSON.h"

#include "subtitles/SubTitlesError.h"

#include <QJsonDocument>
#include <cmath>

namespace corvane {

Subtitles SubtitlesCoder::JSON::decode(const QByteArray& data, const TextEncoding&) const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw SubtitlesJSONError(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    // An array such as "[]" is valid JSON and passes the parser, but only an object can be handed
    // on.
    if (!document.isObject())
        throw SubtitlesJSONError(QStringLiteral("the document is not an object"));
    return Subtitles::fromJson(document.object());
}

QByteArray SubtitlesCoder::JSON::encode(const Subtitles& subtitles, const TextEncoding&) const {
    // The writer would put null in place of a non-finite number, which no reader takes back.
    for (qsizetype i = 0; i < subtitles.cues.size(); ++i) {
        const auto& cue = subtitles.cues[i];
        if (!std::isfinite(cue.startTime.timeInSeconds()) || !std::isfinite(cue.endTime.timeInSeconds()))
            throw SubtitlesJSONError(QStringLiteral("cue %1 has a time that is not a finite number").arg(i));
    }
    return QJsonDocument(subtitles.toJson()).toJson(QJsonDocument::Compact);
}

Subtitles SubtitlesCoder::JSON::decode(const QString& text) const {
    const auto data = TextEncoding::utf8().encode(text);
    if (!data)
        throw SubTitlesError::invalidEncoding();
    return decode(*data, TextEncoding::utf8());
}

QString SubtitlesCoder::JSON::encode(const Subtitles& subtitles) const {
    // QJsonDocument writes UTF-8, so the bytes must be decoded as such.
    const auto text = TextEncoding::utf8().decode(encode(subtitles, TextEncoding::utf8()));
    if (!text)
        throw SubTitlesError::invalidEncoding();
    return *text;
}

}  // namespace corvane
