#include "time/SubtitlesTime.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

namespace corvane {
namespace {

constexpr quint64 kMaxMilliseconds = std::numeric_limits<quint64>::max();
// 2^64 as a double: the first millisecond count that no longer fits.
constexpr double kMillisecondLimit = 18446744073709551616.0;

// x * 1000 truncated toward zero, saturated to the unsigned 64-bit range.
quint64 truncatedMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    if (!(ms > 0.0))  // also NaN
        return 0;
    if (ms >= kMillisecondLimit)
        return kMaxMilliseconds;
    return quint64(ms);
}

quint64 saturatingMulAdd(quint64 total, quint64 value, quint64 factor)
{
    quint64 product = 0;
    if (__builtin_mul_overflow(value, factor, &product) || __builtin_add_overflow(total, product, &total))
        return kMaxMilliseconds;
    return total;
}

std::optional<quint64> unsignedMember(const QJsonObject& record, const char* key, QString* error)
{
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isUndefined()) {
        if (error)
            *error = QStringLiteral("missing key \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    }
    // toInteger answers the fallback for fractions and values beyond qint64.
    constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
    const qint64 number = value.isDouble() ? value.toInteger(kNotInteger) : kNotInteger;
    if (number < 0) {
        if (error)
            *error = QStringLiteral("\"%1\" is not an unsigned integer").arg(QLatin1String(key));
        return std::nullopt;
    }
    return quint64(number);
}

}  // namespace

SubtitlesTime::SubtitlesTime(quint64 hour, quint64 minute, quint64 second, quint64 millisecond)
    : hour_(hour), minute_(minute), second_(second), millisecond_(millisecond)
{
    quint64 total = saturatingMulAdd(0, hour, 3600 * 1000);
    total = saturatingMulAdd(total, minute, 60 * 1000);
    total = saturatingMulAdd(total, second, 1000);
    timeInMillisecond_ = saturatingMulAdd(total, millisecond, 1);
    // Added in this order, the milliseconds scaled by 0.001: other readers of stored
    // times compare against exactly this double.
    timeInSeconds_ = double(hour) * 3600.0 + double(minute) * 60.0 + double(second) + double(millisecond) * 0.001;
}

SubtitlesTime::SubtitlesTime(double timeInSeconds)
{
    double x = timeInSeconds;
    if (std::isnan(x) || x <= -0.001)
        x = 0.0;
    else if (x * 1000.0 >= kMillisecondLimit)
        x = double(kMaxMilliseconds / 1000);
    timeInSeconds_ = x;
    if (x <= 0.0)
        return;
    const auto whole = quint64(x);
    hour_ = whole / 3600;
    minute_ = (whole / 60) % 60;
    second_ = whole % 60;
    millisecond_ = quint64(std::fmod(x * 1000.0, 1000.0));
    timeInMillisecond_ = truncatedMilliseconds(x);
}

MediaTime SubtitlesTime::cmTime() const
{
    const double ms = std::round(timeInSeconds_ * 1000.0);
    constexpr double kMaxValue = 9223372036854775807.0;
    const auto value = ms >= kMaxValue ? std::numeric_limits<std::int64_t>::max() : std::int64_t(ms);
    return MediaTime{value, 1000};
}

QString SubtitlesTime::formattedText() const
{
    return QString::asprintf("%02llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(hour_),
                             static_cast<unsigned long long>(minute_), static_cast<unsigned long long>(second_),
                             static_cast<unsigned long long>(millisecond_));
}

quint64 SubtitlesTime::equalityKey() const
{
    return truncatedMilliseconds(timeInSeconds_);
}

QJsonObject SubtitlesTime::toJson() const
{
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

std::optional<SubtitlesTime> SubtitlesTime::fromJson(const QJsonObject& record, QString* error)
{
    SubtitlesTime time;
    const std::pair<const char*, quint64*> parts[] = {
        {"hour", &time.hour_}, {"minute", &time.minute_}, {"second", &time.second_},
        {"millisecond", &time.millisecond_}};
    for (const auto& [key, field] : parts) {
        const auto value = unsignedMember(record, key, error);
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    const QJsonValue seconds = record.value(QLatin1String("timeInSeconds"));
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
