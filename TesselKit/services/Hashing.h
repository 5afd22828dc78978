#pragma once
// Message digests of texts and byte buffers, rendered as lower-case hex or Base64.
// The MD5 hex of a URL's text is the bookmark key: it must stay byte for byte.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tessel {

enum class HashType { md5, sha1, sha224, sha256, sha384, sha512 };
enum class HashOutputType { hex, base64 };

class Hashing {
public:
    Hashing() = delete;

    static int digestLength(HashType type);
    // The digest of the bytes.
    static QString digest(const QByteArray& data, HashType type, HashOutputType output);
    // The digest of the text's UTF-8 bytes; none when the text holds unpaired surrogates.
    static std::optional<QString> digest(const QString& text, HashType type, HashOutputType output);
    // The digest of the 24-byte SubjectPublicKeyInfo header of an RSA-2048 key followed by `data`.
    static QString publicKeyInfoDigest(const QByteArray& data, HashType type, HashOutputType output);
    // The 24 header bytes themselves.
    static QByteArray publicKeyInfoHeader();
};

}  // namespace tessel
