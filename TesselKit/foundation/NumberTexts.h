#pragma once
// Short texts of numbers, byte counts, folder sizes and durations, and a few
// small numeric operations. Nothing here throws; a text that cannot be made
// is the empty text. Sizes, durations with unit words and relative times
// follow the interface locale (QLocale()): English texts as written here, other
// languages in the locale's own words, order and decimal mark.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace tessel {

// The units styles of the duration texts.
enum class UnitsStyle { Positional, Abbreviated, Short, Full, SpelledOut, Brief };

// --- percentages (locale "en_US", 1 to 3 integer digits; 1.0 is 100 %) ---
QString percentString(double value, int minFractionDigits, int maxFractionDigits);
QString percentText(double value);                          // one fraction digit
QString percentString(float value, int maxFractionDigits);  // at least one fraction digit

// --- fixed decimals, always with "." ---
QString fixed0Text(double value);
QString fixed1Text(double value);
QString fixed2Text(double value);
QString floatFixed1Text(float value);
// No grouping, 0 to 16 fraction digits, the user's decimal mark.
QString plainDecimalText(double value);

// --- numeric operations ---
// Halves away from zero.
double roundedToPlaces(double value, int places);
float roundedToPlaces(float value, int places);
// Ties to even; none for NaN, infinities and values outside the 64-bit range.
std::optional<std::int64_t> roundedInt(double value);
// 1 for every value below 10 (negative ones included).
int decimalDigitCount(std::int64_t value);
struct HoursMinutesSeconds {
    std::int64_t hours, minutes, seconds;
    bool operator==(const HoursMinutesSeconds&) const = default;
};
HoursMinutesSeconds hoursMinutesSeconds(std::int64_t seconds);

// --- durations (seconds) ---
// Hours, minutes and seconds in `style`; zero units left out except in the
// positional style, which drops only leading ones (3725 s: "1:02:05", 65 s: "1:05").
QString durationText(double seconds, UnitsStyle style);
QString abbreviatedDurationText(double seconds);        // "1h 2m 5s"
QString secondsText(double seconds, UnitsStyle style);  // "3,725s"
QString positionalDurationText(double seconds);         // padded: "0:01:05"
QString compactDurationText(double seconds);            // "1h 5s"
// "mm:ss" below an hour, else "hh:mm:ss" (hours not limited to two digits).
QString clockText(std::int64_t seconds);
// "in 5 minutes", "3 hours ago", relative to `now`.
QString relativeTimeText(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

// --- byte counts (decimal multiples of 1000, file style: "Zero KB", "532 bytes", "1.5 MB") ---
QString byteCountText(std::int64_t bytes);
inline QString fileByteCountText(std::int64_t bytes) { return byteCountText(bytes); }
// The logical sizes of everything below the folder, subfolders' own entries
// included; symbolic links are counted, never followed. 0 when the folder
// cannot be listed; the first listing error is printed and ends the walk.
std::int64_t folderSize(const QString& folder);
QString folderSizeText(const QString& folder);

}  // namespace tessel
