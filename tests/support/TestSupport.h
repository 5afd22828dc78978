#pragma once
// Shared helpers of the test programs: a private data root per test program,
// event-loop waits without sleeps, and small media made with ffmpeg's test sources.

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <ostream>

// GoogleTest prints QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace corvane::test {

// The folder that stands in for $HOME for the whole test program (set up by the test main).
QString testHome();

// A conversion plans its sessions and frames in flight within a memory budget,
// half the memory free at its start unless the user set one: test programs
// side by side each took half of what was free, and together more than there
// was. Every test program, and every instance of the real program a test
// starts, has this budget, set as a user sets it, so a test's footprint
// depends on the test, not on the machine; a test that needs another sets its own.
constexpr int kRunnerMemoryMB = 256;

// How much longer than usual deadlines are in this build (above 1 under the
// sanitizers). waitUntil and runProgram apply it themselves; scaled() is for
// other waits, e.g. QProcess::waitForFinished(scaled(30000)).
double deadlineFactor();
inline int scaled(int ms) { return static_cast<int>(ms * deadlineFactor()); }
inline std::chrono::milliseconds scaled(std::chrono::milliseconds ms) {
    return std::chrono::milliseconds(scaled(static_cast<int>(ms.count())));
}

// Runs the event loop until `done` is true or `timeout` (scaled) passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Runs the event loop for `period` of wall-clock time, not scaled (a watch of
// what another program does, whose own timers don't slow down with the
// tests), or until `holds` turns false; returns whether it held throughout.
bool holdsFor(const std::function<bool()>& holds, std::chrono::milliseconds period);

// Runs the event loop until the work queued for the main thread before the call
// (queued calls, hand-offs from other threads) has run, and the deletes it
// deferred are done: events of one priority run in the order posted, so a
// marker posted now runs after all of it. False when the marker did not run
// within `timeout`.
bool waitForPostedWork(std::chrono::milliseconds timeout = std::chrono::seconds(30));

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program with an argument list and waits for it (the timeout scaled).
ProcessResult runProgram(const QString& program, const QStringList& args, int timeoutMs = 120000);

// This process's environment for a program that lives in `home`: its HOME and
// XDG folders there, on the offscreen platform.
QProcessEnvironment privateHomeEnvironment(const QString& home);

// Writes `path` (making its folder) with ffmpeg from the lavfi source `graph`,
// `args` after it (more inputs, codecs, lengths); fails the test on error.
bool writeFromLavfi(const QString& path, const QString& graph, const QStringList& args);

struct VideoSpec {
    int width = 320;
    int height = 240;
    QString rate = QStringLiteral("25");  // may be a fraction, "30000/1001"
    double seconds = 1.0;
    bool audio = true;
    QString container = QStringLiteral("mp4");
};
// Writes a test video (testsrc2 and a sine tone) to `path`, making its folder;
// fails the test on error.
void makeVideo(const QString& path, const VideoSpec& spec = {});

// ffprobe's JSON of the file's streams and format.
QByteArray probeJson(const QString& path);

// The file's bytes, or its text read as UTF-8; empty when it can't be read.
QByteArray fileBytes(const QString& path);
QString fileText(const QString& path);

// Runs `check` in a forked child that, when the tests run as root, first drops
// to the unprivileged user "nobody": permission checks then hold as they do for
// a user (root reads every file). Returns the check's result; false when the
// child could not drop its privileges or died.
bool asUnprivilegedUser(const std::function<bool()>& check);

}  // namespace corvane::test
