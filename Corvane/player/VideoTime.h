#pragma once
// The player's time: seconds in a shared, mutable object (the core moves a
// position in place and every holder sees it), with its clock text.

#include <QString>
#include <memory>

namespace corvane {

class VideoTime {
public:
    explicit VideoTime(double second = 0) : second(second) {}

    double second;

    // "[h:]mm:ss" for precision 0, "[h:]mm:ss.f" to ".fff" for 1 to 3; "End" at the end mark.
    QString timeText(unsigned precision) const;

    // Whole milliseconds, truncated towards 0: the unit of every comparison.
    qint64 milliseconds() const;
    bool operator==(const VideoTime& o) const { return milliseconds() == o.milliseconds(); }
    bool operator<(const VideoTime& o) const { return milliseconds() < o.milliseconds(); }

    // 999 hours: the time that prints "End".
    static const VideoTime& endMark();
    // The zero time that a new view model shows.
    static const std::shared_ptr<VideoTime>& zero();
};

}  // namespace corvane
