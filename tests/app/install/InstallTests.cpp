// `cmake --install` into a temporary prefix: the desktop files pass their
// validators, and the installed program, started from there with a fresh home,
// finds its resources (demo media, built-in models) without the build tree.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace corvane::test;

namespace {

// Installs once for the whole suite and shares the result, since the tests only read the installed
// tree. A failed install is recorded here and reported by SetUp(), so each test fails with the
// install log instead of with puzzling missing files.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/corvane-prefix-XXXXXX"));
        const auto r = runProgram(QStringLiteral(CORVANE_CMAKE),
                                  {QStringLiteral("--install"), QStringLiteral(CORVANE_BUILD_DIR),
                                   QStringLiteral("--prefix"), prefix_->path()},
                                  300000);
        installed_ = r.exitCode == 0;
        log_ = r.out + r.err;
    }
    // Deleting the temporary directory object removes the installed tree, so at() is usable only
    // until then.
    static void TearDownTestSuite() { delete prefix_; }
    void SetUp() override { ASSERT_TRUE(installed_) << log_.toStdString(); }
    static QString at(const QString& relative) { return prefix_->path() + QLatin1Char('/') + relative; }

    static inline QTemporaryDir* prefix_ = nullptr;
    static inline bool installed_ = false;
    static inline QString log_;
};

}  // namespace

TEST_F(Installed, DesktopEntryMetadataAndIconsPassTheirValidators) {
    const QString entry = at(QStringLiteral("share/applications/corvane.desktop"));
    ASSERT_TRUE(QFileInfo::exists(entry));
    const auto desktop = runProgram(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.out.toStdString() << desktop.err.toStdString();
    // The validator can print warnings and hints and still exit with 0, so silence is required as
    // well.
    EXPECT_TRUE(desktop.out.trimmed().isEmpty()) << desktop.out.toStdString();

    const QString meta = at(QStringLiteral("share/metainfo/app.corvane.Corvane.metainfo.xml"));
    // The --no-net option keeps the validator from checking web addresses, so the result does not
    // depend on a connection.
    const auto appstream =
        runProgram(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), meta});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.out.toStdString() << appstream.err.toStdString();

    // size() is 0 for a missing file as for an empty one, so one check covers both.
    for (const char* icon :
         {"scalable/apps/corvane.svg", "16x16/apps/corvane.png", "48x48/apps/corvane.png", "256x256/apps/corvane.png"})
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("share/icons/hicolor/") + QLatin1String(icon))).size() > 0) << icon;
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("bin/corvane"))).isExecutable());
    // The kit bundle's images, where the installed program looks first (its own prefix).
    for (const char* image : {"appIcon_corvane.png", "corvane-1.webp", "corvane-2.webp", "md-corvane.webp"})
        EXPECT_TRUE(
            QFileInfo(at(QStringLiteral("share/corvane/TesselKit_TesselKit.bundle/images/") + QLatin1String(image)))
                .size() > 0)
            << image;
}

TEST_F(Installed, TheInstalledProgramFindsItsResources) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvane-home-XXXXXX"));
    QProcessEnvironment env = privateHomeEnvironment(home.path());
    // Fixed system folders and no resource override: whatever the program finds has to come from
    // its own prefix, not from the environment of the test run.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    env.remove(QStringLiteral("CORVANE_RESOURCE_DIR"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(home.path());
    // Error output is merged in so that the messages checked and printed below include it.
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(at(QStringLiteral("bin/corvane")), {});
    ASSERT_TRUE(app.waitForStarted());

    const QString data = home.path() + QStringLiteral("/.local/share/Corvane");
    const QStringList assets{QStringLiteral("water_mark.png"), QStringLiteral("Demo-Movie-600x600.mp4"),
                             QStringLiteral("Demo-RemoveBg.mp4"), QStringLiteral("maskBG.webp")};
    // True only once the four assets are there and the models folder has at least one subfolder;
    // until then the check is repeated, for up to a minute.
    const bool found = waitUntil(
        [&] {
            for (const QString& a : assets)
                if (!QFileInfo::exists(data + QStringLiteral("/assetFiles/") + a))
                    return false;
            // The built-in models come out of the installed archive.
            return !QDir(data + QStringLiteral("/models")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
        },
        std::chrono::seconds(60));
    // Noted before terminate(), after which the state would say nothing about whether the program
    // had survived its start.
    const bool running = app.state() == QProcess::Running;
    app.terminate();
    // The program gets time to close by itself and is killed only if it does not. The assertions
    // come after this, so a failed one cannot leave it running.
    if (!app.waitForFinished(scaled(10000))) {
        app.kill();
        app.waitForFinished(scaled(5000));
    }
    const QString output = QString::fromLocal8Bit(app.readAll());
    ASSERT_TRUE(found) << output.toStdString();
    EXPECT_TRUE(running) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Source File not found"))) << output.toStdString();
    // The settings land in the XDG config folder under the application's name.
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/.config/Corvane/Corvane.conf")));
    // This is the folder name QSettings falls back on when no organization name is set, so its
    // absence shows that the names were set before settings were written.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.config/Unknown Organization")));
}
