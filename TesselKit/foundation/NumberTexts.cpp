/*
 * Turns numbers, durations, relative times and byte counts into short display texts, along with
 * the rounding and splitting they rest on. Percentages and plain decimals are worked out on the
 * decimal digits of the value: splitDecimal cuts the shortest exact text in two and roundHalfEven
 * rounds it as a string, so binary error does not creep in. Duration texts round to whole seconds
 * first, then split into hours, minutes and seconds. Texts with unit words ask foreignLocale() on
 * each call and either hand the amounts to LocaleUnits or build the English wording here. Input
 * that can't be shown, such as NaN in a duration, mostly ends as an empty text.
 */
#include "TesselKit/foundation/NumberTexts.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "TesselKit/foundation/Checked.h"
#include "TesselKit/foundation/KitConsole.h"
#include "TesselKit/foundation/LocaleUnits.h"

namespace tessel {

namespace {

// A finite double as a plain decimal text with its shortest exact digits
// ("0.425", "-12", "1e-7" as "0.0000001").
QString shortestDecimal(double v) { return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest); }

// A decimal number held as digit strings, so that scaling by a power of ten is only a move of
// characters from one string to the other.
struct DecimalDigits {
    bool negative = false;
    QString integer;   // no sign, at least one digit
    QString fraction;  // may be empty
};

DecimalDigits splitDecimal(const QString& text) {
    DecimalDigits d;
    QString t = text;
    if (t.startsWith(QLatin1Char('-'))) {
        d.negative = true;
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    d.integer = dot < 0 ? t : t.left(dot);
    d.fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // A text such as ".5" has nothing before the point; the rounding and the output rely on at
    // least one integer digit.
    if (d.integer.isEmpty())
        d.integer = QStringLiteral("0");
    return d;
}

// Rounds the decimal digits to `places` fraction digits, half to even.
void roundHalfEven(DecimalDigits& d, int places) {
    // A fraction that is short enough stays as it is and is not padded; callers that need a
    // minimum length add the zeros themselves.
    if (d.fraction.size() <= places)
        return;
    // Integer and kept fraction digits are joined into one string so that a carry can run across
    // the decimal point.
    QString digits = d.integer + d.fraction.left(places);
    const QString rest = d.fraction.mid(places);
    // The early return above guarantees that rest has at least one character. A leading 5 is more
    // than half only if a nonzero digit follows it somewhere.
    const bool moreThanHalf =
        rest[0] > QLatin1Char('5') ||
        (rest[0] == QLatin1Char('5') && rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]"))));
    const bool exactlyHalf = rest[0] == QLatin1Char('5') && !moreThanHalf;
    // Ties go to the even neighbour: 12.25 to one place keeps 12.2, while 12.35 becomes 12.4.
    const bool lastOdd = (digits.back().digitValue() % 2) == 1;
    if (moreThanHalf || (exactlyHalf && lastOdd)) {
        qsizetype i = digits.size() - 1;
        // Each trailing 9 turns into 0 and passes the carry left. If every digit was a 9, a new
        // leading 1 is added: 99.96 to one place goes from "999" to "1000", which is split below
        // into "100" and "0".
        while (i >= 0 && digits[i] == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    // Counting from the right keeps the split correct even when the carry has made the string one
    // digit longer.
    d.integer = digits.left(digits.size() - places);
    d.fraction = digits.right(places);
    if (d.integer.isEmpty())
        d.integer = QStringLiteral("0");
}

const char* const kOnes[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                             "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                             "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexed directly by n / 10; the first two entries are placeholders, as numbers below 20 are
// taken from kOnes.
const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Recursive: each step names the largest part and spells the remainder. 3725 gives "three" and
// "thousand", then 725 gives "seven hundred twenty-five".
QString spelledOut(std::int64_t n) {
    if (n < 0)
        return QStringLiteral("minus ") + spelledOut(-n);
    if (n < 20)
        return QLatin1String(kOnes[n]);
    if (n < 100)
        return QLatin1String(kTens[n / 10]) + (n % 10 ? QStringLiteral("-") + QLatin1String(kOnes[n % 10]) : QString());
    if (n < 1000)
        return QLatin1String(kOnes[n / 100]) + QStringLiteral(" hundred") +
               (n % 100 ? QStringLiteral(" ") + spelledOut(n % 100) : QString());
    static const struct {
        std::int64_t size;
        const char* name;
    } scales[] = {
        {1000000000000LL, "trillion"}, {1000000000LL, "billion"}, {1000000LL, "million"}, {1000LL, "thousand"}};
    // The scales must stay in descending order, because the first one that fits is used. The count
    // in front is spelled by the same function, so it may itself be above a thousand.
    for (const auto& s : scales)
        if (n >= s.size)
            return spelledOut(n / s.size) + QLatin1Char(' ') + QLatin1String(s.name) +
                   (n % s.size ? QStringLiteral(" ") + spelledOut(n % s.size) : QString());
    return QString::number(n);
}

QString grouped(std::int64_t n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(n)); }

// The values index the name tables in unitText, so the order here and there must match.
enum class Unit { Hour, Minute, Second };

QString unitText(std::int64_t n, Unit unit, UnitsStyle style) {
    static const char* const abbreviated[] = {"h", "m", "s"};
    static const char* const shortNames[] = {"hr", "min", "sec"};
    static const char* const brief[] = {"hr", "min", "sec"};
    static const char* const full[] = {"hour", "minute", "second"};
    const int u = static_cast<int>(unit);
    // Only exactly 1 is singular, so zero reads "0 seconds". Just the full and spelled-out styles
    // use this; the short forms never take an "s".
    const bool plural = n != 1;
    switch (style) {
        case UnitsStyle::Abbreviated:
            return grouped(n) + QLatin1String(abbreviated[u]);
        case UnitsStyle::Brief:
            return grouped(n) + QLatin1String(brief[u]);
        case UnitsStyle::Short:
            return grouped(n) + QLatin1Char(' ') + QLatin1String(shortNames[u]);
        case UnitsStyle::Full:
            return grouped(n) + QLatin1Char(' ') + QLatin1String(full[u]) + (plural ? QStringLiteral("s") : QString());
        case UnitsStyle::SpelledOut:
            return spelledOut(n) + QLatin1Char(' ') + QLatin1String(full[u]) +
                   (plural ? QStringLiteral("s") : QString());
        // A bare number without a unit; secondsText gets here, while formatDuration handles the
        // positional style before it needs unit texts.
        case UnitsStyle::Positional:
            return grouped(n);
    }
    return {};
}

QString joinUnits(const QStringList& parts, UnitsStyle style) {
    const bool commas = style == UnitsStyle::Short || style == UnitsStyle::Full || style == UnitsStyle::SpelledOut;
    return parts.join(commas ? QStringLiteral(", ") : QStringLiteral(" "));
}

// Whole seconds of a duration (nearest, halves away from zero); none when unusable.
std::optional<std::int64_t> wholeSeconds(double seconds) { return truncatedInt64(std::round(seconds)); }

// Pad matters to the positional style alone, where it forces the hours field and two-digit
// minutes. The styles with unit words leave out zero units whatever is passed.
enum class ZeroUnits { Default, Pad, DropAll };

// Apple's abbreviated and brief styles are ICU's narrow one, short is short,
// full and spelled-out are wide (numbers stay digits outside English).
LocaleUnits::Width localeWidth(UnitsStyle style) {
    switch (style) {
        case UnitsStyle::Short:
            return LocaleUnits::Width::Short;
        case UnitsStyle::Full:
        case UnitsStyle::SpelledOut:
            return LocaleUnits::Width::Wide;
        // Covers the abbreviated and brief styles; both callers deal with the positional style
        // before asking for a width.
        default:
            return LocaleUnits::Width::Narrow;
    }
}

// The interface locale, unless its texts are the English ones written here.
std::optional<QLocale> foreignLocale() {
    const QLocale locale;
    if (LocaleUnits::isEnglish(locale))
        return std::nullopt;
    return locale;
}

// Shared by the duration texts. The value is rounded before it is split, so 59.6 s becomes 60 and
// shows as "1:00" rather than with a seconds field of 60.
QString formatDuration(double seconds, UnitsStyle style, ZeroUnits zeros) {
    const auto total = wholeSeconds(seconds);
    // The smallest 64-bit value has no positive counterpart, so negating it below would overflow.
    if (!total || *total == INT64_MIN)
        return {};
    const bool negative = *total < 0;
    // The split works on the magnitude and the sign goes once in front of the finished text;
    // otherwise each part would be negative.
    const HoursMinutesSeconds hms = hoursMinutesSeconds(negative ? -*total : *total);
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (style == UnitsStyle::Positional) {
        // Minutes take two digits only when an hours field precedes them: 65 s gives "1:05", or
        // "0:01:05" when padded.
        const QString mmss =
            QStringLiteral("%1:%2")
                .arg(qlonglong(hms.minutes), hms.hours || zeros == ZeroUnits::Pad ? 2 : 1, 10, QLatin1Char('0'))
                .arg(qlonglong(hms.seconds), 2, 10, QLatin1Char('0'));
        if (hms.hours || zeros == ZeroUnits::Pad)
            return sign + QString::number(hms.hours) + QLatin1Char(':') + mmss;
        return sign + mmss;
    }
    if (const auto locale = foreignLocale()) {
        std::vector<LocaleUnits::Amount> amounts;
        if (hms.hours)
            amounts.push_back({double(hms.hours), LocaleUnits::Unit::Hour});
        if (hms.minutes)
            amounts.push_back({double(hms.minutes), LocaleUnits::Unit::Minute});
        // Seconds are also added when nothing else was, so a zero duration still yields one amount
        // instead of an empty list.
        if (hms.seconds || amounts.empty())
            amounts.push_back({double(hms.seconds), LocaleUnits::Unit::Second});
        return sign + LocaleUnits::measures(*locale, amounts, localeWidth(style));
    }
    QStringList parts;
    if (hms.hours)
        parts << unitText(hms.hours, Unit::Hour, style);
    if (hms.minutes)
        parts << unitText(hms.minutes, Unit::Minute, style);
    // Same rule as for the locale's amounts: a duration of zero reads "0s" in the abbreviated
    // style, not an empty text.
    if (hms.seconds || parts.isEmpty())
        parts << unitText(hms.seconds, Unit::Second, style);
    return sign + joinUnits(parts, style);
}

// printf's "%.Nf" (exactly rounded) with "." whatever the C locale says.
QString fixedText(double value, int places) {
    if (std::isnan(value))
        return std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Large enough for the longest finite double, which has 309 integer digits, plus a sign, a
    // point and the at most two places the callers ask for.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    // to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return QString::fromLatin1(buf, r.ptr - buf);
}

}  // namespace

QString percentString(double value, int minFractionDigits, int maxFractionDigits) {
    if (!std::isfinite(value))
        return {};
    // The upper limit is settled first because std::clamp needs its lower bound not to exceed the
    // upper one; a minimum above the maximum is cut down to it.
    const int maxFD = std::max(0, maxFractionDigits);
    const int minFD = std::clamp(minFractionDigits, 0, maxFD);
    // Scale by 100 on the decimal digits, as a decimal number would, not in binary.
    DecimalDigits d = splitDecimal(shortestDecimal(value));
    // Two zeros guarantee that two digits can move across the point. 0.5 has fraction "5", which
    // becomes "500": "50" joins the integer part and "0" is left over.
    const QString frac = d.fraction + QStringLiteral("00");
    d.integer = d.integer + frac.left(2);
    d.fraction = frac.mid(2);
    while (d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
    roundHalfEven(d, maxFD);
    // Rounding may leave zeros at the end; they go until the minimum is reached, and the next loop
    // fills up fractions that are shorter than it.
    while (d.fraction.size() > minFD && d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
    while (d.fraction.size() < minFD)
        d.fraction += QLatin1Char('0');
    // At most three integer digits: the leading ones are dropped.
    QString integer = d.integer.right(3);
    // Moving digits leaves zeros in front, as in "042" for 0.425; the last digit is kept so that
    // zero still shows.
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    // Judged after rounding, so that -0.0001 with one place reads "0.0%" without a minus sign.
    const bool zero = !integer.contains(QRegularExpression(QStringLiteral("[1-9]"))) &&
                      !d.fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString out = (d.negative && !zero) ? QStringLiteral("-") : QString();
    out += integer;
    if (!d.fraction.isEmpty())
        out += QLatin1Char('.') + d.fraction;
    return out + QLatin1Char('%');
}

QString percentText(double value) { return percentString(value, 1, 1); }

// Widening a float is exact but exposes its binary error: 0.1f becomes 0.10000000149..., which the
// rounding to a few places removes again.
QString percentString(float value, int maxFractionDigits) { return percentString(double(value), 1, maxFractionDigits); }

QString fixed0Text(double value) { return fixedText(value, 0); }
QString fixed1Text(double value) { return fixedText(value, 1); }
// Rounds the exact binary value, unlike the percentages: 2.675 is stored slightly below its
// decimal text and gives "2.67".
QString fixed2Text(double value) { return fixedText(value, 2); }
QString floatFixed1Text(float value) { return fixedText(double(value), 1); }

QString plainDecimalText(double value) {
    if (!std::isfinite(value))
        return {};
    DecimalDigits d = splitDecimal(shortestDecimal(value));
    // Limits the length for small values, whose shortest text may have far more fraction digits:
    // 1e-17 ends up as "0".
    roundHalfEven(d, 16);
    while (d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
    QString out = d.negative ? QStringLiteral("-") + d.integer : d.integer;
    // The digits were split at the C locale's "."; the user's decimal mark is put in only here.
    if (!d.fraction.isEmpty())
        out += QLocale().decimalPoint() + d.fraction;
    return out;
}

double roundedToPlaces(double value, int places) {
    const double p = std::pow(10.0, places);
    return std::round(value * p) / p;
}

// Scales and divides in double precision and narrows once at the end, so float error doesn't build
// up in between.
float roundedToPlaces(float value, int places) { return static_cast<float>(roundedToPlaces(double(value), places)); }

std::optional<std::int64_t> roundedInt(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // 2.5 gives 2 and 3.5 gives 4, whereas wholeSeconds rounds 2.5 up to 3.
    return truncatedInt64(std::nearbyint(value));  // the default rounding mode: ties to even
}

// A tree of comparisons instead of repeated division; the bounds are powers of ten, and a value
// equal to a bound belongs to the longer side.
int decimalDigitCount(std::int64_t v) {
    if (v < 10)
        return 1;
    if (v < 100000000LL) {
        if (v < 10000LL)
            return v < 100 ? 2 : (v < 1000 ? 3 : 4);
        return v < 1000000LL ? (v < 100000LL ? 5 : 6) : (v < 10000000LL ? 7 : 8);
    }
    if (v < 10000000000000000LL) {
        if (v < 1000000000000LL)
            return v < 10000000000LL ? (v < 1000000000LL ? 9 : 10) : (v < 100000000000LL ? 11 : 12);
        return v < 100000000000000LL ? (v < 10000000000000LL ? 13 : 14) : (v < 1000000000000000LL ? 15 : 16);
    }
    // Dividing by 10^16 leaves one to three digits, which are added to the sixteen cut off: an
    // 18-digit value leaves two.
    const std::int64_t q = v / 10000000000000000LL;  // 1 to 922
    return q < 10 ? 17 : (q < 100 ? 18 : 19);
}

// 3725 gives 1 hour with 125 s left, hence 2 minutes and 5 seconds. Division truncates toward
// zero, so negative input gives parts that are negative or zero.
HoursMinutesSeconds hoursMinutesSeconds(std::int64_t s) { return {s / 3600, (s % 3600) / 60, (s % 3600) % 60}; }

QString durationText(double seconds, UnitsStyle style) { return formatDuration(seconds, style, ZeroUnits::Default); }

QString abbreviatedDurationText(double seconds) { return durationText(seconds, UnitsStyle::Abbreviated); }

// Never splits into larger units: 3725 s stays "3,725s". The positional style skips the locale's
// words and gives the bare number.
QString secondsText(double seconds, UnitsStyle style) {
    const auto total = wholeSeconds(seconds);
    if (!total)
        return {};
    if (const auto locale = foreignLocale(); locale && style != UnitsStyle::Positional)
        return LocaleUnits::measures(*locale, {{double(*total), LocaleUnits::Unit::Second}}, localeWidth(style));
    return unitText(*total, Unit::Second, style);
}

QString positionalDurationText(double seconds) {
    return formatDuration(seconds, UnitsStyle::Positional, ZeroUnits::Pad);
}

QString compactDurationText(double seconds) {
    return formatDuration(seconds, UnitsStyle::Abbreviated, ZeroUnits::DropAll);
}

// Both fields are always padded, unlike in durationText: 65 gives "01:05" and 3600 gives
// "01:00:00".
QString clockText(std::int64_t seconds) {
    const HoursMinutesSeconds t = hoursMinutesSeconds(seconds);
    const auto two = [](std::int64_t n) { return QStringLiteral("%1").arg(qlonglong(n), 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return two(t.minutes) + QLatin1Char(':') + two(t.seconds);
    return two(t.hours) + QLatin1Char(':') + two(t.minutes) + QLatin1Char(':') + two(t.seconds);
}

QString relativeTimeText(const QDateTime& date, const QDateTime& now) {
    if (!date.isValid() || !now.isValid())
        return {};
    const std::int64_t diff = now.secsTo(date);  // positive: in the future
    const std::int64_t a = diff < 0 ? -diff : diff;
    using S = LocaleUnits::Span;
    // Ascending, and the first limit above the distance wins. Each limit equals the next unit's
    // size, so a count of 0 can occur only for seconds. A month is one twelfth of the 365.2425-day
    // year.
    static const struct {
        std::int64_t limit, size;
        const char* name;
        S span;
    } units[] = {{60, 1, "second", S::Second},          {3600, 60, "minute", S::Minute},
                 {86400, 3600, "hour", S::Hour},        {604800, 86400, "day", S::Day},
                 {2629746, 604800, "week", S::Week},    {31556952, 2629746, "month", S::Month},
                 {INT64_MAX, 31556952, "year", S::Year}};
    for (const auto& u : units) {
        if (a >= u.limit)
            continue;
        // Truncated, not rounded: 119 seconds are still 1 minute.
        const std::int64_t n = a / u.size;
        if (const auto locale = foreignLocale())
            return LocaleUnits::relative(*locale, diff < 0 ? -double(n) : double(n), u.span);
        const QString text =
            QStringLiteral("%1 %2%3").arg(qlonglong(n)).arg(QLatin1String(u.name)).arg(n == 1 ? "" : "s");
        return diff < 0 ? text + QStringLiteral(" ago") : QStringLiteral("in ") + text;
    }
    return {};
}

// Sizes in the interface locale's unit words and decimal mark ("1,5 Mo");
// nothing larger than petabytes there.
static QString localeByteCountText(const QLocale& locale, std::int64_t bytes) {
    using U = LocaleUnits::Unit;
    // Zero is shown in kilobytes rather than bytes, like the English "Zero KB".
    if (bytes == 0)
        return LocaleUnits::measures(locale, {{0, U::Kilobyte}}, LocaleUnits::Width::Short);
    // Converted to double before the sign changes, as negating the smallest 64-bit integer would
    // overflow.
    const double a = bytes < 0 ? -double(bytes) : double(bytes);
    if (a < 1000)
        return LocaleUnits::measures(locale, {{double(bytes), U::Byte}}, LocaleUnits::Width::Short);
    static const struct {
        double size;
        U unit;
        int digits;
    } units[] = {{1e3, U::Kilobyte, 0},
                 {1e6, U::Megabyte, 1},
                 {1e9, U::Gigabyte, 2},
                 {1e12, U::Terabyte, 2},
                 {1e15, U::Petabyte, 2}};
    int i = 0;
    // Stops at the last entry, so larger sizes stay in petabytes with a growing number.
    while (i + 1 < int(std::size(units)) && a >= units[i + 1].size)
        ++i;
    return LocaleUnits::measures(locale, {{double(bytes) / units[i].size, units[i].unit}}, LocaleUnits::Width::Short,
                                 units[i].digits);
}

QString byteCountText(std::int64_t bytes) {
    if (const auto locale = foreignLocale())
        return localeByteCountText(*locale, bytes);
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const bool negative = bytes < 0;
    const double a = negative ? -double(bytes) : double(bytes);
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (a < 1000)
        return sign + QStringLiteral("%1 %2").arg(qint64(a)).arg(a == 1 ? "byte" : "bytes");
    static const struct {
        double size;
        const char* name;
        int digits;
    } units[] = {{1e3, "KB", 0}, {1e6, "MB", 1}, {1e9, "GB", 2}, {1e12, "TB", 2}, {1e15, "PB", 2}, {1e18, "EB", 2}};
    int i = 0;
    // Finds the largest unit that does not exceed the size: 1,500,000 passes 1e6 but not 1e9, so
    // it is divided by 1e6 and reads "1.5 MB".
    while (i + 1 < int(std::size(units)) && a >= units[i + 1].size)
        ++i;
    QString number = QLocale(QLocale::English, QLocale::UnitedStates).toString(a / units[i].size, 'f', units[i].digits);
    // Zeros may be cut only after a decimal point: "2.0" becomes "2", but the zeros of "100" have
    // to stay.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return sign + number + QLatin1Char(' ') + QLatin1String(units[i].name);
}

std::int64_t folderSize(const QString& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overload reports a folder that can't be opened through ec instead of
    // throwing. Without further options the walk does not descend into linked folders.
    fs::recursive_directory_iterator it(folder.toStdString(), fs::directory_options::none, ec);
    if (ec)
        return 0;
    std::int64_t sum = 0;
    for (const fs::recursive_directory_iterator end; it != end;) {
        struct stat st {};
        // lstat measures a link itself, not its target. An entry that can't be read is printed and
        // skipped, and the walk goes on.
        if (::lstat(it->path().c_str(), &st) == 0)
            sum += st.st_size;
        else
            printLine(
                QStringLiteral("FileAttribute error: %1: %2")
                    .arg(QString::fromStdString(it->path().string()), QString::fromLocal8Bit(std::strerror(errno))));
        // Advanced here and not with ++ in the loop head, because ++ would throw on an error.
        // After a failure the sum so far is still returned.
        it.increment(ec);
        if (ec) {
            printLine(QString::fromStdString(ec.message()));
            break;
        }
    }
    return sum;
}

QString folderSizeText(const QString& folder) { return byteCountText(folderSize(folder)); }

}  // namespace tessel
