#pragma once
// What a subtitle coder is: a data coder chosen by file extension and, for most, a text
// coder too. TextSubtitlesCoder gives a text coder the shared data conversions.

#include "subtitles/Subtitles.h"

#include <QByteArray>
#include <QString>

namespace corvane {

class SubtitlesCodable {
public:
    virtual ~SubtitlesCodable() = default;
    // The extension that selects the coder: lower case, without a dot.
    virtual QString fileExtension() const = 0;
    virtual Subtitles decode(const QByteArray& data, const TextEncoding& encoding) const = 0;
    virtual QByteArray encode(const Subtitles& subtitles, const TextEncoding& encoding) const = 0;

    // Reads a file with this coder. An extension that is not the coder's only prints a notice.
    Subtitles decodeFile(const QString& path, const TextEncoding& encoding) const;
};

class SubtitlesTextCodable {
public:
    virtual ~SubtitlesTextCodable() = default;
    virtual Subtitles decode(const QString& text) const = 0;
    virtual QString encode(const Subtitles& subtitles) const = 0;
};

// A coder of text: data is converted in the caller's encoding, strictly (invalidEncoding).
class TextSubtitlesCoder : public SubtitlesCodable, public SubtitlesTextCodable {
public:
    Subtitles decode(const QByteArray& data, const TextEncoding& encoding) const override;
    QByteArray encode(const Subtitles& subtitles, const TextEncoding& encoding) const override;
    using SubtitlesTextCodable::decode;
    using SubtitlesTextCodable::encode;
};

// The whole file, or SubtitlesIOError naming it.
QByteArray readSubtitleFile(const QString& path);

}  // namespace corvane
