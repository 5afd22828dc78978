// Main-thread time of the validation pass of a project whose every frame fails
// (nothing is ever converted): each frame is handed out its bounded number of
// tries, then the pass ends. The time should grow with the frame count, not
// with its square.
//   build/bench/runner/validation_bench
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>

#include "TesselKit/services/Defaults.h"
#include "runner/ProjectFiles.h"
#include "runner/ProjectRunner.h"
#include "store/LogMan.h"

using namespace corvane;

namespace {

// Rebuilds the folder from nothing on each call, so files of an earlier frame count can't leak
// into the next. The clock starts only after the one-byte frame files and the runner exist, so the
// result covers the getScanTask loop alone.
double passSeconds(const QString& folder, qint64 frames) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const ProjectFiles files(folder, frames, false);
    for (qint64 n = 1; n <= frames; ++n) {
        QFile f(files.framePath(n));
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
    VProject p;
    p.pid = QStringLiteral("20260101-benchvalid");
    p.total_frames = frames;
    p.real_frames = frames;
    ProjectRunner runner(p, std::make_shared<LogMan>(QStringLiteral("validation-bench")), QFileInfo(folder).path(),
                         folder, std::make_shared<RunGroup>(), nullptr);
    QElapsedTimer timer;
    timer.start();
    qint64 handed = 0;
    // Each task is dropped without being run. The loop relies on getScanTask returning something
    // empty once the tries are used up.
    while (runner.getScanTask())
        ++handed;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // A wrong number of tasks only prints a line. The time is still returned, so look for this
    // message before trusting a figure.
    if (handed != frames * ProjectRunner::scanAttemptsPerFrame)
        std::printf("unexpected: %lld jobs for %lld frames\n", static_cast<long long>(handed),
                    static_cast<long long>(frames));
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/corvane-bench-XXXXXX");
    // These paths must be set before the application and Defaults are created, so that what looks
    // them up lands in the temporary home.
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Corvane");
    // On Unix the QCoreApplication constructor takes the locale from the environment, so this has
    // to come after it to keep a decimal point in the printed numbers.
    std::setlocale(LC_NUMERIC, "C");
    tessel::Defaults::shared().useFile(home.path() + "/.config/Corvane/Corvane.ini");
    const QString folder = home.path() + "/cache/20260101-benchvalid";
    double first = 0;
    for (qint64 frames : {1000, 3000, 10000}) {
        const double s = passSeconds(folder, frames);
        // Holds the per-frame time of the 1000-frame run, so the first line prints 1.0. Linear
        // growth stays near 1, while quadratic growth would print about 10 at 10,000 frames (100
        // times the time over 10 times the frames).
        if (first == 0)
            first = s / 1000.0;
        std::printf("validation pass, %5lld failing frames: %8.3f s main thread (%.1f x the per-frame time at 1000)\n",
                    static_cast<long long>(frames), s, s / static_cast<double>(frames) / first);
    }
    return 0;
}
