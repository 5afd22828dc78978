/*
 * Compares times in whole milliseconds and formats them as clock text, with one shared end mark
 * and one shared zero.
 */
#include "player/VideoTime.h"

#include <cmath>

namespace corvane {

// 1.0004 s and 1.0009 s both give 1000, so they compare equal.
qint64 VideoTime::milliseconds() const { return static_cast<qint64>(second * 1000); }

const VideoTime& VideoTime::endMark() {
    static const VideoTime end(3596400);
    return end;
}

const std::shared_ptr<VideoTime>& VideoTime::zero() {
    // Callers share this mutable object; writing its second would change the zero for every
    // holder.
    static const auto z = std::make_shared<VideoTime>(0);
    return z;
}

QString VideoTime::timeText(unsigned precision) const {
    if (*this == endMark())
        return QStringLiteral("End");
    const bool fraction = precision >= 1 && precision <= 3;
    // Round to the shown precision before splitting, so 59.96 s at one decimal
    // reads 01:00.0 and not 00:60.0.
    const qint64 unitsPerSecond = fraction ? qint64(std::pow(10, precision)) : 1;
    // 3725.5 s at one decimal gives 37255 units and "1:02:05.5". Without decimals time is cut, so
    // 59.96 s reads "00:59".
    const qint64 units =
        fraction ? qint64(std::llround(std::max(second, 0.0) * unitsPerSecond)) : qint64(std::max(second, 0.0));
    const qint64 t = units / unitsPerSecond;
    QString text;
    if (t >= 3600)
        text += QString::number(t / 3600) + QLatin1Char(':');
    text += QStringLiteral("%1:").arg((t % 3600) / 60, 2, 10, QLatin1Char('0'));
    text += QStringLiteral("%1").arg(t % 60, 2, 10, QLatin1Char('0'));
    if (fraction)
        text += QStringLiteral(".%1").arg(units % unitsPerSecond, int(precision), 10, QLatin1Char('0'));
    return text;
}

}  // namespace corvane
