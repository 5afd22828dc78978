// Test main: a QApplication (offscreen unless a test program asks for a display,
// then on an X server of its own) and a private HOME, so no test reads or
// writes the user's own settings or data.
#include <QApplication>
#include <QDBusConnection>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TesselKit/services/Defaults.h"
#include "support/TestSupport.h"

namespace {
QTemporaryDir* gHome = nullptr;

// A test program that needs a display gets an X server of its own. On a shared
// one, a connection made while another client's is being closed can be dropped
// by the server (it may take the new connection for the closed one), so test
// programs running side by side lost their display at random.
class OwnDisplay {
public:
    // Starts Xvfb, waits until it accepts connections and points DISPLAY at it.
    bool start() {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        // The server runs under a keeper that ignores SIGTERM: the application
        // under test ends its own children at quit, and the display must stay.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test program
            ::signal(SIGTERM, SIG_IGN);
            const pid_t server = ::fork();
            if (server == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // nor its keeper
                ::signal(SIGTERM, SIG_DFL);
                const int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, STDERR_FILENO);
                const std::string fd = std::to_string(ready[1]);
                ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(ready[1]);
            int status = 0;
            ::waitpid(server, &status, 0);
            ::_exit(0);
        }
        ::close(ready[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);  // the server follows its keeper
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~OwnDisplay() { stop(); }

private:
    pid_t pid_ = -1;
};

// A sanitizer build runs everything several times slower, and so does a
// machine that other work keeps busy; deadlines stretch by this factor
// (CORVANE_TEST_DEADLINE_FACTOR overrides it) so that they still tell a hang
// from a slow machine. A deadline met returns at once, so a longer one costs
// nothing on a test that passes.
double readDeadlineFactor() {
#if defined(__SANITIZE_ADDRESS__)
    double factor = 4.0;
#else
    double factor = 1.0;
#endif
    // The load per core when this program starts (each test is a program of its own).
    double load = 0;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (getloadavg(&load, 1) == 1 && cores > 0)
        factor *= std::clamp(load / static_cast<double>(cores), 1.0, 4.0);
    if (const char* v = getenv("CORVANE_TEST_DEADLINE_FACTOR"); v && std::atof(v) >= 1.0)
        factor = std::atof(v);
    return factor;
}
double gDeadlineFactor = 1.0;

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs after main has returned. By then the application's end
// has unloaded the libraries loaded at run time (the GL driver goes with the X
// connection), and memory they still held through their own globals looks
// leaked, from frames no module owns. Kept loaded, their globals are searched
// like any other and a real leak is reported with its library's name.
void keepLoadedLibrariesUntilExit() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif
}  // namespace

double corvane::test::deadlineFactor() { return gDeadlineFactor; }

QString corvane::test::testHome() { return gHome->path(); }

int main(int argc, char** argv) {
    gHome = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/corvane-test-XXXXXX"));
    const QByteArray home = gHome->path().toUtf8();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    // A desktop session has a runtime folder of its own; without one, Qt and the
    // sound library's client fall back to folders in /tmp that outlive the test.
    const QByteArray runtime = home + "/.run";
    if (::mkdir(runtime.constData(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    // The desktop's language is English for every test ("system" reads these);
    // a test that wants another one picks it.
    setenv("LANGUAGE", "en", 1);
    OwnDisplay display;
    if (!getenv("CORVANE_TEST_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (!display.start()) {
        std::fprintf(stderr, "this test program needs an X display, and Xvfb could not start\n");
        return 1;
    }
    QStandardPaths::setTestModeEnabled(false);
    gDeadlineFactor = readDeadlineFactor();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    std::setlocale(LC_NUMERIC, "C");
    // Sizes, durations and dates follow the interface locale: the tests expect
    // the English texts whatever the machine's own locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tessel::Defaults::shared().useFile(home + "/.config/Corvane/Corvane.ini");
    tessel::Defaults::shared().setValue(QStringLiteral("runner_memory_mb"), corvane::test::kRunnerMemoryMB);
    // The first connection to the session bus from the main thread leaves a
    // helper that only the event loop runs and frees; made by a test that ends
    // before the loop turns again (Qt's accessibility bridge makes it on the
    // first window), it would end the program allocated.
    QDBusConnection::sessionBus();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    keepLoadedLibrariesUntilExit();
#endif
    delete gHome;
    return rc;  // the display stops after the application has gone
}
