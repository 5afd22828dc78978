/*
 * Builds random texts and numbers from the operating system's random source. NanoID and UIDKit
 * both end in NanoID::randomString, which picks characters by index from an alphabet text; UIDKit
 * puts a date in front where asked. RandKit clamps its bounds first and then draws from the same
 * source.
 */
#include "TesselKit/services/Identifiers.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

namespace tessel {

namespace {
// The largest 32-bit unsigned value, so a bound clamped to it converts to drawBelow's parameter
// without loss.
constexpr std::int64_t kMaxBound = 4294967295LL;

// Gives 0 .. count-1. The callers deal with a zero count themselves before drawing.
std::uint32_t drawBelow(std::uint32_t count) {
    // QRandomGenerator::system() is the OS's secure source; bounded() is unbiased.
    return QRandomGenerator::system()->bounded(count);
}

// A negative bound becomes 0 and 5000000000 becomes 4294967295.
std::int64_t clampBound(std::int64_t n) { return std::clamp<std::int64_t>(n, 0, kMaxBound); }

QString dated(const QString& pattern) { return QDateTime::currentDateTime().toString(pattern); }
}  // namespace

QString alphabetText(NanoIDAlphabet alphabet) {
    switch (alphabet) {
        case NanoIDAlphabet::urlSafe:
            return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890~_");
        case NanoIDAlphabet::uppercasedLatinLetters:
            return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        case NanoIDAlphabet::uppercasedAFLatinLetters:
            return QStringLiteral("ABCDEF");
        case NanoIDAlphabet::lowercasedLatinLetters:
            return QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        case NanoIDAlphabet::lowercasedAFLatinLetters:
            return QStringLiteral("abcdef");
        case NanoIDAlphabet::numbers:
            return QStringLiteral("1234567890");
    }
    // Reached only by a value outside the enum; randomString then returns an empty text.
    return {};
}

QString NanoID::defaultAlphabet() { return alphabetText(NanoIDAlphabet::urlSafe); }

// The alphabets are joined once, here; generate() reuses the joined text until setAlphabet
// replaces it.
NanoID::NanoID(const QList<NanoIDAlphabet>& alphabets, std::int64_t size)
    : size_(size), alphabet_(combine(alphabets)) {}

QString NanoID::generate() const { return randomString(alphabet_, size_); }

QString NanoID::generateDefault() { return randomString(defaultAlphabet(), defaultSize); }

QString NanoID::generate(const QList<NanoIDAlphabet>& alphabets, std::int64_t size) {
    return randomString(combine(alphabets), size);
}

QString NanoID::generate(std::int64_t size) { return randomString(defaultAlphabet(), size); }

// Repetitions weigh the draw: lowercasedLatinLetters with lowercasedAFLatinLetters makes 32
// characters in which "a" stands twice, so it comes up 2 times in 32 instead of once.
QString NanoID::combine(const QList<NanoIDAlphabet>& alphabets) {
    QString joined;
    for (NanoIDAlphabet a : alphabets)
        joined += alphabetText(a);
    return joined;
}

QString NanoID::randomString(const QString& alphabet, std::int64_t length) {
    // Every alphabet of the kit is ASCII, so a QChar is one character.
    if (length <= 0 || alphabet.isEmpty())
        return {};
    const auto count = static_cast<std::uint32_t>(std::min<qsizetype>(alphabet.size(), kMaxBound));
    QString out;
    out.reserve(length);
    // Each position is a fresh draw, so characters may repeat. With UIDKit's 36 characters the
    // index runs 0 .. 35: 0 is "a", 26 is "1" and 35 is "0".
    for (std::int64_t i = 0; i < length; ++i)
        out += alphabet.at(drawBelow(count));
    return out;
}

QString UIDKit::idAlphabet() {
    return NanoID::combine({NanoIDAlphabet::lowercasedLatinLetters, NanoIDAlphabet::numbers});
}

QString UIDKit::timestamp() { return dated(QStringLiteral("yyyyMMddHHmmss")); }

// Always 19 characters: 8 of date, the hyphen and 10 random ones. Ids of the same day differ only
// in the random part.
QString UIDKit::dateId() {
    const QString date = dated(QStringLiteral("yyyyMMdd"));
    return date + QLatin1Char('-') + randomId();
}

// 25 characters: 14 of date and time, the hyphen and 10 random ones.
QString UIDKit::timestampId() {
    const QString stamp = timestamp();
    return stamp + QLatin1Char('-') + randomId();
}

QString UIDKit::randomId() { return randomId(10); }
QString UIDKit::randomId20() { return randomId(20); }
QString UIDKit::randomId30() { return randomId(30); }
QString UIDKit::randomId(std::int64_t length) { return NanoID::randomString(idAlphabet(), length); }

// For 6 the result is 0 .. 5. A bound of 0 or less has no valid result and gives 0 without a draw.
std::int64_t RandKit::randomBelow(std::int64_t n) {
    n = clampBound(n);
    return n == 0 ? 0 : drawBelow(static_cast<std::uint32_t>(n));
}

std::int64_t RandKit::randomOneThrough(std::int64_t n) {
    n = clampBound(n);
    // The sum is formed in 32 bits and can't wrap: the draw is at most n - 1, so the sum is at
    // most 4294967295.
    return n == 0 ? 1 : 1 + drawBelow(static_cast<std::uint32_t>(n));
}

double RandKit::randomWholeBelow(std::int64_t n) { return static_cast<double>(randomBelow(n)); }

double RandKit::randomUpTo(double x) {
    // NaN needs the isfinite test, since it would pass the comparison with 0.
    if (!std::isfinite(x) || x <= 0)
        return 0;
    constexpr std::uint64_t twoTo53 = 1ULL << 53;
    // bounded() excludes its upper end, so the + 1 lets r reach 2^53 and the result reach x
    // itself.
    const std::uint64_t r = QRandomGenerator::system()->bounded(static_cast<quint64>(twoTo53 + 1));
    // Every r up to 2^53 is exact as a double, and ldexp scales it to a fraction of x: for x = 10,
    // r = 2^52 gives 0.5 * 10 = 5. The top value returns x directly.
    return r == twoTo53 ? x : std::ldexp(static_cast<double>(r), -53) * x;
}

}  // namespace tessel
