/*
 * Checks SubtitlesTime and TimeHelper against literal expected values. A time is built from parts,
 * seconds, a MediaTime or a JSON record, then read back through its parts, totals, text and JSON.
 * Two views of the same time run through the tests: the double in seconds, which keeps its
 * fraction and decides ordering, and the whole-millisecond value, which decides equality and
 * hashing. Several tables run under SCOPED_TRACE so that a failure names its row.
 */
#include "time/SubtitlesTime.h"
#include "time/TimeHelper.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>
#include <limits>

using corvane::MediaTime;
using corvane::SubtitlesTime;
using corvane::TimeHelper;

namespace {

// Filled by position, so the order of the fields matters in the tables. The total is stated, not
// summed here, so a wrong sum in the tested class shows up.
struct Parts {
    quint64 h, m, s, ms, total;
};

void expectParts(const SubtitlesTime& t, const Parts& p) {
    EXPECT_EQ(t.hour(), p.h);
    EXPECT_EQ(t.minute(), p.m);
    EXPECT_EQ(t.second(), p.s);
    EXPECT_EQ(t.millisecond(), p.ms);
    EXPECT_EQ(t.timeInMillisecond(), p.total);
}

}  // namespace

TEST(SubtitlesTime, FromPartsKeepsThemAndComputesTotals) {
    const SubtitlesTime t(1, 2, 3, 456);
    expectParts(t, {1, 2, 3, 456, 3723456});
    EXPECT_EQ(t.timeInSeconds(), 3723.456);
    EXPECT_EQ(t.formattedText(), "01:02:03.456");

    // Parts above their usual range stay as given, with no carry: 4500000 + 90000 + 1500 =
    // 4591500. The text pads to a minimum width only, so 1500 is printed in full.
    const SubtitlesTime unnormalised(0, 75, 90, 1500);
    expectParts(unnormalised, {0, 75, 90, 1500, 4591500});
    EXPECT_EQ(unnormalised.formattedText(), "00:75:90.1500");
    EXPECT_EQ(SubtitlesTime(100, 0, 0, 0).formattedText(), "100:00:00.000");
    // The milliseconds are scaled by 0.001, which differs from / 1000 in the last bit.
    EXPECT_EQ(SubtitlesTime(0, 0, 0, 7).timeInSeconds(), 7 * 0.001);
}

