/*
 * Turns files and bytes into cues and cues back into bytes. Reading goes from bytes through the
 * caller's encoding to the coder's own text parser, and writing runs the same path backwards. A
 * conversion without a result ends in an exception, so no parser sees half-decoded text.
 */
#include "subtitles/SubtitlesCodable.h"

#include "subtitles/SubTitlesError.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace corvane {

QByteArray readSubtitleFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SubtitlesIOError(QStringLiteral("Can't read %1: %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    // readAll returns whatever it got before a failure, so only the error state tells a short read
    // from a whole file.
    if (file.error() != QFileDevice::NoError)
        throw SubtitlesIOError(QStringLiteral("Can't read %1: %2").arg(path, file.errorString()));
    return data;
}

Subtitles SubtitlesCodable::decodeFile(const QString& path, const TextEncoding& encoding) const {
    if (QFileInfo(path).suffix().toLower() != fileExtension()) {
        std::puts("Mismatched extensions?");
        std::fflush(stdout);
    }
    const QByteArray data = readSubtitleFile(path);
    // The two coder interfaces are unrelated bases, so the cast looks at the whole object.
    if (const auto* textCoder = dynamic_cast<const SubtitlesTextCodable*>(this)) {
        const auto text = encoding.decode(data);
        if (!text)
            throw SubTitlesError::invalidEncoding();
        return textCoder->decode(*text);
    }
    return decode(data, encoding);
}

Subtitles TextSubtitlesCoder::decode(const QByteArray& data, const TextEncoding& encoding) const {
    const auto text = encoding.decode(data);
    if (!text)
        throw SubTitlesError::invalidEncoding();
    return decode(*text);
}

QByteArray TextSubtitlesCoder::encode(const Subtitles& subtitles, const TextEncoding& encoding) const {
    const auto data = encoding.encode(encode(subtitles));
    if (!data)
        throw SubTitlesError::invalidEncoding();
    return *data;
}

}  // namespace corvane
