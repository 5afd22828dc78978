/*
 * Checks the shape, length and limits of random ids, timestamps and random numbers. Since the
 * output is random, the tests match patterns and ranges, and use one-letter alphabets or a limit
 * of 1 where an exact value is needed. Bad sizes and limits are expected to give an empty string
 * or a fixed number instead of an error.
 */
#include "TesselKit/services/Identifiers.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tessel;

TEST(Identifiers, DateIdIsAsciiDateHyphenAndTenIdCharacters) {
    const QRegularExpression form(QStringLiteral("^[0-9]{8}-[a-z0-9]{10}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = UIDKit::dateId();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // Ten characters from 36 allow about 3.7e15 ids per day, so a repeat among 500 points to a
    // broken generator rather than bad luck.
    EXPECT_EQ(seen.size(), 500);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(UIDKit::dateId().startsWith(today));
}

TEST(Identifiers, TimestampsAreFourteenDigits) {
    const QRegularExpression form(QStringLiteral("^[0-9]{14}$"));
    EXPECT_TRUE(form.match(UIDKit::timestamp()).hasMatch());
    const QString stamped = UIDKit::timestampId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{14}-[a-z0-9]{10}$")).match(stamped).hasMatch());
    // Characters 8 and 9 follow the eight date digits and are read as the hour, so they can't pass
    // 23.
    EXPECT_LE(UIDKit::timestamp().mid(8, 2).toInt(), 23);
}

TEST(Identifiers, LengthsAndCallerErrors) {
    EXPECT_EQ(UIDKit::randomId().size(), 10);
    EXPECT_EQ(UIDKit::randomId20().size(), 20);
    EXPECT_EQ(UIDKit::randomId30().size(), 30);
    // Zero and negative sizes give an empty string, so a caller who needs an id has to check the
    // size first.
    EXPECT_EQ(UIDKit::randomId(0), QString());
    EXPECT_EQ(UIDKit::randomId(-4), QString());
    EXPECT_EQ(NanoID::generate(0), QString());
    // With no characters to draw from, the requested length of 5 is ignored.
    EXPECT_EQ(NanoID::randomString(QString(), 5), QString());
}

TEST(Identifiers, AlphabetsKeepTheirOrder) {
    EXPECT_EQ(alphabetText(NanoIDAlphabet::urlSafe).size(), 64);
    EXPECT_TRUE(alphabetText(NanoIDAlphabet::urlSafe).endsWith(QLatin1String("0~_")));
    // Parts are joined in the order listed, and the digits run from 1 to 9 with 0 last, not first.
    EXPECT_EQ(NanoID::combine({NanoIDAlphabet::numbers, NanoIDAlphabet::uppercasedAFLatinLetters}),
              QStringLiteral("1234567890ABCDEF"));
    EXPECT_EQ(NanoID::combine({}), QString());
    // Letters come before digits here, 36 characters in all.
    EXPECT_EQ(UIDKit::idAlphabet(), QStringLiteral("abcdefghijklmnopqrstuvwxyz1234567890"));
}

TEST(Identifiers, NanoIdDrawsFromItsAlphabet) {
    const QString def = NanoID::generateDefault();
    ASSERT_EQ(def.size(), 21);
    for (QChar c : def)
        EXPECT_TRUE(NanoID::defaultAlphabet().contains(c));

    NanoID digits({NanoIDAlphabet::numbers}, 6);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(digits.generate()).hasMatch());
    digits.setSize(3);
    // Changes to size and alphabet apply to the next generate(). With a single letter the random
    // draw has one possible outcome, so the text can be checked exactly.
    digits.setAlphabet(QStringLiteral("x"));
    EXPECT_EQ(digits.generate(), QStringLiteral("xxx"));
}

TEST(Identifiers, RandKitBounds) {
    for (int i = 0; i < 50; ++i) {
        // The limit itself is excluded, so 0 is the only value below 1, while randomOneThrough
        // includes its limit and starts at 1.
        EXPECT_EQ(RandKit::randomBelow(1), 0);
        EXPECT_EQ(RandKit::randomOneThrough(1), 1);
        const auto r = RandKit::randomBelow(6);
        EXPECT_TRUE(r >= 0 && r < 6);
        const double u = RandKit::randomUpTo(2.5);
        EXPECT_TRUE(u >= 0 && u <= 2.5);
    }
    EXPECT_EQ(RandKit::randomBelow(0), 0);
    // A limit of 0 still gives 1, the lowest value of the range, so the result can exceed the
    // limit.
    EXPECT_EQ(RandKit::randomOneThrough(0), 1);
    EXPECT_EQ(RandKit::randomUpTo(0), 0);
    EXPECT_EQ(RandKit::randomUpTo(-1), 0);
    // NaN fails every ordered comparison, so a check for "limit <= 0" alone would let it through.
    EXPECT_EQ(RandKit::randomUpTo(std::numeric_limits<double>::quiet_NaN()), 0);
    // Scaling a random fraction by infinity gives infinity, or NaN for a fraction of 0, so this
    // limit needs its own answer too.
    EXPECT_EQ(RandKit::randomUpTo(std::numeric_limits<double>::infinity()), 0);
}
