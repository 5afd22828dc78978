#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/RecordingAlerts.h"
#include "TesselKit/services/FileKit.h"
#include "TesselKit/services/KitErrors.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/RateKit.h"
#include "TesselKit/services/TesselApp.h"
#include "TesselKit/services/TextKit.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {
void writeFile(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}
QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
struct Shape { virtual ~Shape() = default; };
struct Circle : Shape {};
}  // namespace

TEST(TextKit, SerialCopiesReachTheClipboardInTurn) {
    QStringList seen;
    QObject ctx;
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &ctx,
                     [&] { seen << QApplication::clipboard()->text(); });
    for (const char* text : {"one", "two", "three"})
        TextKit::copyToPasteboardSerially(QString::fromLatin1(text));
    ASSERT_TRUE(corvane::test::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("three"));
}

TEST(TextKit, SmallTests) {
    EXPECT_TRUE(TextKit::isAsianLanguageCode(QStringLiteral("ja")));
    EXPECT_TRUE(TextKit::isAsianLanguageCode(QStringLiteral("yue")));
    for (const char* code : {"JA", "en", "zh-Hans", ""})
        EXPECT_FALSE(TextKit::isAsianLanguageCode(QString::fromLatin1(code))) << code;
    for (int i = 0; i < 100; ++i) {
        const uint cp = TextKit::randomSymbol().toUcs4().value(0);
        EXPECT_TRUE(cp >= 0x1F300 && cp <= 0x1F3F0);
    }
    EXPECT_TRUE(TextKit::isNilOrEmpty(std::nullopt));
    EXPECT_TRUE(TextKit::isNilOrEmpty(QString()));
    EXPECT_TRUE(TextKit::hasText(QStringLiteral("a")));
    bool ran = false;
    ThreadKit::runOnMainAndWait([&] { ran = true; });  // on the main thread it runs at once
    EXPECT_TRUE(ran);
}

TEST(RateKit, PromptComesOnScheduledLaunchesUntilRated) {
    corvane::test::RecordingAlerts alerts;
    QWidget window;
    KitKeys::tesselRated().reset();
    KitKeys::tesselStartup().set(8);
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(&window, {}, false));
    KitKeys::tesselStartup().set(7);
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(nullptr, {}, false));
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(&window, {}, true));
    alerts.answers = {{ModalResponse::secondButton, {}}};
    EXPECT_TRUE(RateKit::askForReviewIfNeeded(&window, {}, false));
    EXPECT_FALSE(KitKeys::tesselRated().get());
    KitKeys::tesselStartup().set(10);
    alerts.answers = {{ModalResponse::firstButton, {}}};
    EXPECT_TRUE(RateKit::askForReviewIfNeeded(&window, {}, true));
    EXPECT_TRUE(KitKeys::tesselRated().get());
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(&window, {}, true));
    EXPECT_EQ(alerts.shown[0].window, &window);
    EXPECT_FALSE(alerts.shown[0].lightAppearance.has_value());  // the window's own appearance
    KitKeys::tesselRated().reset();
    KitKeys::tesselStartup().reset();
}

TEST(RateKit, ReviewAddressEndsWithTheStoreIdAndTheAction) {
    KitKeys::storeProductPagePrefix().set(QStringLiteral("https://store.example/app/id"));
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    EXPECT_EQ(RateKit::reviewPageURL()->toString(), QStringLiteral("https://store.example/app/id3?action=write-review"));
    EXPECT_EQ(MyApps::appStoreURL(MyAppsId::unset)->toString(), QStringLiteral("https://store.example/app/id0"));
    KitKeys::storeProductPagePrefix().reset();
    EXPECT_FALSE(MyApps::appStoreURL(MyAppsId::corvane).has_value());
    EXPECT_EQ(MyApps::fromRawValue(3), std::optional<MyAppsId>(MyAppsId::corvane));
    EXPECT_FALSE(MyApps::fromRawValue(12345).has_value());
    EXPECT_EQ(MyApps::description(MyAppsId::unset), QStringLiteral("⚠️ Unset"));
    KitKeys::tesselStartup().reset();
}

TEST(FileKit, RemoveFilesTakesOnlyDirectVisibleEntriesAndNeverFollowsLinks) {
    QTemporaryDir project, outside;
    const QString p = project.path();
    for (const char* name : {"1.jpg", ".h.jpg", "2.JPG", "a.aac"})
        writeFile(p + QLatin1Char('/') + QLatin1String(name));
    QDir().mkpath(p + QStringLiteral("/sub"));
    writeFile(p + QStringLiteral("/sub/3.jpg"));
    QDir().mkpath(p + QStringLiteral("/d.jpg"));
    writeFile(p + QStringLiteral("/d.jpg/inner"));
    writeFile(outside.path() + QStringLiteral("/keep.txt"));
    QFile::link(outside.path(), p + QStringLiteral("/l.jpg"));

    FileKit::removeFiles(p, QStringLiteral("jpg"));
    QStringList left = QDir(p).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral(".h.jpg"), QStringLiteral("2.JPG"), QStringLiteral("a.aac"),
                                 QStringLiteral("sub")}));
    EXPECT_TRUE(QFile::exists(p + QStringLiteral("/sub/3.jpg")));
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/keep.txt")));

    FileKit::removeFiles(std::nullopt, QStringLiteral("aac"));
    FileKit::removeFiles(p + QStringLiteral("/missing"), QStringLiteral("aac"));
    FileKit::removeAllFiles(p);
    EXPECT_EQ(QDir(p).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral(".h.jpg")});
}

