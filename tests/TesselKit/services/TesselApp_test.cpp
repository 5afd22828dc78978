/*
 * Pins the process-wide statics of TesselApp and the stored keys of KitKeys that they read and
 * write. The tests share one settings store, one environment and one test home, so they reset the
 * keys they depend on and unset the variables they set. The launch and developer checks write a
 * key, call setup() and then read the statics. The remaining checks feed plain values or small
 * files in and compare what comes out.
 */
#include "TesselKit/services/TesselApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TesselKit/services/KitKeys.h"
#include "support/TestSupport.h"

using tessel::KitKeys;
using tessel::MyAppsId;
using tessel::ReleaseChannel;
using tessel::TesselApp;

TEST(TesselApp, DataFoldersLieUnderTheTestHomeAndOnlySomeAreCreated) {
    const QString root = TesselApp::dataRoot();
    EXPECT_TRUE(root.startsWith(corvane::test::testHome())) << root.toStdString();
    // These five accessors must return folders that already exist as direct children of the root.
    // The logs and cover paths below are only compared as text, and asking for the cover path must
    // not create it.
    for (const QString& dir : {TesselApp::projectsFolder(), TesselApp::tasksFolder(), TesselApp::assetFilesFolder(),
                               TesselApp::exportFolder(), TesselApp::backupFolder()}) {
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
        EXPECT_EQ(QFileInfo(dir).absolutePath(), root);
    }
    EXPECT_EQ(TesselApp::logsFolder(), root + QStringLiteral("/logs"));
    EXPECT_EQ(TesselApp::dataFolderURL(QStringLiteral("cover")), root + QStringLiteral("/cover"));
    EXPECT_FALSE(QFileInfo::exists(TesselApp::dataFolderURL(QStringLiteral("cover"))));
    EXPECT_EQ(TesselApp::assetFileURL(QStringLiteral("demo"), QStringLiteral("mp4")),
              TesselApp::assetFilesFolder() + QStringLiteral("/demo.mp4"));
}

TEST(TesselApp, SetupCountsEachLaunchWhileLaunchCountKeepsItsFirstReading) {
    // Other tests here call setup() too, so the counter starts from zero only after this reset.
    KitKeys::tesselStartup().reset();
    EXPECT_EQ(TesselApp::currentLaunchCount(), 0);
    const qint64 snapshot = TesselApp::launchCount();  // first read in this process
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    EXPECT_EQ(TesselApp::currentLaunchCount(), 1);
    // Reads the raw key past KitKeys: under another name, counts already stored would no longer be
    // found.
    EXPECT_EQ(tessel::Defaults::shared().value(QStringLiteral("tessel_startup")).toLongLong(), 1);
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    EXPECT_EQ(TesselApp::currentLaunchCount(), 2);
    // The live count went 0, 1, 2 while launchCount() still gives its first reading. It is
    // compared with the snapshot, not a number, because that reading may predate this test.
    EXPECT_EQ(TesselApp::launchCount(), snapshot);
    EXPECT_EQ(TesselApp::appId(), MyAppsId::corvane);
    EXPECT_EQ(TesselApp::releaseChannel(), ReleaseChannel::direct);
    EXPECT_EQ(TesselApp::deviceIdentifier(), TesselApp::hardwareUUID());
}

TEST(TesselApp, DeviceIdentifierIsAnAppSpecificUuidNeverTheMachineId) {
    const QByteArray machine("0123456789abcdef0123456789abcdef");
    const QString id = TesselApp::hardwareUUID(machine, QStringLiteral("com.dunmere.corvane"));
    // Upper-case hex with the version digit 4 and a variant digit of 8, 9, A or B, as a
    // random-style UUID has them.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    EXPECT_EQ(id, TesselApp::hardwareUUID(machine, QStringLiteral("com.dunmere.corvane")));
    EXPECT_NE(id, TesselApp::hardwareUUID(machine, QStringLiteral("com.other.app")));
    // Dashes go and the case is matched first, otherwise a run of machine id digits crossing a
    // group border would slip past the search.
    EXPECT_FALSE(QString(id).remove(QLatin1Char('-')).contains(QString::fromLatin1(machine).toUpper().left(12)));
    EXPECT_EQ(TesselApp::hardwareUUID({}, QStringLiteral("x")), QStringLiteral("Nil"));
}

