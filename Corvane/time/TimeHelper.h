#pragma once
// Timecode texts of the media probe ("00:01:23.456000000") and the strict unsigned
// number parse that the timecode, subtitle and cut-point readers share.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace corvane {

class TimeHelper {
public:
    // hours:minutes:seconds[.fraction] in seconds; 0 when the text is not a timecode.
    // Empty pieces between separators are dropped; hours and minutes must parse, an
    // unreadable seconds field or fraction counts as 0. A fraction shorter than three
    // digits is a decimal fraction (".5" is 500 ms); longer ones are cut to milliseconds.
    static double secondsFromTimecode(QStringView timecode);

    // An optional "+" or "-", then decimal digits, fitting 64 bits. "-0" gives 0; any other
    // negative, an empty text, a lone sign, spaces or other characters give no number.
    static std::optional<quint64> parseUnsigned(QStringView text);

    // A C-locale decimal number covering the whole text: no leading blank,
    // nothing left over; else no number.
    static std::optional<double> parseDouble(const QString& text);
};

}  // namespace corvane
