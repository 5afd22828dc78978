/*
 * Builds times from parts, from seconds or from a JSON record, and writes them back as text, JSON
 * or a media time. Parts, seconds and the millisecond count are stored side by side; each way of
 * building a time fills all of them, and nothing recomputes them later. Equality derives its own
 * count from the seconds, through the same truncation that the constructor from seconds uses.
 * Totals too large for 64 bits saturate in the constructors, while fromParts refuses them.
 */
#include "time/SubtitlesTime.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {
namespace {

constexpr quint64 kMaxMilliseconds = std::numeric_limits<quint64>::max();
// 2^64 as a double: the first millisecond count that no longer fits.
constexpr double kMillisecondLimit = 18446744073709551616.0;

// x * 1000 truncated toward zero, saturated to the unsigned 64-bit range. A product that lies
// within rounding error below a whole number is that number: 1.001 * 1000 is 1000.9999999999999
// in doubles, and truncating it would make 00:00:01.001 equal 00:00:01.000.
quint64 truncatedMilliseconds(double seconds) {
    const double ms = seconds * 1000.0;
    if (!(ms > 0.0))  // also NaN
        return 0;
    // Tested before the casts below, because converting a double outside the target's range is
    // undefined in C++. Infinity ends here too.
    if (ms >= kMillisecondLimit)
        return kMaxMilliseconds;
    const double nearest = std::round(ms);
    // The tolerance is a millionth of a millisecond until the relative term overtakes it, at about
    // 1.1e9 ms (13 days), where doubles themselves get coarser.
    const double slack = std::max(1e-6, ms * 4 * std::numeric_limits<double>::epsilon());
    // Only a product just below a whole number is lifted; one just above truncates to it anyway.
    // 1000.6 stays 1000, since its gap of 0.4 is far beyond the slack.
    if (nearest > ms && nearest - ms <= slack && nearest < kMillisecondLimit)
        return quint64(nearest);
    return quint64(ms);
}

// The width is a minimum: 7 at width 3 gives "007" with zero fill and two blanks before the 7
// without, while 1234 is written whole.
void appendField(QString& out, quint64 value, bool zeroFill, int width) {
    const QString digits = QString::number(value);
    if (digits.size() < width)
        out += QString(width - digits.size(), zeroFill ? u'0' : u' ');
    out += digits;
}

// Returns total + value * factor, or the largest count if either step overflows. A saturated total
// stays saturated through later calls, so the constructor can chain them without checks.
quint64 saturatingMulAdd(quint64 total, quint64 value, quint64 factor) {
    quint64 product = 0;
    if (__builtin_mul_overflow(value, factor, &product) || __builtin_add_overflow(total, product, &total))
        return kMaxMilliseconds;
    return total;
}

std::optional<quint64> unsignedMember(const QJsonObject& record, const char* key, QString* error) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isUndefined()) {
        if (error)
            *error = QStringLiteral("missing key \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    }
    // toInteger answers the fallback for fractions and values beyond qint64.
    constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
    // The sentinel is negative, so the one test below refuses strings, null, fractions, negative
    // numbers and values beyond qint64 alike.
    const qint64 number = value.isDouble() ? value.toInteger(kNotInteger) : kNotInteger;
    if (number < 0) {
        if (error)
            *error = QStringLiteral("\"%1\" is not an unsigned integer").arg(QLatin1String(key));
        return std::nullopt;
    }
    return quint64(number);
}

}  // namespace

// Each total is summed from the parts on its own: minute 75 alone gives 4500000 ms and 4500.0 s,
// and minute() still answers 75.
SubtitlesTime::SubtitlesTime(quint64 hour, quint64 minute, quint64 second, quint64 millisecond)
    : hour_(hour), minute_(minute), second_(second), millisecond_(millisecond) {
    quint64 total = saturatingMulAdd(0, hour, 3600 * 1000);
    total = saturatingMulAdd(total, minute, 60 * 1000);
    total = saturatingMulAdd(total, second, 1000);
    timeInMillisecond_ = saturatingMulAdd(total, millisecond, 1);
    // Added in this order, the milliseconds scaled by 0.001: other readers of stored
    // times compare against exactly this double.
    timeInSeconds_ = double(hour) * 3600.0 + double(minute) * 60.0 + double(second) + double(millisecond) * 0.001;
}

SubtitlesTime::SubtitlesTime(double timeInSeconds) {
    double x = timeInSeconds;
    if (std::isnan(x) || x <= -0.001)
        x = 0.0;
    else if (x * 1000.0 >= kMillisecondLimit)
        x = double(kMaxMilliseconds / 1000);
    timeInSeconds_ = x;
    // The parts come from the same millisecond count as equality, so a time and its parts agree.
    timeInMillisecond_ = truncatedMilliseconds(x);
    // 3661.5 s is 3661500 ms and splits into 1 h, 1 min, 1 s and 500 ms. Hours have no modulo, so
    // they run on past 23.
    hour_ = timeInMillisecond_ / 3600000;
    minute_ = (timeInMillisecond_ / 60000) % 60;
    second_ = (timeInMillisecond_ / 1000) % 60;
    millisecond_ = timeInMillisecond_ % 1000;
}

