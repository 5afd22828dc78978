/*
 * Computes message digests with QCryptographicHash and renders them as text. Both the text
 * overload and the key digest end in the byte overload, so the choice of algorithm and output form
 * is made in one place. No state is kept between calls.
 */
#include "TesselKit/services/Hashing.h"

#include <QCryptographicHash>
#include <QStringConverter>

namespace tessel {

namespace {
QCryptographicHash::Algorithm algorithm(HashType type) {
    switch (type) {
        case HashType::md5:
            return QCryptographicHash::Md5;
        case HashType::sha1:
            return QCryptographicHash::Sha1;
        case HashType::sha224:
            return QCryptographicHash::Sha224;
        case HashType::sha256:
            return QCryptographicHash::Sha256;
        case HashType::sha384:
            return QCryptographicHash::Sha384;
        case HashType::sha512:
            return QCryptographicHash::Sha512;
    }
    return QCryptographicHash::Md5;
}
}  // namespace

// Counts raw bytes, not rendered characters: sha256 gives 32, while its hex text has 64 characters
// and its Base64 text 44.
int Hashing::digestLength(HashType type) { return QCryptographicHash::hashLength(algorithm(type)); }

QString Hashing::digest(const QByteArray& data, HashType type, HashOutputType output) {
    const QByteArray bytes = QCryptographicHash::hash(data, algorithm(type));
    return QString::fromLatin1(output == HashOutputType::hex ? bytes.toHex() : bytes.toBase64());
}

std::optional<QString> Hashing::digest(const QString& text, HashType type, HashOutputType output) {
    // A lone surrogate has no UTF-8 form; QString::toUtf8 would silently replace it.
    auto encoder = QStringEncoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // Naming QByteArray here runs the encoder, whose result is lazy, so hasError() below sees the
    // whole text. Stateless makes a high surrogate at the very end an error instead of one held
    // back for a next chunk.
    const QByteArray utf8 = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return digest(utf8, type, output);
}

QByteArray Hashing::publicKeyInfoHeader() {
    static const unsigned char header[24] = {0x30, 0x82, 0x01, 0x22, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                             0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x82, 0x01, 0x0f, 0x00};
    return QByteArray(reinterpret_cast<const char*>(header), sizeof header);
}

// The header goes in front of the data before hashing, so the digest covers both as one run of
// bytes.
QString Hashing::publicKeyInfoDigest(const QByteArray& data, HashType type, HashOutputType output) {
    return digest(publicKeyInfoHeader() + data, type, output);
}

}  // namespace tessel