TEST(FileKit, DirectoriesReadsAndJson) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/é folder");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/a #1.txt");
    writeFile(file, "hello");
    EXPECT_TRUE(FileKit::isDirectory(folder));
    EXPECT_FALSE(FileKit::isDirectory(file));
    EXPECT_FALSE(FileKit::removeDirectory(file));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(FileKit::checkReadablePath(file));
    EXPECT_TRUE(FileKit::checkReadablePath(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)));
    EXPECT_EQ(FileKit::readText(file), std::optional<QString>(QStringLiteral("hello")));
    EXPECT_TRUE(FileKit::removeDirectory(folder));
    EXPECT_FALSE(FileKit::removeDirectory(folder));

    const QString json = dir.path() + QStringLiteral("/v.json");
    writeFile(json, "{\"long\":\"previous content that is longer\"}");
    JSONKit::save(QJsonDocument(QJsonObject{{QStringLiteral("a"), 1}}), json);
    EXPECT_EQ(readFile(json), QByteArray("{\"a\":1}"));
    EXPECT_EQ(JSONKit::jsonContentsOf(json)->object().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_FALSE(JSONKit::json(QStringLiteral("{nope")).has_value());
    EXPECT_FALSE(JSONKit::jsonResource(QStringLiteral("no-such-resource")).has_value());
    EXPECT_THROW(JSONKit::save(QJsonDocument(), dir.path() + QStringLiteral("/none/x.json")), std::exception);
}

TEST(DateKit, PastAndFutureAgainstTheStartOfTheLocalDay) {
    const QDateTime now = QDateTime(QDate(2024, 3, 12), QTime(0, 0, 1));
    EXPECT_TRUE(DateKit::isPast(QStringLiteral("2024-03-12"), now));
    EXPECT_FALSE(DateKit::isFuture(QStringLiteral("2024-03-12"), now));
    EXPECT_TRUE(DateKit::isFuture(QStringLiteral("2024-03-13"), now));
    EXPECT_FALSE(DateKit::isPast(QStringLiteral("2024-03-12"), QDateTime(QDate(2024, 3, 12), QTime(0, 0))));
    EXPECT_FALSE(DateKit::isPast(QStringLiteral("12.03.2024"), now));
    EXPECT_EQ(DateKit::currentText(QString()), QString());
    EXPECT_EQ(DateKit::currentStampText().size(), 15);
    EXPECT_EQ(DateKit::currentDateText(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TEST(Workspace, ExportNeverLosesTheOldFileNorTheSource) {
    corvane::test::RecordingAlerts alerts;
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/out.mp4");
    const QString target = dir.path() + QStringLiteral("/copy.mp4");
    writeFile(source, "video");
    writeFile(target, "old");
    EXPECT_FALSE(MacOSKit::exportCopy(source, source, false));
    EXPECT_EQ(readFile(source), QByteArray("video"));
    EXPECT_FALSE(MacOSKit::exportCopy(dir.path() + QStringLiteral("/gone.mp4"), target, false));
    EXPECT_EQ(readFile(target), QByteArray("old"));
    EXPECT_TRUE(MacOSKit::exportCopy(source, target, false));
    EXPECT_EQ(readFile(target), QByteArray("video"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no partial copy left
    ASSERT_TRUE(corvane::test::waitUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_EQ(alerts.shown[0].style, AlertStyle::critical);
}

TEST(Workspace, KeyDescriptionsAndClipboardAddresses) {
    EXPECT_EQ(MacOSKit::keyDescription((1 << 20) | (1 << 17), 0), QStringLiteral("modified keys: Command Shift  keyCode: 0"));
    EXPECT_EQ(MacOSKit::keyDescription(0, 36), QStringLiteral("modified keys: None keyCode: 36"));
    EXPECT_EQ(MacOSKit::keyDescription(1 << 16, 5), QStringLiteral("modified keys:  keyCode: 5"));  // caps lock alone
    const QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(MacOSKit::keyDescription(ctrlA).startsWith(QLatin1String("modified keys: Control ")));

    const QList<QUrl> urls = MacOSKit::httpsURLsInText(
        QStringLiteral("see https://a.example/x\nhttps://b.example/1\n\nHTTPS://c.example/2\nhttp://d.example/\n https://e.example/"));
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].host(), QStringLiteral("b.example"));
    EXPECT_EQ(urls[1].host(), QStringLiteral("c.example"));
}

TEST(KitErrors, TypeNamesAreUnqualifiedAndDynamic) {
    const Circle circle;
    const Shape& shape = circle;
    EXPECT_EQ(typeName(shape), QStringLiteral("Circle"));
    EXPECT_EQ(typeName<tessel::MacOSKit>(), QStringLiteral("MacOSKit"));
    EXPECT_EQ(QString::fromStdString(AppError(QStringLiteral("Broken")).what()), QStringLiteral("Broken"));
    EXPECT_TRUE(TesselState::shared().swipeEnabled);
    EXPECT_EQ(&TesselState::shared(), &TesselState::shared());
    EXPECT_FALSE(TesselKit::registerFont(QDir::tempPath(), QStringLiteral("no-such-font"), QStringLiteral("ttf")));
}
