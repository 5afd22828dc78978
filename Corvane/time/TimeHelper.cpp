/*
 * Reads numbers and timecodes from text. A timecode is split at colons, then its last field at
 * dots; the pieces go through parseUnsigned, and SubtitlesTime adds them up, so the result is the
 * same double a time built from those parts holds. "00:01:23.456000000" gives 83.456.
 */
#include "time/TimeHelper.h"

#include "time/SubtitlesTime.h"

#include <QList>
#include <cstdlib>

namespace corvane {
namespace {

// The pieces are views into the caller's text and last only as long as it does.
QList<QStringView> nonEmptyPieces(QStringView text, QChar separator) {
    return text.split(separator, Qt::SkipEmptyParts);
}

// Scales by the number of digits: "5" gives 500, "05" gives 50 and "456000000" is cut to 456.
quint64 milliseconds(QStringView fraction) {
    if (fraction.size() >= 3)
        return TimeHelper::parseUnsigned(fraction.left(3)).value_or(0);
    const auto value = TimeHelper::parseUnsigned(fraction);
    if (!value)
        return 0;
    return fraction.size() == 1 ? *value * 100 : *value * 10;
}

}  // namespace

std::optional<quint64> TimeHelper::parseUnsigned(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Checked at each digit, so 18446744073709551615 still passes and one more gives no
        // number.
        if (__builtin_mul_overflow(value, quint64(10), &value) ||
            __builtin_add_overflow(value, quint64(c.unicode() - u'0'), &value))
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

double TimeHelper::secondsFromTimecode(QStringView timecode) {
    const auto fields = nonEmptyPieces(timecode, u':');
    if (fields.size() != 3)
        return 0.0;
    const auto hours = parseUnsigned(fields[0]);
    const auto minutes = parseUnsigned(fields[1]);
    if (!hours || !minutes)
        return 0.0;
    const auto secondPieces = nonEmptyPieces(fields[2], u'.');
    const quint64 seconds = secondPieces.isEmpty() ? 0 : parseUnsigned(secondPieces[0]).value_or(0);
    // With a second dot there are three pieces, and the fraction counts as 0.
    const quint64 ms = secondPieces.size() == 2 ? milliseconds(secondPieces[1]) : 0;
    return SubtitlesTime(*hours, *minutes, seconds, ms).timeInSeconds();
}

std::optional<double> TimeHelper::parseDouble(const QString& text) {
    // strtod skips leading blanks by itself, so they must be refused beforehand.
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    char* end = nullptr;
    const double v = std::strtod(bytes.constData(), &end);
    // Also catches text with no number at all, where strtod leaves end at the start.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return v;
}

}  // namespace corvane
