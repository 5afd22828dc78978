/*
 * Converts between bytes and text through Qt's converters and gives nothing when a conversion
 * isn't exact. Detection relies on that strictness, since it accepts UTF-8 only if decoding
 * succeeds.
 */
#include "subtitles/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace corvane {
namespace {

// The encoders hold a trailing high surrogate back as state instead of reporting it.
bool hasLoneSurrogate(const QString& text) {
    // A high and low pair such as D83D DE00 is stepped over as one; either half alone returns
    // true.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

}  // namespace

std::optional<TextEncoding> TextEncoding::detect(const QByteArray& data) {
    if (const auto fromBom = QStringConverter::encodingForData(data)) {
        if (const char* name = QStringConverter::nameForEncoding(*fromBom))
            return TextEncoding(name);
    }
    // A mark decides without the rest being checked. Plain ASCII and empty data end up here and
    // count as UTF-8.
    if (utf8().decode(data))
        return utf8();
    return std::nullopt;
}

std::optional<QString> TextEncoding::decode(const QByteArray& data) const {
    // Stateless makes a sequence cut off at the end an error: E2 82 without its third byte would
    // otherwise be held back as unfinished input.
    QStringDecoder decoder(name_.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> TextEncoding::encode(const QString& text) const {
    if (hasLoneSurrogate(text))
        return std::nullopt;
    // Not stateless: a stateless Latin-1 encoder stops counting the characters it can't write.
    QStringEncoder encoder(name_.constData(),
                           writeBom_ ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray data = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return data;
}

}  // namespace corvane
