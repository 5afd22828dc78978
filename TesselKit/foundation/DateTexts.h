#pragma once
// Texts of dates (Unicode date patterns, as "yyyy-MM-dd HH:mm") and of
// durations in seconds as timecodes. No state: each call makes its own
// formatter.

#include <QCalendar>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace tessel {

QString dateTimeText(const QDateTime& date);      // "yyyy-MM-dd HH:mm"
QString monthDayTimeText(const QDateTime& date);  // "MM-dd HH:mm"
// A Unicode date pattern (y, M, d, E, H, h, m, s, S, a, and quoted text) in `locale`.
QString formatted(const QDateTime& date, const QString& pattern, const QLocale& locale = QLocale());
// The pattern in Qt's own date-format notation.
QString qtDateFormat(const QString& unicodePattern);

// "Just now", "5 minutes ago", "3 hours ago" within the day, else the date as
// "HH:mm" (today), "EEE HH:mm" (within 6 days), "MMM d" (this year) or
// "yyyy MMM d", upper-cased. Days are calendar days, as componentDistance
// counts them. The locale identifier sets the date patterns' language.
QString timeAgoText(const QDateTime& date, const std::optional<QString>& localeIdentifier = std::nullopt,
                    const QDateTime& now = QDateTime::currentDateTime());

enum class CalendarComponent { Year, Month, Day, Hour, Minute, Second };
// The component's value for `date` minus its value for `other`, in `calendar`
// (the year, month and day of a date differ between calendars).
std::int64_t componentDifference(const QDateTime& date, const QDateTime& other, CalendarComponent component,
                                 const QCalendar& calendar = QCalendar());
// The whole number of that component from `date` to `other` in `calendar`: a
// day is a step of the date at the same local time (23 or 25 hours across a
// daylight-saving change), months and years are the calendar's own. None for
// invalid dates.
std::optional<std::int64_t> componentDistance(const QDateTime& date, const QDateTime& other,
                                              CalendarComponent component, const QCalendar& calendar = QCalendar());

// Parts of a duration, by fmod and truncation; 0 for a value that is not finite.
std::int64_t hoursPart(double seconds);  // wraps at 3600 hours
std::int64_t minutesPart(double seconds);
std::int64_t secondsPart(double seconds);
std::int64_t millisecondsPart(double seconds);
QString timecodeText(double seconds);       // "1:02:05.500"
QString srtTimecodeText(double seconds);    // "01:02:05,500"
QString shortTimecodeText(double seconds);  // "2:05.500"
double secondsFromMilliseconds(std::int64_t milliseconds);

// The process runs inside the development environment's preview renderer.
bool isRunningForPreviews();

}  // namespace tessel
