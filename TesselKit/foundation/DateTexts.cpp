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
            return n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        case 'M':
        case 'L':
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
            out += pattern.mid(i, end < 0 ? -1 : end - i + 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        qsizetype j = i;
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

QString timeAgoText(const QDateTime& date, const std::optional<QString>& localeIdentifier, const QDateTime& now) {
    const QLocale locale = localeIdentifier ? QLocale(*localeIdentifier) : QLocale();
    // Days, hours and minutes from the date to now, taken together.
    const std::int64_t secs = date.secsTo(now);
    const std::int64_t days = secs / 86400, hours = (secs % 86400) / 3600, minutes = (secs % 3600) / 60;
    // Outside English the locale's own words, with its plural forms.
    const QLocale interface;
    const bool english = LocaleUnits::isEnglish(interface);
    if (days == 0 && !english) {
        if (hours == 0 && minutes == 0)
            return LocaleUnits::now(interface);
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
        if (hours <= 11)
            return tr("%d hours ago").replace(QStringLiteral("%d"), QString::number(hours));
    }
    if (days > 6) {
        const bool sameYear = date.date().year() == now.date().year();
        return formatted(date, sameYear ? QStringLiteral("MMM d") : QStringLiteral("yyyy MMM d"), locale).toUpper();
    }
    if (date.date() == now.date())
        return formatted(date, QStringLiteral("HH:mm"), locale);
    return formatted(date, QStringLiteral("EEE HH:mm"), locale).toUpper();
}

std::int64_t componentDifference(const QDateTime& date, const QDateTime& other, CalendarComponent component) {
    const auto value = [component](const QDateTime& d) -> std::int64_t {
        switch (component) {
            case CalendarComponent::Year:
                return d.date().year();
            case CalendarComponent::Month:
                return d.date().month();
            case CalendarComponent::Day:
                return d.date().day();
            case CalendarComponent::Hour:
                return d.time().hour();
            case CalendarComponent::Minute:
                return d.time().minute();
            case CalendarComponent::Second:
                return d.time().second();
        }
        return 0;
    };
    return value(date) - value(other);
}

std::optional<std::int64_t> componentDistance(const QDateTime& date, const QDateTime& other,
                                              CalendarComponent component) {
    if (!date.isValid() || !other.isValid())
        return std::nullopt;
    const std::int64_t secs = date.secsTo(other);
    switch (component) {
        case CalendarComponent::Second:
            return secs;
        case CalendarComponent::Minute:
            return secs / 60;
        case CalendarComponent::Hour:
            return secs / 3600;
        case CalendarComponent::Day: {
            // Whole days: a day is counted once the same time of day is reached.
            std::int64_t d = date.daysTo(other);
            if (d > 0 && date.addDays(d) > other)
                --d;
            if (d < 0 && date.addDays(d) < other)
                ++d;
            return d;
        }
        case CalendarComponent::Month:
        case CalendarComponent::Year: {
            std::int64_t m =
                (other.date().year() - date.date().year()) * 12 + other.date().month() - date.date().month();
            if (m > 0 && date.addMonths(int(m)) > other)
                --m;
            if (m < 0 && date.addMonths(int(m)) < other)
                ++m;
            return component == CalendarComponent::Month ? m : m / 12;
        }
    }
    return std::nullopt;
}

std::int64_t hoursPart(double s) { return part(std::fmod(s / 3600, 3600)); }
std::int64_t minutesPart(double s) { return part(std::fmod(s / 60, 60)); }
std::int64_t secondsPart(double s) { return part(std::fmod(s, 60)); }
std::int64_t millisecondsPart(double s) { return part(std::fmod(s * 1000, 1000)); }

namespace {
QString padded(std::int64_t v, int width) {
    // printf's "%0Nd": the sign comes first, then the zero-filled digits.
    const QString digits =
        QStringLiteral("%1").arg(qulonglong(v < 0 ? -v : v), width - (v < 0 ? 1 : 0), 10, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}
}  // namespace

QString timecodeText(double s) {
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
    return QStringLiteral("%1:%2.%3")
        .arg(minutesPart(s))
        .arg(padded(secondsPart(s), 2), padded(millisecondsPart(s), 3));
}

double secondsFromMilliseconds(std::int64_t ms) { return double(ms) / 1000; }

bool isRunningForPreviews() { return qEnvironmentVariable("XCODE_RUNNING_FOR_PREVIEWS") == QLatin1String("1"); }

}  // namespace tessel
