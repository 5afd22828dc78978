#include "subtitles/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace corvane {

std::optional<TextEncoding> TextEncoding::detect(const QByteArray& data)
{
    if (const auto fromBom = QStringConverter::encodingForData(data)) {
        if (const char* name = QStringConverter::nameForEncoding(*fromBom))
            return TextEncoding(name);
    }
    if (utf8().decode(data))
        return utf8();
    return std::nullopt;
}

std::optional<QString> TextEncoding::decode(const QByteArray& data) const
{
    QStringDecoder decoder(name_.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> TextEncoding::encode(const QString& text) const
{
    const auto flags = writeBom_ ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default;
    QStringEncoder encoder(name_.constData(), flags | QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray data = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return data;
}

}  // namespace corvane
