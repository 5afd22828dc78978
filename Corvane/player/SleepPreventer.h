#pragma once
// Keeps the display awake while any player plays: one inhibition of the
// session's org.freedesktop.ScreenSaver for the whole process. Main thread only.

#include <QString>

namespace corvane {

class SleepPreventer {
public:
    SleepPreventer() = delete;

    // Takes the inhibition unless it is held. On failure prints a console line and,
    // once per process and unless suppressed, shows the "sleep" alert.
    static void preventDisplaySleep();
    // Releases the inhibition when it is held.
    static void allowDisplaySleep();

    static bool preventedSleep();
    static QString reasonText();
    // Forgets the held cookie and the shown alert (tests).
    static void resetState();
};

}  // namespace corvane