// Parts come from the whole milliseconds, so 59.9999 does not carry into a full minute. Two rows
// pull against each other: a bare truncation of seconds * 1000 would lose the last millisecond of
// 1.001, while rounding to nearest would turn 1.0009 into 1001.
TEST(SubtitlesTime, FromSecondsTruncates) {
    const struct {
        double seconds;
        Parts parts;
    } cases[] = {
        {3723.456, {1, 2, 3, 456, 3723456}},
        {59.9999, {0, 0, 59, 999, 59999}},
        {0.0001, {0, 0, 0, 0, 0}},
        {1.2345, {0, 0, 1, 234, 1234}},
        {1.001, {0, 0, 1, 1, 1001}},  // 1.001 * 1000 is a rounding error short of
                                      // 1001
        {0.7, {0, 0, 0, 700, 700}},
        {1.0009, {0, 0, 1, 0, 1000}},
        {360000.0, {100, 0, 0, 0, 360000000}},
        {-0.0005, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const SubtitlesTime t(c.seconds);
        expectParts(t, c.parts);
        // Exact comparison: the double is kept as passed, even for -0.0005, whose parts are all
        // zero.
        EXPECT_EQ(t.timeInSeconds(), c.seconds);
    }
}

TEST(SubtitlesTime, OutOfRangeSecondsGiveAnOrderlyValue) {
    for (double bad : {-5.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        const SubtitlesTime t(bad);
        expectParts(t, {0, 0, 0, 0, 0});
        EXPECT_EQ(t.timeInSeconds(), 0.0);
    }
    const SubtitlesTime huge(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isfinite(huge.timeInSeconds()));
    EXPECT_GT(huge.timeInMillisecond(), quint64(1) << 63);
    EXPECT_EQ(huge, SubtitlesTime(1e300));

    // Parts whose total exceeds 64 bits saturate instead of wrapping to a small time.
    const SubtitlesTime overflow(std::numeric_limits<quint64>::max(), 0, 0, 0);
    EXPECT_EQ(overflow.timeInMillisecond(), std::numeric_limits<quint64>::max());
    // These hours make 18446744073709555200 seconds, already past 64 bits; a wrapped product would
    // read as 3584 seconds. fromParts answers nullopt where the constructor saturates.
    EXPECT_FALSE(SubtitlesTime::fromParts(5124095576030432, 0, 0, 0));
    EXPECT_FALSE(SubtitlesTime::fromParts(0, 0, 0, std::numeric_limits<quint64>::max()) == std::nullopt);
    EXPECT_FALSE(SubtitlesTime::fromParts(0, 0, 1, std::numeric_limits<quint64>::max()));
}

TEST(SubtitlesTime, EqualityByWholeMillisecondsOrderingByDouble) {
    // Both have the key 2000 but differ as doubles, so a <= b cannot be rewritten as a < b || a ==
    // b: the first is false here, the second true.
    const SubtitlesTime a(2.0004), b(2.0);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a >= b && b <= a);
    EXPECT_FALSE(a <= b);  // equal, yet greater
    EXPECT_EQ(SubtitlesTime(1.0001), SubtitlesTime(1.0009));
    EXPECT_NE(SubtitlesTime(0, 0, 1, 1), SubtitlesTime(0, 0, 1, 0));
    // Every millisecond built from parts keeps its own identity.
    for (quint64 ms = 0; ms < 120000; ++ms) {
        const SubtitlesTime t(0, 0, ms / 1000, ms % 1000);
        ASSERT_EQ(t.equalityKey(), ms);
        // Sends the time through its double and back, which catches values such as 1.001 whose
        // product falls just short.
        ASSERT_EQ(SubtitlesTime(t.timeInSeconds()).millisecond(), ms % 1000);
    }
    EXPECT_NE(SubtitlesTime(1.5), SubtitlesTime(1.6));
    // Hashes have to follow equality, not the double, or a set would keep both of these equal
    // times.
    EXPECT_EQ(QSet<SubtitlesTime>({a, b}).size(), 1);
    EXPECT_EQ(std::hash<SubtitlesTime>{}(a), std::hash<SubtitlesTime>{}(b));
}

TEST(SubtitlesTime, KeyedRecordRoundTripsAndRejectsBadRecords) {
    const SubtitlesTime t(1, 2, 3, 456);
    const QJsonObject record = t.toJson();
    // QJsonObject returns its keys sorted, hence the alphabetical list.
    EXPECT_EQ(record.keys(),
              (QStringList{"hour", "millisecond", "minute", "second", "timeInMillisecond", "timeInSeconds"}));
    const auto back = SubtitlesTime::fromJson(QJsonDocument::fromJson(QJsonDocument(record).toJson()).object());
    ASSERT_TRUE(back);
    expectParts(*back, {1, 2, 3, 456, 3723456});
    EXPECT_EQ(back->timeInSeconds(), 3723.456);

    // Decoding keeps what it reads, even when the fields disagree.
    QJsonObject disagreeing = record;
    disagreeing["timeInMillisecond"] = 5;
    EXPECT_EQ(SubtitlesTime::fromJson(disagreeing)->timeInMillisecond(), 5u);

    const struct {
        const char* key;
        QJsonValue value;  // undefined removes the key
    } bad[] = {
        {"hour", QJsonValue(QJsonValue::Undefined)},
        {"minute", "2"},
        {"second", -1},
        {"millisecond", 1.5},
        {"timeInSeconds", "3723.456"},
        {"timeInMillisecond", QJsonValue(QJsonValue::Undefined)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.key);
        QJsonObject broken = record;
        if (c.value.isUndefined())
            broken.remove(c.key);
        else
            broken[c.key] = c.value;
        QString error;
        EXPECT_FALSE(SubtitlesTime::fromJson(broken, &error));
        EXPECT_TRUE(error.contains(c.key)) << error.toStdString();
    }
}

TEST(SubtitlesTime, MediaTimeAtMillisecondScale) {
    EXPECT_EQ(SubtitlesTime(1.2345).cmTime(), (MediaTime{1235, 1000}));  // rounds, unlike the parts
    EXPECT_EQ(SubtitlesTime(MediaTime{3, 2}).timeInSeconds(), 1.5);
}

// Three non-empty fields are needed; empty ones are skipped, so "1::2:3" is 3600 + 120 + 3 = 3723.
// A bad hour or minute makes the whole result 0, whereas bad seconds count as 0 and the fraction
// still applies: 3720 + 0.5. In "1:2:.5" the empty piece before the dot is skipped too, so 5 is
// read as whole seconds, giving 3725. A result of 0 can therefore mean midnight or unreadable
// text.
TEST(TimeHelper, SecondsFromTimecode) {
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"00:01:23.456000000", 83.456},
        {"1:2:3", 3723},
        {"1:2", 0},
        {"1:2:3:4", 0},
        {"x:2:3", 0},
        {"1:x:3", 0},
        {"1:2:x.500", 3720.5},
        {"1:2:3.4.5", 3723},
        {"1:2:.5", 3725},
        {"1::2:3", 3723},
        {":1:2:3:", 3723},
        {" 00:01:23.456", 0},
        {" 1:2:3", 0},
        {"-0:0:1", 1},
        {"0:75:90", 4590},
        {"1:2:.", 3720},
        {"1:2:3.45x", 3723},
        {"1:2:3.5", 3723.5},  // a short fraction is a decimal fraction
        {"1:2:3.05", 3723.05},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TimeHelper::secondsFromTimecode(QString::fromLatin1(c.text)), c.seconds);
    }
}