TEST(TesselApp, DeveloperMachineNeedsAnExactMatch) {
    const QString id = TesselApp::hardwareUUID();
    KitKeys::developerMachines().set({id.toLower()});
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    // The expectation is computed because a UUID made up solely of digits is unchanged by
    // toLower() and would then match exactly.
    EXPECT_EQ(TesselApp::isDeveloperMachine(), id == id.toLower());  // "Nil" has lower-case letters
    KitKeys::developerMachines().set({id});
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    EXPECT_TRUE(TesselApp::isDeveloperMachine());
    EXPECT_TRUE(TesselApp::isDeveloperOrTester());
    KitKeys::developerMachines().reset();
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    // With the list reset, only this flag can make the answer true. It is seen without another
    // setup(), unlike the list changes above, which are each followed by one.
    KitKeys::sysDevTester().set(true);
    EXPECT_TRUE(TesselApp::isDeveloperOrTester());
    KitKeys::sysDevTester().reset();
    EXPECT_FALSE(TesselApp::isDeveloperOrTester());
}

TEST(TesselApp, BuildNumberIsAPlainDecimalInteger) {
    // A sign is accepted, but the whole text must be the number: one space or a second dot gives
    // 0. The last case exceeds the 64-bit range and also gives 0 instead of a clamped maximum.
    const std::pair<const char*, qint64> cases[] = {{"42", 42}, {"+7", 7}, {"-3", -3}, {"1.2.3", 0},
                                                    {" 4", 0},  {"4 ", 0}, {"", 0},    {"99999999999999999999", 0}};
    for (auto [text, expected] : cases)
        EXPECT_EQ(TesselApp::parseBuildNumber(QString::fromLatin1(text)), expected) << text;
}

TEST(TesselApp, EnvironmentTestsAreExact) {
    EXPECT_TRUE(TesselApp::isDarkInterfaceStyle(QStringLiteral("Dark")));
    EXPECT_FALSE(TesselApp::isDarkInterfaceStyle(QStringLiteral("dark")));
    for (const char* value : {"true", "0", ""}) {
        qputenv("XCODE_RUNNING_FOR_PREVIEWS", value);
        EXPECT_FALSE(TesselApp::isRunningForPreviews()) << value;
    }
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "1");
    EXPECT_TRUE(TesselApp::isRunningForPreviews());
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    EXPECT_FALSE(TesselApp::languageCode().isEmpty());
}

TEST(TesselApp, CopyResourceAssetNeverReplacesAnExistingFile) {
    QTemporaryDir resources;
    qputenv("CORVANE_RESOURCE_DIR", resources.path().toUtf8());
    QFile source(resources.path() + QStringLiteral("/sample.txt"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("bundled");
    source.close();

    const QString target = TesselApp::assetFileURL(QStringLiteral("sample"), QStringLiteral("txt"));
    // A leftover target would make the copy below a no-op, since existing files are kept.
    QFile::remove(target);
    TesselApp::copyResourceAsset(QStringLiteral("sample"), QStringLiteral("txt"));
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("bundled"));
    copied.close();

    // Opening for writing truncates the copy, so from here the target and the bundled source
    // differ and the next read tells which one survived.
    ASSERT_TRUE(copied.open(QIODevice::WriteOnly));
    copied.write("user's");
    copied.close();
    TesselApp::copyResourceAsset(QStringLiteral("sample"), QStringLiteral("txt"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("user's"));

    // A missing source must not leave even an empty target behind.
    TesselApp::copyResourceAsset(QStringLiteral("absent"), QStringLiteral("txt"));
    EXPECT_FALSE(QFileInfo::exists(TesselApp::assetFileURL(QStringLiteral("absent"), QStringLiteral("txt"))));
    qunsetenv("CORVANE_RESOURCE_DIR");
}

// The optional keys tell "never stored" apart from a stored value, so they are tested with
// has_value() and not against a default.
TEST(KitKeys, FreshInstallationReadsTheDefaults) {
    EXPECT_FALSE(KitKeys::colorSchemeLight().get());
    EXPECT_FALSE(KitKeys::tesselRated().get());
    EXPECT_FALSE(KitKeys::debugTestDir().get().has_value());
    EXPECT_FALSE(KitKeys::tesselRatedRequestDate().get().has_value());
    EXPECT_EQ(KitKeys::sysEasyReuseCount().get(), 0);
    EXPECT_FALSE(KitKeys::sysDevKitActive().get());
}
