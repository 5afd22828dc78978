/*
 * Checks the exact texts and numbers that the formatting helpers give for percentages, decimals,
 * rounding, durations, relative times, byte counts and folder sizes. Tables pair an input with its
 * expected result and a loop walks them, so a new case is usually one more row. The expected texts
 * are the English ones and depend on the default locale being English. Relative times are measured
 * from a fixed instant, not from the clock, and folder sizes from real files in temporary
 * directories.
 */
#include "TesselKit/foundation/NumberTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace tessel;

TEST(NumberTexts, PercentStrings) {
    const struct {
        double v;
        // Bounds on the decimals shown: with 1 to 2 allowed, 0.5 keeps one zero as "50.0%"; with 0
        // to 1, 1.0 drops it as "100%".
        int minFD, maxFD;
        const char* text;
    } cases[] = {
        {0.5, 1, 2, "50.0%"},      {0.425, 1, 1, "42.5%"}, {0.12345, 1, 2, "12.34%"},
        {0.123449, 0, 1, "12.3%"}, {0.0, 1, 1, "0.0%"},    {1.0, 0, 1, "100%"},
        {12.345, 1, 1, "234.5%"},  {-0.5, 1, 1, "-50.0%"}, {0.00125, 1, 2, "0.12%"},  // half to even
        {0.00135, 1, 2, "0.14%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentString(c.v, c.minFD, c.maxFD), QString::fromLatin1(c.text)) << c.v;
    EXPECT_EQ(percentText(0.256), QStringLiteral("25.6%"));
    // The single digit argument is an upper bound, not a fixed count: 2 still gives one decimal
    // here.
    EXPECT_EQ(percentString(0.5f, 2), QStringLiteral("50.0%"));
    EXPECT_EQ(percentString(std::nan(""), 1, 1), QString());
}

TEST(NumberTexts, FixedAndPlainDecimals) {
    EXPECT_EQ(fixed0Text(1.0), QStringLiteral("1"));
    // 2.25 is exact in binary, so this is a true tie, and it goes to the even digit.
    EXPECT_EQ(fixed1Text(2.25), QStringLiteral("2.2"));
    EXPECT_EQ(fixed2Text(3.14159), QStringLiteral("3.14"));
    EXPECT_EQ(floatFixed1Text(0.35f), QStringLiteral("0.3"));  // 0.35f lies below 0.35
    EXPECT_EQ(plainDecimalText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(plainDecimalText(3.0), QStringLiteral("3"));
    EXPECT_EQ(plainDecimalText(1.1), QStringLiteral("1.1"));
    EXPECT_EQ(plainDecimalText(-0.0001), QStringLiteral("-0.0001"));
}

TEST(NumberTexts, RoundingAndDigitCounts) {
    // Ties go away from zero here, on both sides of it, unlike the ties to even of fixed1Text and
    // roundedInt.
    EXPECT_DOUBLE_EQ(roundedToPlaces(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(roundedToPlaces(-0.125, 2), -0.13);
    EXPECT_FLOAT_EQ(roundedToPlaces(2.46f, 1), 2.5f);
    EXPECT_EQ(roundedInt(2.5), 2);
    EXPECT_EQ(roundedInt(3.5), 4);
    EXPECT_EQ(roundedInt(-2.5), -2);
    EXPECT_EQ(roundedInt(std::nan("")), std::nullopt);
    // 1e19 lies above the 64-bit maximum of about 9.22e18, so there is no value; the minimum in
    // the next line is exact as a double and still fits.
    EXPECT_EQ(roundedInt(1e19), std::nullopt);
    EXPECT_EQ(roundedInt(-9223372036854775808.0), INT64_MIN);

    // The rows sit on both sides of powers of ten. 9999999999999999 would round up to 10^16 as a
    // double, so counting through floating point would give 17 instead of 16. Negative values
    // count as one digit whatever their size.
    const struct {
        std::int64_t v;
        int digits;
    } digits[] = {{0, 1},
                  {9, 1},
                  {10, 2},
                  {99, 2},
                  {100, 3},
                  {999999, 6},
                  {1000000, 7},
                  {99999999, 8},
                  {100000000, 9},
                  {9999999999999999LL, 16},
                  {10000000000000000LL, 17},
                  {INT64_MAX, 19},
                  {-5, 1},
                  {INT64_MIN, 1}};
    for (const auto& d : digits)
        EXPECT_EQ(decimalDigitCount(d.v), d.digits) << d.v;
    EXPECT_EQ(hoursMinutesSeconds(3725), (HoursMinutesSeconds{1, 2, 5}));
    // Each part carries the sign, so the parts still add up: -3600 - 120 - 5 = -3725.
    EXPECT_EQ(hoursMinutesSeconds(-3725), (HoursMinutesSeconds{-1, -2, -5}));
}

// Unit styles leave out zero units (3605 is "1h 5s") but keep "0s" for nothing at all. Rounding
// comes before the split: 59.6 becomes 60 and so "1m", not "60s". A negative duration has one sign
// in front.
TEST(NumberTexts, DurationTexts) {
    const struct {
        double s;
        UnitsStyle style;
        const char* text;
    } cases[] = {
        {3725, UnitsStyle::Abbreviated, "1h 2m 5s"},
        {3605, UnitsStyle::Abbreviated, "1h 5s"},
        {0, UnitsStyle::Abbreviated, "0s"},
        {59.6, UnitsStyle::Abbreviated, "1m"},
        {3725, UnitsStyle::Positional, "1:02:05"},
        {65, UnitsStyle::Positional, "1:05"},
        {3661, UnitsStyle::Full, "1 hour, 1 minute, 1 second"},
        {7322, UnitsStyle::Short, "2 hr, 2 min, 2 sec"},
        {125, UnitsStyle::SpelledOut, "two minutes, five seconds"},
        {125, UnitsStyle::Brief, "2min 5sec"},
        {-65, UnitsStyle::Abbreviated, "-1m 5s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(durationText(c.s, c.style), QString::fromLatin1(c.text)) << c.s;
    EXPECT_EQ(abbreviatedDurationText(90), QStringLiteral("1m 30s"));
    EXPECT_EQ(secondsText(3725, UnitsStyle::Abbreviated), QStringLiteral("3,725s"));
    // This form keeps the hours even when they are zero, while the Positional style above gives
    // "1:05" for the same 65 seconds.
    EXPECT_EQ(positionalDurationText(65), QStringLiteral("0:01:05"));
    EXPECT_EQ(compactDurationText(3600), QStringLiteral("1h"));
    EXPECT_EQ(durationText(INFINITY, UnitsStyle::Abbreviated), QString());

    // Hours appear from 3600 seconds on and may grow past two digits: 360000 / 3600 = 100.
    const struct {
        std::int64_t s;
        const char* text;
    } clocks[] = {{59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}, {360000, "100:00:00"}};
    for (const auto& c : clocks)
        EXPECT_EQ(clockText(c.s), QString::fromLatin1(c.text));
}

TEST(NumberTexts, RelativeAndByteCounts) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
    EXPECT_EQ(relativeTimeText(now.addSecs(-300), now), QStringLiteral("5 minutes ago"));
    EXPECT_EQ(relativeTimeText(now.addSecs(3600), now), QStringLiteral("in 1 hour"));
    EXPECT_EQ(relativeTimeText(now.addDays(-3), now), QStringLiteral("3 days ago"));

    // Units step by 1000. Kilobytes are whole (1500 gives "2 KB"), megabytes show up to one
    // decimal and gigabytes up to two in these rows.
    const struct {
        std::int64_t b;
        const char* text;
    } bytes[] = {{0, "Zero KB"},      {1, "1 byte"},     {532, "532 bytes"},      {1000, "1 KB"},  {1500, "2 KB"},
                 {1500000, "1.5 MB"}, {1000000, "1 MB"}, {1234567890, "1.23 GB"}, {-2000, "-2 KB"}};
    for (const auto& c : bytes)
        EXPECT_EQ(byteCountText(c.b), QString::fromLatin1(c.text)) << c.b;
}

TEST(NumberTexts, FolderSizeCountsEverythingBelow) {
    QTemporaryDir dir;
    EXPECT_EQ(folderSize(dir.filePath("missing")), 0);
    const QString sub = dir.filePath("a/b");
    ASSERT_TRUE(QDir().mkpath(sub));
    for (const auto& [name, size] : {std::pair{"a/one", 10}, std::pair{"a/b/.two", 32}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // A link to a big outside file counts as the link itself, never its target.
    QTemporaryDir outside;
    QFile big(outside.filePath("big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(100000, 'x'));
    // Closing flushes the buffered bytes, so the link's target really has its full size when the
    // folder is measured.
    big.close();
    ASSERT_TRUE(QFile::link(big.fileName(), dir.filePath("a/link")));
    const std::int64_t total = folderSize(dir.path());
    // The link adds a size of its own, so the total is bounded instead of exact: at least 10 + 32
    // = 42 with the hidden file, and below what following the link would add.
    EXPECT_GE(total, 42);
    EXPECT_LT(total, 100000);
    QTemporaryDir empty;
    EXPECT_EQ(folderSize(empty.path()), 0);
}
