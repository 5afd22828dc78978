/*
 * Gives the tests event-loop waits, child processes, generated media and file reads. The waits
 * share one polling loop: waitUntil scales its limit, while holdsFor passes it unscaled and
 * inverts the condition. The ffmpeg and ffprobe helpers go through runProgram, so a tool that
 * can't start reaches them as exit code -1 with no output. Waits run queued events on the calling
 * thread, so slots may fire before a wait returns.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

namespace corvane::test {

namespace {

// Runs the event loop until `done` is true or `limit` ms have passed.
bool runLoopUntil(const std::function<bool()>& done, qint64 limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Looked at between rounds, so a slow handler can overrun the limit.
        if (timer.elapsed() > limit)
            return done();
        // Objects deleted later go too, as they would in the application's loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Sleep in the event dispatcher: any event or the short timer wakes it.
        QEventLoop idle;
        // This timer is what ends idle.exec(), so the condition is polled about every 5 ms even
        // when its change posts no event, such as a file written by another program.
        QTimer::singleShot(5, &idle, &QEventLoop::quit);
        idle.exec();
    }
    return true;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return runLoopUntil(done, scaled(timeout).count());
}

bool holdsFor(const std::function<bool()>& holds, std::chrono::milliseconds period) {
    // The condition is sampled, so a dip between two polls can go unseen.
    return !runLoopUntil([&] { return !holds(); }, period.count());
}

bool waitForPostedWork(std::chrono::milliseconds timeout) {
    // Shared with the lambda, which may still run after a timeout, when this frame is gone.
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    const bool done = waitUntil([ran] { return *ran; }, timeout);
    // The loop ends as soon as the marker has run, before another pass over deferred deletes, so
    // they are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done;
}

ProcessResult runProgram(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForStarted(scaled(10000)))
        return r;
    p.waitForFinished(scaled(timeoutMs));
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QProcessEnvironment privateHomeEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // insert() replaces inherited values, so the user's own folders stay out of reach.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool writeFromLavfi(const QString& path, const QString& graph, const QStringList& args) {
    QDir().mkpath(QFileInfo(path).path());
    const auto r = runProgram(
        QStringLiteral(CORVANE_FFMPEG),
        QStringList{"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", graph} + args + QStringList{path});
    // EXPECT lets the function go on and return false to its caller.
    EXPECT_EQ(r.exitCode, 0) << path.toStdString() << ": " << r.err.toStdString();
    return r.exitCode == 0;
}

void makeVideo(const QString& path, const VideoSpec& s) {
    // The second input must precede the codec options: ffmpeg applies options after the last input
    // to the output.
    QStringList args;
    if (s.audio)
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(s.seconds);
    args << "-pix_fmt"
         << "yuv420p";
    if (s.container == QLatin1String("mov"))
        args << "-c:v"
             << "mpeg4";
    else
        args << "-c:v"
             << "libx264"
             << "-preset"
             << "ultrafast";
    if (s.audio)
        args << "-c:a"
             << "aac"
             << "-shortest";
    writeFromLavfi(
        path,
        QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(s.width).arg(s.height).arg(s.rate).arg(s.seconds),
        args);
}

QByteArray probeJson(const QString& path) {
    // -count_frames decodes the streams to count their frames instead of relying on the
    // container's header.
    const auto r = runProgram(QStringLiteral(CORVANE_FFPROBE), {"-v", "error", "-print_format", "json", "-show_streams",
                                                                "-show_format", "-count_frames", path});
    return r.out;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fileText(const QString& path) { return QString::fromUtf8(fileBytes(path)); }

}  // namespace corvane::test

bool corvane::test::asUnprivilegedUser(const std::function<bool()>& check) {
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Groups go first: after setuid the process has no right left to change them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