// A minus sign passes only in front of zeros, and spaces are not trimmed. The largest 64-bit value
// is accepted and one more is refused, not wrapped. Comparing optionals keeps a failed parse apart
// from a real 0.
TEST(TimeHelper, ParseUnsigned) {
    const struct {
        const char* text;
        std::optional<quint64> value;
    } cases[] = {
        {"007", 7},
        {"+7", 7},
        {"-0", 0},
        {"-000", 0},
        {"-7", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"7 ", std::nullopt},
        {" 7", std::nullopt},
        {"7a", std::nullopt},
        {"18446744073709551615", std::numeric_limits<quint64>::max()},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeHelper::parseUnsigned(QString::fromLatin1(c.text)), c.value);
    }
    EXPECT_EQ(TimeHelper::parseUnsigned(u"\u0663"), std::nullopt);  // Arabic-Indic digits are not decimal here
}

TEST(SubtitlesTime, TextPresets) {
    // 45 ms tells the presets apart: padded to three digits it is 045, to two it is 45. The 456
    // row shows that the shorter width is only a minimum.
    const SubtitlesTime t(1, 2, 3, 45);
    const struct {
        QString text, expected;
    } cases[] = {
        {t.commaMillisecondText(), "01:02:03,045"},
        {t.compactText(), "010203045"},
        {t.dottedText(), "01.02.03.045"},
        {t.shortHourCommaText(), "1:02:03,045"},
        {t.shortHourDotText(), "1:02:03.045"},
        {t.shortHourSemicolonText(), "1:02:03;45"},
        {t.colonText(), "01:02:03:45"},
        {t.dotMillisecondText(), "01:02:03.045"},
        {t.shortHourDotTwoDigitText(), "1:02:03.45"},
        {t.dotMillisecondAltText(), "01:02:03.045"},
        {SubtitlesTime(1, 2, 3, 456).shortHourSemicolonText(), "1:02:03;456"},
        {SubtitlesTime(123, 2, 3, 4).commaMillisecondText(), "123:02:03,004"},
        {t.text(u"%d|%3d|%%|%s|%02d|%d|%d"), "1|  2|%|%s|03|45|%d"},  // only four fields, nothing else expands
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}
