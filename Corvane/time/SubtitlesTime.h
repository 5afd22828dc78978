#pragma once
// A point in a medium, kept both as parts (h, m, s, ms) and as totals. Subtitle cues,
// the player and the quick-cut editor all use it; `Subtitles::Time` names this type.

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

// A rational media time, value / timescale seconds (what the player and probes exchange).
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 1;
    double seconds() const { return timescale == 0 ? 0.0 : double(value) / double(timescale); }
    bool operator==(const MediaTime&) const = default;
};

class SubtitlesTime {
public:
    SubtitlesTime() = default;
    // The parts are kept as given, not normalised (minute 75 stays 75).
    SubtitlesTime(quint64 hour, quint64 minute, quint64 second, quint64 millisecond);
    // Needs 0 <= seconds and seconds * 1000 < 2^64: a negative or NaN value counts as 0,
    // a larger one (or +inf) saturates at the largest millisecond count.
    explicit SubtitlesTime(double timeInSeconds);
    explicit SubtitlesTime(const MediaTime& time) : SubtitlesTime(time.seconds()) {}
    // The parts constructor for untrusted input: none when the total overflows 64 bits.
    static std::optional<SubtitlesTime> fromParts(quint64 hour, quint64 minute, quint64 second, quint64 millisecond);

    quint64 hour() const { return hour_; }
    quint64 minute() const { return minute_; }
    quint64 second() const { return second_; }
    quint64 millisecond() const { return millisecond_; }
    double timeInSeconds() const { return timeInSeconds_; }
    quint64 timeInMillisecond() const { return timeInMillisecond_; }

    // timeInSeconds at a timescale of 1000 (rounded to the nearest millisecond).
    MediaTime cmTime() const;
    // "HH:MM:SS.mmm", zero-filled; wider values are written in full.
    QString formattedText() const;

    // hour, minute, second and millisecond through a pattern of four "%d" fields with
    // optional zero flag and minimum width ("%02d:%02d:%02d,%03d"); wider values print in full.
    QString text(QStringView format) const;
    QString commaMillisecondText() const { return text(u"%02d:%02d:%02d,%03d"); }
    QString compactText() const { return text(u"%02d%02d%02d%03d"); }
    QString dottedText() const { return text(u"%02d.%02d.%02d.%03d"); }
    QString shortHourCommaText() const { return text(u"%01d:%02d:%02d,%03d"); }
    QString shortHourDotText() const { return text(u"%01d:%02d:%02d.%03d"); }
    // The two-digit forms receive the milliseconds unchanged (456 ms gives ";456").
    QString shortHourSemicolonText() const { return text(u"%01d:%02d:%02d;%02d"); }
    QString colonText() const { return text(u"%02d:%02d:%02d:%02d"); }
    QString dotMillisecondText() const { return text(u"%02d:%02d:%02d.%03d"); }
    QString shortHourDotTwoDigitText() const { return text(u"%01d:%02d:%02d.%02d"); }
    QString dotMillisecondAltText() const { return text(u"%02d:%02d:%02d.%03d"); }

    // Equality and hashing compare whole milliseconds (timeInSeconds * 1000, truncated, except
    // that a product a rounding error short of a whole millisecond counts as that millisecond:
    // 1.001 s is 1001 ms, not 1000). Ordering compares timeInSeconds itself, so two equal
    // times can still be ordered.
    quint64 equalityKey() const;
    bool operator==(const SubtitlesTime& other) const { return equalityKey() == other.equalityKey(); }
    bool operator<(const SubtitlesTime& other) const { return timeInSeconds_ < other.timeInSeconds_; }
    bool operator>(const SubtitlesTime& other) const { return other < *this; }
    bool operator<=(const SubtitlesTime& other) const { return !(*this > other); }
    bool operator>=(const SubtitlesTime& other) const { return !(*this < other); }

    // The keyed record: "hour", "minute", "second", "millisecond", "timeInSeconds",
    // "timeInMillisecond". Decoding needs all six with the right types and keeps them as read.
    QJsonObject toJson() const;
    static std::optional<SubtitlesTime> fromJson(const QJsonObject& record, QString* error = nullptr);

private:
    quint64 hour_ = 0;
    quint64 minute_ = 0;
    quint64 second_ = 0;
    quint64 millisecond_ = 0;
    double timeInSeconds_ = 0.0;
    quint64 timeInMillisecond_ = 0;
};

inline size_t qHash(const SubtitlesTime& time, size_t seed = 0) { return ::qHash(time.equalityKey(), seed); }

}  // namespace corvane

template <>
struct std::hash<corvane::SubtitlesTime> {
    size_t operator()(const corvane::SubtitlesTime& time) const noexcept {
        return std::hash<quint64>{}(time.equalityKey());
    }
};
