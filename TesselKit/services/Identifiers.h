#pragma once
// Random identifiers: project keys (date, hyphen, ten characters), cut-point ids,
// texts over configurable alphabets, and a few random numbers. All thread-safe.

#include <QList>
#include <QString>
#include <cstdint>

namespace tessel {

enum class NanoIDAlphabet {
    urlSafe,
    uppercasedLatinLetters,
    uppercasedAFLatinLetters,
    lowercasedLatinLetters,
    lowercasedAFLatinLetters,
    numbers,
};

// The characters of one alphabet (note the orders: digits end with 0, urlSafe with "~_").
QString alphabetText(NanoIDAlphabet alphabet);

class NanoID {
public:
    static constexpr std::int64_t defaultSize = 21;
    static QString defaultAlphabet();

    NanoID(const QList<NanoIDAlphabet>& alphabets, std::int64_t size);

    std::int64_t size() const { return size_; }
    void setSize(std::int64_t size) { size_ = size; }
    const QString& alphabet() const { return alphabet_; }
    void setAlphabet(const QString& alphabet) { alphabet_ = alphabet; }

    QString generate() const;

    static QString generateDefault();
    static QString generate(const QList<NanoIDAlphabet>& alphabets, std::int64_t size);
    static QString generate(std::int64_t size);

    // The alphabets' texts joined in order (repetitions kept).
    static QString combine(const QList<NanoIDAlphabet>& alphabets);
    // `length` characters drawn uniformly and independently from `alphabet`;
    // empty for a length below 1 or an empty alphabet.
    static QString randomString(const QString& alphabet, std::int64_t length);

private:
    std::int64_t size_;
    QString alphabet_;
};

class UIDKit {
public:
    UIDKit() = delete;
    // "abcdefghijklmnopqrstuvwxyz1234567890"
    static QString idAlphabet();

    // Dates are written Gregorian with ASCII digits whatever the locale: they become
    // primary keys and file names.
    static QString timestamp();    // yyyyMMddHHmmss, local time
    static QString dateId();       // yyyyMMdd-xxxxxxxxxx
    static QString timestampId();  // yyyyMMddHHmmss-xxxxxxxxxx
    static QString randomId();     // 10 characters
    static QString randomId20();
    static QString randomId30();
    static QString randomId(std::int64_t length);
};

class RandKit {
public:
    RandKit() = delete;
    // n is clamped to 0 .. 4294967295.
    static std::int64_t randomBelow(std::int64_t n);       // 0 .. n-1; 0 when n is 0
    static std::int64_t randomOneThrough(std::int64_t n);  // 1 .. n; 1 when n is 0
    static double randomWholeBelow(std::int64_t n);
    // Uniform in [0, x]; 0 for a negative, infinite or NaN x.
    static double randomUpTo(double x);
};

}  // namespace tessel
