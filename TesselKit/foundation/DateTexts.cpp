/*
 * Turns dates and durations into text and measures the distance between dates. Patterns are
 * rewritten run by run into Qt's notation and then formatted by a QLocale. Distances start from a
 * guessed count of calendar steps, which is drawn back while the step passes the other date;
 * timeAgoText picks its wording from such a span and falls back to a pattern. Durations in seconds
 * are cut by fmod into parts that the timecode texts pad and join.
 */
#include "TesselKit/foundation/DateTexts.h"

#include <cmath>

#include "TesselKit/foundation/Checked.h"
#include "TesselKit/foundation/LocaleUnits.h"
#include "TesselKit/services/MText.h"

namespace tessel {

namespace {

std::int64_t part(double x) { return truncatedInt64(x).value_or(0); }

// Qt's letters for one run of a Unicode pattern letter; a letter Qt would read
// otherwise is quoted, so it comes out as it stands.
QString qtRun(QChar letter, int n) {
    switch (letter.unicode()) {
        case 'y':
        case 'u':
            // Qt has only the two-digit and four-digit year, so every other run length, a single
            // "y" included, takes the four-digit one.
            return n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        case 'M':
        case 'L':
            // Four letters, the full month name, is Qt's longest form; a run of five falls back to
            // it.
            return QString(std::min(n, 4), QLatin1Char('M'));
        case 'd':
            return QString(std::min(n, 2), QLatin1Char('d'));
        case 'E':
            return n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        case 'e':
        case 'c':
            return n <= 2 ? QString(n, QLatin1Char('d')) : n == 3 ? QStringLiteral("ddd") : QStringLiteral("dddd");
        case 'H':
        case 'k':
            return QString(std::min(n, 2), QLatin1Char('H'));
        case 'h':
        case 'K':
            // Qt counts "h" on the 12-hour clock only when the format also has "AP", so the
            // pattern needs its "a" beside it.
            return QString(std::min(n, 2), QLatin1Char('h'));
        case 'm':
            return QString(std::min(n, 2), QLatin1Char('m'));
        case 's':
            return QString(std::min(n, 2), QLatin1Char('s'));
        case 'S':
            return QStringLiteral("zzz");
        case 'a':
            return QStringLiteral("AP");
        case 'z':
        case 'v':
        case 'V':
        case 'O':
            return QStringLiteral("t");
        default:
            return QLatin1Char('\'') + QString(n, letter) + QLatin1Char('\'');
    }
}

// The three relative texts live in the kit's string tables under their English text.
QString tr(const char* text) { return MText::text(QString::fromUtf8(text)); }

}  // namespace

QString qtDateFormat(const QString& pattern) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {  // quoted text passes as it stands
            const qsizetype end = pattern.indexOf(QLatin1Char('\''), i + 1);
            // Both notations quote with ', so the quotes are copied along with the text. A doubled
            // '' passes as an empty quotation, which Qt reads as one quote mark, and an unclosed
            // quote takes the rest of the pattern.
            out += pattern.mid(i, end < 0 ? -1 : end - i + 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        qsizetype j = i;
        // The length of a run decides its meaning, so equal characters are translated together:
        // "EEE HH:mm" becomes "ddd HH:mm".
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        out += c.isLetter() ? qtRun(c, int(j - i)) : pattern.mid(i, j - i);
        i = j;
    }
    return out;
}

QString formatted(const QDateTime& date, const QString& pattern, const QLocale& locale) {
    return locale.toString(date, qtDateFormat(pattern));
}

QString dateTimeText(const QDateTime& date) { return formatted(date, QStringLiteral("yyyy-MM-dd HH:mm")); }
QString monthDayTimeText(const QDateTime& date) { return formatted(date, QStringLiteral("MM-dd HH:mm")); }

namespace {
// Days, hours and minutes from one date to the other, taken together as a
// calendar counts them: a day is one step of the date at the same local time
// of day, 23 or 25 hours across a daylight-saving change. Negative when
// `to` lies before `from`.
struct DayHourMinute {
    std::int64_t days, hours, minutes;
};

DayHourMinute calendarSpan(const QDateTime& from, const QDateTime& to) {
    const bool back = to < from;
    // The earlier date always comes first, so the counting below works on non-negative numbers and
    // the sign is put back at the end.
    const QDateTime& a = back ? to : from;
    const QDateTime& b = back ? from : to;
    // daysTo counts changes of date, not full days: from 23:00 to 01:00 it gives 1. The loop takes
    // that back to 0, and the rest is then two hours.
    std::int64_t days = a.daysTo(b);
    while (days > 0 && a.addDays(days) > b)
        --days;
    const std::int64_t rest = a.addDays(days).secsTo(b);
    const std::int64_t sign = back ? -1 : 1;
    // Leftover seconds are dropped, so a span of 59 seconds is zero in all three fields.
    return {sign * days, sign * (rest / 3600), sign * ((rest % 3600) / 60)};
}

// The calendar's year, month or day of a date; the clock's for the others.
std::int64_t componentValue(const QDateTime& d, CalendarComponent component, const QCalendar& calendar) {
    const QCalendar::YearMonthDay ymd = calendar.partsFromDate(d.date());
    switch (component) {
        case CalendarComponent::Year:
            return ymd.year;
        case CalendarComponent::Month:
            return ymd.month;
        case CalendarComponent::Day:
            return ymd.day;
        case CalendarComponent::Hour:
            return d.time().hour();
        case CalendarComponent::Minute:
            return d.time().minute();
        case CalendarComponent::Second:
            return d.time().second();
    }
    return 0;
}

// The largest whole count n (towards zero) whose step from `date` does not pass `other`.
template <typename Step>
std::int64_t wholeSteps(const QDateTime& date, const QDateTime& other, std::int64_t guess, Step step) {
    // The loops only move toward zero. The guess may therefore be too large in size but must never
    // fall short, which counting by dates alone, without the time of day, ensures.
    std::int64_t n = guess;
    while (n > 0 && step(n) > other)
        --n;
    while (n < 0 && step(n) < other)
        ++n;
    return n;
}
}  // namespace

QString timeAgoText(const QDateTime& date, const std::optional<QString>& localeIdentifier, const QDateTime& now) {
    const QLocale locale = localeIdentifier ? QLocale(*localeIdentifier) : QLocale();
    const auto [days, hours, minutes] = calendarSpan(date, now);
    // Outside English the locale's own words, with its plural forms.
    const QLocale interface;
    // Two locales are at work: `locale` formats the dates, while the application's default one
    // chooses the words and whether they are English.
    const bool english = LocaleUnits::isEnglish(interface);
    if (days == 0 && !english) {
        if (hours == 0 && minutes == 0)
            return LocaleUnits::now(interface);
        // Counts are positive for a past date, and relative() gets them negated.
        if (hours == 0)
            return LocaleUnits::relative(interface, -double(minutes), LocaleUnits::Span::Minute, true);
        if (hours <= 11)
            return LocaleUnits::relative(interface, -double(hours), LocaleUnits::Span::Hour, true);
    }
    if (days == 0 && english) {
        if (hours == 0 && minutes == 0)
            return tr("Just now");
        if (hours == 0)
            return tr("%d minutes ago").replace(QStringLiteral("%d"), QString::number(minutes));
        // From 12 hours on no branch here applies, and the text falls through to a clock time,
        // with the weekday if midnight lies between.
        if (hours <= 11)
            return tr("%d hours ago").replace(QStringLiteral("%d"), QString::number(hours));
    }
    // Counts full days, so a date 6 days and 23 hours old still gets the weekday form.
    if (days > 6) {
        const bool sameYear = date.date().year() == now.date().year();
        return formatted(date, sameYear ? QStringLiteral("MMM d") : QStringLiteral("yyyy MMM d"), locale).toUpper();
    }
    // A past date arrives here on the same day only when it is at least 12 hours old.
    if (date.date() == now.date())
        return formatted(date, QStringLiteral("HH:mm"), locale);
    return formatted(date, QStringLiteral("EEE HH:mm"), locale).toUpper();
}

std::int64_t componentDifference(const QDateTime& date, const QDateTime& other, CalendarComponent component,
                                 const QCalendar& calendar) {
    // Subtracts the fields alone, without carrying: 1 January minus 31 December is 1 in years but
    // -30 in days.
    return componentValue(date, component, calendar) - componentValue(other, component, calendar);
}

std::optional<std::int64_t> componentDistance(const QDateTime& date, const QDateTime& other,
                                              CalendarComponent component, const QCalendar& calendar) {
    if (!date.isValid() || !other.isValid())
        return std::nullopt;
    const std::int64_t secs = date.secsTo(other);
    // A step keeps the local time of day and lands on the calendar's date.
    const auto at = [&](const QDate& day) {
        QDateTime step = date;
        step.setDate(day);
        return step;
    };
    switch (component) {
        case CalendarComponent::Second:
            return secs;
        case CalendarComponent::Minute:
            // Integer division cuts toward zero, so -90 seconds is -1 minute.
            return secs / 60;
        case CalendarComponent::Hour:
            return secs / 3600;
        case CalendarComponent::Day:
            // The guess counts date changes and is one too many when the time of day in `other` is
            // earlier.
            return wholeSteps(date, other, date.daysTo(other), [&](std::int64_t n) { return date.addDays(n); });
        case CalendarComponent::Month: {
            const auto a = calendar.partsFromDate(date.date()), b = calendar.partsFromDate(other.date());
            // Months of a year differ between calendars: count from the years' start.
            std::int64_t guess = 0;
            for (int y = std::min(a.year, b.year); y < std::max(a.year, b.year); ++y)
                guess += calendar.monthsInYear(y);
            // From 15 November 2023 to 10 February 2024 the loop adds the 12 months of 2023, and
            // 12 + 2 - 11 = 3. The third step lands on 15 February, past the end, so the result is
            // 2.
            guess = (b.year >= a.year ? guess : -guess) + b.month - a.month;
            // Every step starts from the original date: 31 January plus two months is 31 March,
            // while repeated single steps would stay on the shortened day of February.
            return wholeSteps(date, other, guess,
                              [&](std::int64_t n) { return at(date.date().addMonths(int(n), calendar)); });
        }
        case CalendarComponent::Year: {
            const auto a = calendar.partsFromDate(date.date()), b = calendar.partsFromDate(other.date());
            return wholeSteps(date, other, b.year - a.year,
                              [&](std::int64_t n) { return at(date.date().addYears(int(n), calendar)); });
        }
    }
    return std::nullopt;
}

// fmod keeps the sign of its input, so a negative duration has negative parts: -65.5 seconds gives
// 0, -1, -5 and -500.
std::int64_t hoursPart(double s) { return part(std::fmod(s / 3600, 3600)); }
// The remainder is taken before truncation: 3725.5 / 60 is 62.09, which leaves 2 minutes.
std::int64_t minutesPart(double s) { return part(std::fmod(s / 60, 60)); }
std::int64_t secondsPart(double s) { return part(std::fmod(s, 60)); }
std::int64_t millisecondsPart(double s) { return part(std::fmod(s * 1000, 1000)); }

namespace {
// The width includes the sign, so -5 in width 3 is "-05"; a number longer than the width is not
// cut.
QString padded(std::int64_t v, int width) {
    // printf's "%0Nd": the sign comes first, then the zero-filled digits.
    const QString digits =
        QStringLiteral("%1").arg(qulonglong(v < 0 ? -v : v), width - (v < 0 ? 1 : 0), 10, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}
}  // namespace

QString timecodeText(double s) {
    // The first arg() fills the lowest marker, %1, with the unpadded hours; the three-text form
    // then fills %2 to %4 in order.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hoursPart(s))
        .arg(padded(minutesPart(s), 2), padded(secondsPart(s), 2), padded(millisecondsPart(s), 3));
}

QString srtTimecodeText(double s) {
    return QStringLiteral("%1:%2:%3,%4")
        .arg(padded(hoursPart(s), 2), padded(minutesPart(s), 2), padded(secondsPart(s), 2),
             padded(millisecondsPart(s), 3));
}

QString shortTimecodeText(double s) {
    // Whole hours are dropped, so 3725.5 and 125.5 seconds give the same text.
    return QStringLiteral("%1:%2.%3")
        .arg(minutesPart(s))
        .arg(padded(secondsPart(s), 2), padded(millisecondsPart(s), 3));
}

double secondsFromMilliseconds(std::int64_t ms) { return double(ms) / 1000; }

bool isRunningForPreviews() { return qEnvironmentVariable("XCODE_RUNNING_FOR_PREVIEWS") == QLatin1String("1"); }

}  // namespace tessel
