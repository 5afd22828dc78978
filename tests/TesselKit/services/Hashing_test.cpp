/*
 * Checks digests of text and of raw bytes, in hex and base64, for every algorithm listed in the
 * tests. Known vectors pin the values, length checks pin the output formats, and the remaining
 * tests compare one call with another to show how text and public keys are turned into bytes
 * first. The text overload returns an optional because some strings can't be encoded, while the
 * byte overload always has a result.
 */
#include "TesselKit/services/Hashing.h"

#include <gtest/gtest.h>

using tessel::Hashing;
using tessel::HashOutputType;
using tessel::HashType;

TEST(Hashing, MatchesPublishedVectors) {
    struct Case {
        const char* text;
        HashType type;
        const char* hex;
    };
    const Case cases[] = {
        {"", HashType::md5, "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", HashType::md5, "900150983cd24fb0d6963f7d28e17f72"},
        {"abc", HashType::sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abc", HashType::sha224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"abc", HashType::sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abc", HashType::sha384,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
         "8086072ba1e7cc2358baeca134c825a7"},
        {"abc", HashType::sha512,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases) {
        // The inputs are plain ASCII, so text and bytes must agree. Comparing the optional with a
        // string also fails if it is empty.
        EXPECT_EQ(Hashing::digest(QString::fromLatin1(c.text), c.type, HashOutputType::hex), QString::fromLatin1(c.hex))
            << c.text;
        EXPECT_EQ(Hashing::digest(QByteArray(c.text), c.type, HashOutputType::hex), QString::fromLatin1(c.hex));
    }
}

TEST(Hashing, Base64LengthsFollowDigestLengths) {
    // Base64 turns each started group of 3 bytes into 4 characters. MD5's 16 bytes make 6 groups,
    // so 24; SHA-256's 32 bytes make 11 groups, so 44.
    const std::pair<HashType, int> lengths[] = {{HashType::md5, 24},    {HashType::sha1, 28},   {HashType::sha224, 40},
                                                {HashType::sha256, 44}, {HashType::sha384, 64}, {HashType::sha512, 88}};
    for (auto [type, length] : lengths) {
        const QString b64 = Hashing::digest(QByteArray("x"), type, HashOutputType::base64);
        EXPECT_EQ(b64.size(), length);
        // Hex takes two characters per byte, so 32 for MD5.
        EXPECT_EQ(Hashing::digest(QByteArray("x"), type, HashOutputType::hex).size(), 2 * Hashing::digestLength(type));
    }
    // 16 bytes are five full groups and one byte over, and a single leftover byte is padded with
    // two signs.
    EXPECT_TRUE(Hashing::digest(QByteArray("x"), HashType::md5, HashOutputType::base64).endsWith(QLatin1String("==")));
}

TEST(Hashing, TextIsDigestedOverItsUtf8Bytes) {
    // "é" is the two bytes C3 A9.
    EXPECT_EQ(Hashing::digest(QStringLiteral("\u00e9"), HashType::md5, HashOutputType::hex),
              Hashing::digest(QByteArray("\xc3\xa9"), HashType::md5, HashOutputType::hex));
    // A lone surrogate has no UTF-8 form: no key rather than a key of replacement bytes.
    const QString lone(QChar(0xd800));
    // With replacement bytes, different broken strings such as lone D800 and lone D801 would share
    // one digest and so collide as keys.
    EXPECT_FALSE(Hashing::digest(lone, HashType::md5, HashOutputType::hex).has_value());
}

TEST(Hashing, PublicKeyInfoDigestPrependsTheRsaHeader) {
    const QByteArray header = Hashing::publicKeyInfoHeader();
    // Stops here on a wrong size; 24 bytes match the 48 hex digits below.
    ASSERT_EQ(header.size(), 24);
    EXPECT_EQ(header.toHex(), QByteArray("30820122300d06092a864886f70d01010105000382010f00"));
    // An empty key isn't a special case: the result is the digest of the header alone.
    EXPECT_EQ(Hashing::publicKeyInfoDigest({}, HashType::sha256, HashOutputType::hex),
              Hashing::digest(header, HashType::sha256, HashOutputType::hex));
    // The header goes in front of the raw key bytes and both are hashed in one go, so swapping
    // them or hashing them apart would change the result.
    EXPECT_EQ(Hashing::publicKeyInfoDigest("key", HashType::sha1, HashOutputType::base64),
              Hashing::digest(header + "key", HashType::sha1, HashOutputType::base64));
}
