// Test main: a QApplication (offscreen unless a test program asks for a display)
// and a private HOME, so no test reads or writes the user's own settings or data.
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xcb.h>

#include "TesselKit/services/Defaults.h"
#include "support/TestSupport.h"

namespace {
QTemporaryDir* gHome = nullptr;

// Many test programs start on one X server at once, and under load it can
// refuse a connection for a moment. Wait for it with a deadline, so Qt's own
// connection, made next, finds the server ready instead of aborting the test.
bool waitForDisplay(std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const bool ok = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
        if (ok)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server is busy: poll
    }
}
}  // namespace

QString corvane::test::testHome() { return gHome->path(); }

int main(int argc, char** argv) {
    gHome = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/corvane-test-XXXXXX"));
    const QByteArray home = gHome->path().toUtf8();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    // The desktop's language is English for every test ("system" reads these);
    // a test that wants another one picks it.
    setenv("LANGUAGE", "en", 1);
    if (!getenv("CORVANE_TEST_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (!getenv("DISPLAY")) {
        std::fprintf(stderr, "this test program needs an X display (run it under xvfb-run)\n");
        return 1;
    } else if (!waitForDisplay(std::chrono::seconds(60))) {
        std::fprintf(stderr, "the X display %s refused connections for 60 s\n", getenv("DISPLAY"));
        return 1;
    }
    QStandardPaths::setTestModeEnabled(false);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    std::setlocale(LC_NUMERIC, "C");
    // Sizes, durations and dates follow the interface locale: the tests expect
    // the English texts whatever the machine's own locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tessel::Defaults::shared().useFile(home + "/.config/Corvane/Corvane.ini");

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    delete gHome;
    return rc;
}
