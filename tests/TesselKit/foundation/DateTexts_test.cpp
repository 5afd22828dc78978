/*
 * Checks the texts made from seconds and dates, the arithmetic between two dates, and a test of
 * one environment variable. Dates, locales and the current time are passed in as fixed values, so
 * the results don't hang on the day or the language of the machine. Two kinds of date arithmetic
 * are kept apart: one compares a single calendar field, the other counts whole units between two
 * moments.
 */
#include "TesselKit/foundation/DateTexts.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>

using namespace tessel;

// Milliseconds are cut, not rounded. 3725.5 s is 1 h, 2 min and 5.5 s, and the short form leaves
// out the hours. For negative input every nonzero part carries its own minus sign, and NaN and
// infinity count as zero.
TEST(DateTexts, TimecodesOfSeconds) {
    const struct {
        double s;
        const char *tc, *srt, *shortTc;
    } cases[] = {
        {3725.5, "1:02:05.500", "01:02:05,500", "2:05.500"},
        {1.001, "0:00:01.000", "00:00:01,000", "0:01.000"},     // 1.001 x 1000 lies below 1001
        {12960000, "0:00:00.000", "00:00:00,000", "0:00.000"},  // the hours wrap at 3600
        {-3725.5, "-1:-2:-5.-500", "-1:-2:-5,-500", "-2:-5.-500"},
        {NAN, "0:00:00.000", "00:00:00,000", "0:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timecodeText(c.s), QString::fromLatin1(c.tc)) << c.s;
        EXPECT_EQ(srtTimecodeText(c.s), QString::fromLatin1(c.srt)) << c.s;
        EXPECT_EQ(shortTimecodeText(c.s), QString::fromLatin1(c.shortTc)) << c.s;
    }
    EXPECT_EQ(hoursPart(INFINITY), 0);
    EXPECT_DOUBLE_EQ(secondsFromMilliseconds(1500), 1.5);
}

TEST(DateTexts, PatternsAndCalendarDifferences) {
    const QDateTime d(QDate(2024, 3, 5), QTime(14, 5, 9));
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(dateTimeText(d), QStringLiteral("2024-03-05 14:05"));
    EXPECT_EQ(monthDayTimeText(d), QStringLiteral("03-05 14:05"));
    // The quoted 'at' is literal text. The locale is passed so that day and month names don't
    // depend on the system.
    EXPECT_EQ(formatted(d, QStringLiteral("EEE, MMM d 'at' h:mm a"), en), QStringLiteral("Tue, Mar 5 at 2:05 PM"));
    // Subtracts the day numbers only, first minus second: 5 - 28 is -23, though the dates are six
    // days apart.
    EXPECT_EQ(componentDifference(d, QDateTime(QDate(2024, 2, 28), QTime(0, 0)), CalendarComponent::Day), -23);
    // The distance runs the other way, from first to second, and counts whole units only: one
    // second short of three days is 2, and 14 months back is -1 year. An invalid date gives no
    // value.
    EXPECT_EQ(componentDistance(d, d.addDays(3).addSecs(-1), CalendarComponent::Day), 2);
    EXPECT_EQ(componentDistance(d, d.addMonths(-14), CalendarComponent::Year), -1);
    EXPECT_EQ(componentDistance(d, QDateTime(), CalendarComponent::Day), std::nullopt);
}

// Calendars other than the Gregorian one, and days of 23 hours: the Julian
// date lies 13 days behind in 2024, and Berlin's clocks went forward on 31 March.
TEST(DateTexts, CalendarDifferencesFollowTheCalendarAndTheLocalDay) {
    const QCalendar julian(QCalendar::System::Julian);
    const QDateTime d(QDate(2024, 3, 5), QTime(14, 5));  // Julian 21 February
    const QDateTime e(QDate(2024, 2, 28), QTime(0, 0));  // Julian 15 February
    // In the Julian calendar both dates fall in February, so the days differ by 21 - 15 = 6 and
    // the months by 0, where the Gregorian months differ by 1.
    EXPECT_EQ(componentDifference(d, e, CalendarComponent::Day, julian), 6);
    EXPECT_EQ(componentDifference(d, e, CalendarComponent::Month, julian), 0);
    EXPECT_EQ(componentDifference(d, e, CalendarComponent::Month), 1);
    const QDateTime endOfJanuary(QDate(2024, 1, 31), QTime(9, 0)), leapDay(QDate(2024, 2, 29), QTime(9, 0));
    // February has no 31st, so its last day completes the month. In Julian dates, 18 January to 16
    // February is two days short of one.
    EXPECT_EQ(componentDistance(endOfJanuary, leapDay, CalendarComponent::Month), 1);
    EXPECT_EQ(componentDistance(endOfJanuary, leapDay, CalendarComponent::Month, julian), 0);  // 18 Jan to 16 Feb

    const QTimeZone berlin("Europe/Berlin");
    const QDateTime saturday(QDate(2024, 3, 30), QTime(12, 0), berlin),
        sunday(QDate(2024, 3, 31), QTime(12, 0), berlin);
    // Stops the test if the zone doesn't yield the short day, since the checks below would then
    // prove nothing.
    ASSERT_EQ(saturday.secsTo(sunday), 23 * 3600);
    // Noon to noon is one day on the local clock although only 23 hours pass; hours count real
    // time.
    EXPECT_EQ(componentDistance(saturday, sunday, CalendarComponent::Day), 1);
    EXPECT_EQ(componentDistance(saturday, sunday, CalendarComponent::Hour), 23);
    // Seven calendar days ago, 167 hours: the date, not the weekday.
    const QDateTime now(QDate(2024, 3, 31), QTime(20, 0), berlin);
    EXPECT_EQ(timeAgoText(QDateTime(QDate(2024, 3, 24), QTime(20, 0), berlin), QStringLiteral("en_US"), now),
              QStringLiteral("MAR 24"));
    // At 20:30 the seventh day is still half an hour from complete, so the weekday form holds.
    EXPECT_EQ(timeAgoText(QDateTime(QDate(2024, 3, 24), QTime(20, 30), berlin), QStringLiteral("en_US"), now),
              QStringLiteral("SUN 20:30"));
}

// With now fixed at a Thursday evening, the texts step from minutes and hours to the bare clock
// time, then the weekday, the date, and the date with its year. A time in the future isn't treated
// apart: five minutes ahead gives a negative count.
TEST(DateTexts, TimeAgo) {
    const QDateTime now(QDate(2024, 3, 14), QTime(20, 0));
    const QString en = QStringLiteral("en_US");
    const struct {
        QDateTime date;
        const char* text;
    } cases[] = {
        {now.addSecs(-30), "Just now"},
        {now.addSecs(-300), "5 minutes ago"},
        {now.addSecs(-3 * 3600), "3 hours ago"},
        {now.addSecs(-13 * 3600), "07:00"},  // still today
        {QDateTime(QDate(2024, 3, 11), QTime(14, 5)), "MON 14:05"},
        {QDateTime(QDate(2024, 2, 3), QTime(9, 0)), "FEB 3"},
        {QDateTime(QDate(2023, 12, 1), QTime(9, 0)), "2023 DEC 1"},
        {now.addSecs(300), "-5 minutes ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeAgoText(c.date, en, now), QString::fromLatin1(c.text)) << c.text;
}

TEST(DateTexts, PreviewTestWantsExactlyOne) {
    for (const char* v : {"true", "0", ""}) {
        // The last argument makes setenv overwrite, so each round replaces the value of the one
        // before.
        setenv("XCODE_RUNNING_FOR_PREVIEWS", v, 1);
        EXPECT_FALSE(isRunningForPreviews()) << v;
    }
    setenv("XCODE_RUNNING_FOR_PREVIEWS", "1", 1);
    EXPECT_TRUE(isRunningForPreviews());
    // Covers the unset case and also keeps the variable from reaching later tests in the same
    // process.
    unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    EXPECT_FALSE(isRunningForPreviews());
}