// Makes the same sum as the constructor, but gives up at the first overflow. Parts above 59 are no
// error.
std::optional<SubtitlesTime> SubtitlesTime::fromParts(quint64 hour, quint64 minute, quint64 second,
                                                      quint64 millisecond) {
    quint64 total = 0;
    const std::pair<quint64, quint64> terms[] = {{hour, 3600000}, {minute, 60000}, {second, 1000}, {millisecond, 1}};
    for (const auto& [value, factor] : terms) {
        quint64 product = 0;
        if (__builtin_mul_overflow(value, factor, &product) || __builtin_add_overflow(total, product, &total))
            return std::nullopt;
    }
    // The sum is known to fit by now, so the constructor cannot saturate.
    return SubtitlesTime(hour, minute, second, millisecond);
}

// Rounds where equality truncates: 1.0006 s gives the value 1001 here but the key 1000.
MediaTime SubtitlesTime::cmTime() const {
    const double ms = std::round(timeInSeconds_ * 1000.0);
    constexpr double kMaxValue = 9223372036854775807.0;
    // As a double kMaxValue is 2^63, the first value that no longer fits, hence >= and not >.
    const auto value = ms >= kMaxValue ? std::numeric_limits<std::int64_t>::max() : std::int64_t(ms);
    return MediaTime{value, 1000};
}

QString SubtitlesTime::formattedText() const {
    return QString::asprintf("%02llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(hour_),
                             static_cast<unsigned long long>(minute_), static_cast<unsigned long long>(second_),
                             static_cast<unsigned long long>(millisecond_));
}

// Scans the pattern once and hands out the fields in order, whatever text stands between them: 1 h
// 2 min 3 s 45 ms through "%02d:%02d:%02d,%03d" gives "01:02:03,045".
QString SubtitlesTime::text(QStringView format) const {
    const quint64 fields[] = {hour_, minute_, second_, millisecond_};
    int next = 0;
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        qsizetype j = i + 1;
        const bool zeroFill = format[j] == u'0';
        if (zeroFill)
            ++j;
        int width = 0;
        // The cap of 64 applies at each digit, so a long run of digits can neither overflow the
        // int nor ask for huge padding.
        while (j < format.size() && format[j].isDigit())
            width = qMin(width * 10 + format[j++].digitValue(), 64);
        // A fifth "%d" finds no field left and falls through, to be copied as it stands.
        if (j < format.size() && format[j] == u'd' && next < 4) {
            appendField(out, fields[next++], zeroFill, width);
            // Leaves i on the "d"; the loop's own step moves past it.
            i = j;
        } else if (format[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else {
            // Copies the percent sign alone. The characters after it are scanned again as plain
            // text, so "%02x" comes out unchanged.
            out += format[i];
        }
    }
    return out;
}

// Starts from the seconds, not from timeInMillisecond_: a decoded record keeps both as read, and
// they need not agree.
quint64 SubtitlesTime::equalityKey() const { return truncatedMilliseconds(timeInSeconds_); }

QJsonObject SubtitlesTime::toJson() const {
    // Counts beyond 2^63 cannot be held by a JSON integer here; they are rare enough
    // (three hundred million years) that clamping them is the orderly answer.
    const auto integer = [](quint64 v) {
        return QJsonValue(qint64(qMin<quint64>(v, quint64(std::numeric_limits<qint64>::max()))));
    };
    QJsonObject record;
    record.insert(QStringLiteral("hour"), integer(hour_));
    record.insert(QStringLiteral("minute"), integer(minute_));
    record.insert(QStringLiteral("second"), integer(second_));
    record.insert(QStringLiteral("millisecond"), integer(millisecond_));
    record.insert(QStringLiteral("timeInSeconds"), timeInSeconds_);
    record.insert(QStringLiteral("timeInMillisecond"), integer(timeInMillisecond_));
    return record;
}

// Fills a local time field by field, so a record that fails halfway yields nothing. The fields are
// not checked against each other. The error text, if wanted, names the first key that failed.
std::optional<SubtitlesTime> SubtitlesTime::fromJson(const QJsonObject& record, QString* error) {
    SubtitlesTime time;
    const std::pair<const char*, quint64*> parts[] = {{"hour", &time.hour_},
                                                      {"minute", &time.minute_},
                                                      {"second", &time.second_},
                                                      {"millisecond", &time.millisecond_}};
    for (const auto& [key, field] : parts) {
        const auto value = unsignedMember(record, key, error);
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    const QJsonValue seconds = record.value(QLatin1String("timeInSeconds"));
    // Whole numbers pass as well, since JSON numbers of either form count as double here.
    if (!seconds.isDouble()) {
        if (error)
            *error = seconds.isUndefined() ? QStringLiteral("missing key \"timeInSeconds\"")
                                           : QStringLiteral("\"timeInSeconds\" is not a number");
        return std::nullopt;
    }
    time.timeInSeconds_ = seconds.toDouble();
    const auto ms = unsignedMember(record, "timeInMillisecond", error);
    if (!ms)
        return std::nullopt;
    time.timeInMillisecond_ = *ms;
    return time;
}

}  // namespace corvane
