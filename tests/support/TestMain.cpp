// Test main: a QApplication (offscreen unless a test program asks for a display)
// and a private HOME, so no test reads or writes the user's own settings or data.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

#include "TesselKit/services/Defaults.h"
#include "support/TestSupport.h"

namespace {
QTemporaryDir* gHome = nullptr;
}

QString corvane::test::testHome() { return gHome->path(); }

int main(int argc, char** argv) {
    gHome = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/corvane-test-XXXXXX"));
    const QByteArray home = gHome->path().toUtf8();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    if (!getenv("CORVANE_TEST_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QStandardPaths::setTestModeEnabled(false);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    std::setlocale(LC_NUMERIC, "C");
    tessel::Defaults::shared().useFile(home + "/.config/Corvane/Corvane.ini");

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    delete gHome;
    return rc;
}
