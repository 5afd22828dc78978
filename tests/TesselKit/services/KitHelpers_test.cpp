/*
 * Exercises the kit's helpers for the clipboard, review prompts, files, JSON, dates, exports and
 * fonts through their public calls. Much of what they touch outlives a single test: the stored
 * KitKeys settings, the application clipboard and the desktop's URL handler. Tests that change
 * those settings therefore reset them at the end. File tests work in temporary folders, and
 * RecordingAlerts supplies the answers to alerts and keeps what was shown. Results that may arrive
 * through the event loop are awaited with waitUntil before they are compared.
 */
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/RecordingAlerts.h"
#include "TesselKit/foundation/DateTexts.h"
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
// WriteOnly truncates, so a second call for the same path replaces the content. The folder must
// exist already. Leaving the function closes the file, so the bytes are written out before the
// caller goes on.
void writeFile(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}
// The virtual destructor makes the type polymorphic; without it, a run-time type query through a
// base reference would report Shape.
struct Shape {
    virtual ~Shape() = default;
};
struct Circle : Shape {};
}  // namespace

TEST(TextKit, SerialCopiesReachTheClipboardInTurn) {
    QStringList seen;
    // Declared after the list it feeds, so it is destroyed first and the connection ends before
    // the list goes away. The clipboard itself outlives the test.
    QObject ctx;
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &ctx,
                     [&] { seen << QApplication::clipboard()->text(); });
    for (const char* text : {"one", "two", "three"})
        TextKit::copyToPasteboardSerially(QString::fromLatin1(text));
    // Waiting for three signals, not just for the last text, shows that no copy was swallowed by
    // the one after it.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("three"));
}

TEST(TextKit, SmallTests) {
    EXPECT_TRUE(TextKit::isAsianLanguageCode(QStringLiteral("ja")));
    EXPECT_TRUE(TextKit::isAsianLanguageCode(QStringLiteral("yue")));
    // The match is case-sensitive, so "JA" fails where "ja" passes, and a code with a script part
    // such as "zh-Hans" isn't matched.
    for (const char* code : {"JA", "en", "zh-Hans", ""})
        EXPECT_FALSE(TextKit::isAsianLanguageCode(QString::fromLatin1(code))) << code;
    // The symbol is random, so a single draw would prove little.
    for (int i = 0; i < 100; ++i) {
        // These code points lie above U+FFFF and take two UTF-16 units each, hence the conversion
        // to UCS-4. An empty string would give 0 here and fail the range check.
        const uint cp = TextKit::randomSymbol().toUcs4().value(0);
        EXPECT_TRUE(cp >= 0x1F300 && cp <= 0x1F3F0);
    }
    EXPECT_TRUE(TextKit::isNilOrEmpty(std::nullopt));
    EXPECT_TRUE(TextKit::isNilOrEmpty(QString()));
    EXPECT_TRUE(TextKit::hasText(QStringLiteral("a")));
}

namespace {
// Catches the pages the kit asks the desktop to open.
class OpenedPages : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name, which is why the class needs Q_OBJECT and a slot
    // called exactly "open".
    OpenedPages() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Gives the scheme back, so Qt isn't left with a handler object that no longer exists.
    ~OpenedPages() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
}  // namespace

TEST(RateKit, PromptComesOnScheduledLaunchesUntilRated) {
    corvane::test::RecordingAlerts alerts;
    OpenedPages pages;  // a confirmed prompt opens no browser here
    QWidget window;
    // A rating stored earlier would suppress the prompts expected below.
    KitKeys::tesselRated().reset();
    // No review address: never a prompt, on any launch.
    KitKeys::storeProductPagePrefix().set(QString());
    // Launch 7 does bring a prompt further down, so here the empty address alone accounts for the
    // refusal.
    KitKeys::tesselStartup().set(7);
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(&window, {}, false));
    EXPECT_TRUE(alerts.shown.empty());
    KitKeys::storeProductPagePrefix().set(QStringLiteral("https://store.invalid/app/id"));
    KitKeys::tesselStartup().set(8);
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(&window, {}, false));
    KitKeys::tesselStartup().set(7);
    // The launch is due and the address is set, yet without a window there is no prompt.
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(nullptr, {}, false));
    // The last argument selects another schedule: launch 7 prompts with false but not with true,
    // while launch 10 prompts with true.
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(&window, {}, true));
    // The answer has to be in place before the call that shows the alert. The second button
    // declines: the prompt counts as shown, but the rated flag stays off, so later launches may
    // ask again.
    alerts.answers = {{ModalResponse::secondButton, {}}};
    EXPECT_TRUE(RateKit::askForReviewIfNeeded(&window, {}, false));
    EXPECT_FALSE(KitKeys::tesselRated().get());
    KitKeys::tesselStartup().set(10);
    alerts.answers = {{ModalResponse::firstButton, {}}};
    EXPECT_TRUE(RateKit::askForReviewIfNeeded(&window, {}, true));
    EXPECT_TRUE(KitKeys::tesselRated().get());
    // Same launch count and arguments as the call that just prompted, so the stored rating is what
    // stops it.
    EXPECT_FALSE(RateKit::askForReviewIfNeeded(&window, {}, true));
    EXPECT_EQ(alerts.shown[0].window, &window);
    EXPECT_FALSE(alerts.shown[0].lightAppearance.has_value());  // the window's own appearance
    KitKeys::storeProductPagePrefix().reset();
    KitKeys::tesselRated().reset();
    KitKeys::tesselStartup().reset();
}

TEST(RateKit, ReviewAddressEndsWithTheStoreIdAndTheAction) {
    // The app's raw value is appended directly to the prefix: "…/app/id" and 3 give "…/app/id3",
    // and the review address adds the query. The unset app has raw value 0 and so gives "id0".
    KitKeys::storeProductPagePrefix().set(QStringLiteral("https://store.example/app/id"));
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    EXPECT_EQ(RateKit::reviewPageURL()->toString(),
              QStringLiteral("https://store.example/app/id3?action=write-review"));
    EXPECT_EQ(MyApps::appStoreURL(MyAppsId::unset)->toString(), QStringLiteral("https://store.example/app/id0"));
    KitKeys::storeProductPagePrefix().reset();
    // Without a prefix there is no address at all, rather than one made of the bare id.
    EXPECT_FALSE(MyApps::appStoreURL(MyAppsId::corvane).has_value());
    EXPECT_EQ(MyApps::fromRawValue(3), std::optional<MyAppsId>(MyAppsId::corvane));
    EXPECT_FALSE(MyApps::fromRawValue(12345).has_value());
    EXPECT_EQ(MyApps::description(MyAppsId::unset), QStringLiteral("⚠️ Unset"));
    KitKeys::tesselStartup().reset();
}

TEST(FileKit, RemoveFilesTakesOnlyDirectVisibleEntriesAndNeverFollowsLinks) {
    QTemporaryDir project, outside;
    const QString p = project.path();
    // The extension match is case-sensitive and skips hidden names, so of these four only 1.jpg is
    // removed by the "jpg" call.
    for (const char* name : {"1.jpg", ".h.jpg", "2.JPG", "a.aac"})
        writeFile(p + QLatin1Char('/') + QLatin1String(name));
    QDir().mkpath(p + QStringLiteral("/sub"));
    writeFile(p + QStringLiteral("/sub/3.jpg"));
    // A folder whose own name ends in .jpg counts as a match and goes together with its content,
    // while sub/3.jpg stays because the call doesn't descend into other folders.
    QDir().mkpath(p + QStringLiteral("/d.jpg"));
    writeFile(p + QStringLiteral("/d.jpg/inner"));
    writeFile(outside.path() + QStringLiteral("/keep.txt"));
    // The link matches by name and is removed, but the folder it points to must keep its file.
    QFile::link(outside.path(), p + QStringLiteral("/l.jpg"));

    FileKit::removeFiles(p, QStringLiteral("jpg"));
    // Hidden entries have to be requested, or the surviving .h.jpg wouldn't be listed.
    QStringList left = QDir(p).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral(".h.jpg"), QStringLiteral("2.JPG"), QStringLiteral("a.aac"),
                                 QStringLiteral("sub")}));
    EXPECT_TRUE(QFile::exists(p + QStringLiteral("/sub/3.jpg")));
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/keep.txt")));

    // No folder and a missing folder are both accepted quietly; these two calls just have to
    // return.
    FileKit::removeFiles(std::nullopt, QStringLiteral("aac"));
    FileKit::removeFiles(p + QStringLiteral("/missing"), QStringLiteral("aac"));
    // Takes folders as well as files, so sub goes too, but hidden entries stay as they do with an
    // extension.
    FileKit::removeAllFiles(p);
    EXPECT_EQ(QDir(p).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".h.jpg")});
}

TEST(FileKit, DirectoriesReadsAndJson) {
    QTemporaryDir dir;
    // The accent, the space and the "#" in the file name have to survive both as a plain path and
    // as a URL. A plain path parsed as a URL would be cut at the "#".
    const QString folder = dir.path() + QStringLiteral("/é folder");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/a #1.txt");
    writeFile(file, "hello");
    EXPECT_TRUE(FileKit::isDirectory(folder));
    EXPECT_FALSE(FileKit::isDirectory(file));
    // A plain file is refused and left in place, so a wrong path can't delete a document.
    EXPECT_FALSE(FileKit::removeDirectory(file));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(FileKit::checkReadablePath(file));
    EXPECT_TRUE(FileKit::checkReadablePath(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)));
    EXPECT_EQ(FileKit::readText(file), std::optional<QString>(QStringLiteral("hello")));
    EXPECT_TRUE(FileKit::removeDirectory(folder));
    // The folder is already gone, and that is reported as false, not as success.
    EXPECT_FALSE(FileKit::removeDirectory(folder));

    const QString json = dir.path() + QStringLiteral("/v.json");
    // Longer than the new content, so a save that overwrote without truncating would leave a tail
    // behind.
    writeFile(json, "{\"long\":\"previous content that is longer\"}");
    JSONKit::save(QJsonDocument(QJsonObject{{QStringLiteral("a"), 1}}), json);
    EXPECT_EQ(corvane::test::fileBytes(json), QByteArray("{\"a\":1}"));
    EXPECT_EQ(JSONKit::jsonContentsOf(json)->object().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_FALSE(JSONKit::json(QStringLiteral("{nope")).has_value());
    EXPECT_FALSE(JSONKit::jsonResource(QStringLiteral("no-such-resource")).has_value());
    // The parent folder doesn't exist. A failed save is reported by an exception, as there is no
    // result to check.
    EXPECT_THROW(JSONKit::save(QJsonDocument(), dir.path() + QStringLiteral("/none/x.json")), std::exception);
    // A full device: the bytes never reach it, the caller hears so, and the device stays a device.
    ASSERT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
    EXPECT_THROW(JSONKit::save(QJsonDocument(QJsonObject{{QStringLiteral("a"), 1}}), QStringLiteral("/dev/full")),
                 std::exception);
    // A save that wrote a temporary file and renamed it over the target could have turned the
    // device into a regular file.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

// Content is read as UTF-8 unless a byte order mark says otherwise. An encoding named in a meta
// tag is plain text here and changes nothing, even in an HTML file.
TEST(FileKit, ReadTextFollowsByteOrderMarksAndNeverMarkup) {
    QTemporaryDir dir;
    const QByteArray cafe = QStringLiteral("café").toUtf8();
    // The UTF-16 row needs its explicit length because it contains zero bytes: 2 for the mark and
    // 4 × 2 for the letters make 10. Its literal is split because "\xFEc" would be read as one
    // longer escape. In the last row a lone E9 byte isn't valid UTF-8, so there is no text rather
    // than a garbled one.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QString> text;
    } cases[] = {
        {"tagged.json", "{\"x\":\"<meta charset=\\\"iso-8859-1\\\">" + cafe + "\"}",
         QStringLiteral("{\"x\":\"<meta charset=\\\"iso-8859-1\\\">café\"}")},
        {"page.html", "<html><head><meta charset=\"windows-1252\"></head>" + cafe + "</html>",
         QStringLiteral("<html><head><meta charset=\"windows-1252\"></head>café</html>")},
        {"bom8.txt", "\xEF\xBB\xBF" + cafe, QStringLiteral("café")},
        {"bom16.txt",
         QByteArray("\xFF\xFE"
                    "c\0a\0f\0\xE9\0",
                    10),
         QStringLiteral("café")},
        {"latin1.txt", "caf\xE9", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        EXPECT_EQ(FileKit::readText(path), c.text) << c.name;
    }
}

TEST(DateKit, PastAndFutureAgainstTheStartOfTheLocalDay) {
    // A date text stands for midnight at the start of that day. One second later the same day is
    // already past, and at midnight exactly it isn't, since the comparison is strict.
    const QDateTime now = QDateTime(QDate(2024, 3, 12), QTime(0, 0, 1));
    EXPECT_TRUE(DateKit::isPast(QStringLiteral("2024-03-12"), now));
    EXPECT_FALSE(DateKit::isFuture(QStringLiteral("2024-03-12"), now));
    EXPECT_TRUE(DateKit::isFuture(QStringLiteral("2024-03-13"), now));
    EXPECT_FALSE(DateKit::isPast(QStringLiteral("2024-03-12"), QDateTime(QDate(2024, 3, 12), QTime(0, 0))));
    // A text in another date format is neither an error nor a guess; it simply isn't past.
    EXPECT_FALSE(DateKit::isPast(QStringLiteral("12.03.2024"), now));
    EXPECT_EQ(DateKit::currentText(QString()), QString());
    const QString weekday = QLocale::system().dayName(QDate::currentDate().dayOfWeek(), QLocale::ShortFormat);
    EXPECT_EQ(DateKit::currentText(QStringLiteral("EEE")), weekday);
    // The clock moves between calls, so just the length is checked. A stamp shaped like
    // 20240312-140509 has 8 + 1 + 6 = 15 characters.
    EXPECT_EQ(DateKit::currentStampText().size(), 15);
    EXPECT_EQ(DateKit::currentDateText(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TEST(DateKit, EveryPatternLetterIsConvertedAndTheRestQuoted) {
    const QDateTime at(QDate(2024, 3, 12), QTime(14, 5, 9, 250));
    // Fixes month and day names to English, whatever the machine's settings.
    const QLocale c(QLocale::C);
    // Quoted parts are copied as they are, and a doubled quote gives one apostrophe, so 'o''clock'
    // becomes o'clock. With "h" and "a", 14:05 turns into 2:05 PM.
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyyMMdd-HHmmss", "20240312-140509"},
        {"yy MMM d", "24 Mar 12"},
        {"EEE HH:mm", "Tue 14:05"},
        {"EEEE", "Tuesday"},
        {"h:mm a", "2:05 PM"},
        {"ss.SSS", "09.250"},
        {"'at' HH 'o''clock'", "at 14 o'clock"},
        // Letters without a conversion come out as they stand, never as Qt's own fields.
        {"G t A Q", "G t A Q"},
        {"x", "x"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(formatted(at, QString::fromLatin1(k.pattern), c), QString::fromLatin1(k.text)) << k.pattern;
    // In Qt's own formats "z" stands for milliseconds. This rules out one such result without
    // fixing what "zzzz" gives instead.
    EXPECT_NE(formatted(at, QStringLiteral("zzzz"), c), QStringLiteral("0250"));
}

TEST(Workspace, ExportNeverLosesTheOldFileNorTheSource) {
    corvane::test::RecordingAlerts alerts;
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/out.mp4");
    const QString target = dir.path() + QStringLiteral("/copy.mp4");
    writeFile(source, "video");
    writeFile(target, "old");
    // Exporting a file onto itself must be refused before anything is removed, as the target is
    // also the only copy.
    EXPECT_FALSE(MacOSKit::exportCopy(source, source, false));
    EXPECT_EQ(corvane::test::fileBytes(source), QByteArray("video"));
    // The missing source has to be noticed before the old target is touched.
    EXPECT_FALSE(MacOSKit::exportCopy(dir.path() + QStringLiteral("/gone.mp4"), target, false));
    EXPECT_EQ(corvane::test::fileBytes(target), QByteArray("old"));
    EXPECT_TRUE(MacOSKit::exportCopy(source, target, false));
    EXPECT_EQ(corvane::test::fileBytes(target), QByteArray("video"));
    // Just out.mp4 and copy.mp4 remain. Hidden files are listed too, so a leftover under a dotted
    // name would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no partial copy left
    // One alert for each of the two refused exports and none for the one that succeeded.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_EQ(alerts.shown[0].style, AlertStyle::critical);
}

TEST(Workspace, KeyDescriptionsAndClipboardAddresses) {
    // Each modifier name brings its own trailing space, which makes two spaces before "keyCode".
    // "None" appears when the flags are zero; a flag without a name, as in the third case, leaves
    // the list empty instead.
    EXPECT_EQ(MacOSKit::keyDescription((1 << 20) | (1 << 17), 0),
              QStringLiteral("modified keys: Command Shift  keyCode: 0"));
    EXPECT_EQ(MacOSKit::keyDescription(0, 36), QStringLiteral("modified keys: None keyCode: 36"));
    EXPECT_EQ(MacOSKit::keyDescription(1 << 16, 5), QStringLiteral("modified keys:  keyCode: 5"));  // caps lock alone
    const QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(MacOSKit::keyDescription(ctrlA).startsWith(QLatin1String("modified keys: Control ")));

    // An address counts only at the very start of a line, in either case of the scheme. That drops
    // the one after "see ", the one after a space and the plain http one, and leaves two.
    const QList<QUrl> urls = MacOSKit::httpsURLsInText(QStringLiteral(
        "see https://a.example/x\nhttps://b.example/1\n\nHTTPS://c.example/2\nhttp://d.example/\n https://e.example/"));
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].host(), QStringLiteral("b.example"));
    EXPECT_EQ(urls[1].host(), QStringLiteral("c.example"));
}

TEST(KitErrors, TypeNamesAreUnqualifiedAndDynamic) {
    const Circle circle;
    const Shape& shape = circle;
    // The static type is Shape, but the object's own type is named, without its namespace.
    EXPECT_EQ(typeName(shape), QStringLiteral("Circle"));
    EXPECT_EQ(typeName<tessel::MacOSKit>(), QStringLiteral("MacOSKit"));
    EXPECT_EQ(QString::fromStdString(AppError(QStringLiteral("Broken")).what()), QStringLiteral("Broken"));
    EXPECT_TRUE(TesselState::shared().swipeEnabled);
    EXPECT_EQ(&TesselState::shared(), &TesselState::shared());
}

TEST(KitFonts, TheFiveIconFontsRegisterOnceFromTheBundle) {
    TesselKit::registerFonts();
    TesselKit::registerFonts();  // twice: no error, nothing registered again
    // Read after both calls, so the checks cover the state a repeated registration leaves behind.
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"DevOpicons", "file-icons", "FontAwesome", "MFixx", "octicons"})
        EXPECT_TRUE(families.contains(QLatin1String(family))) << family;
    EXPECT_EQ(families.count(QStringLiteral("FontAwesome")), 1);
}

// A font file missing from the kit's resources stops the program with the message.
TEST(KitFontsDeathTest, AMissingFontStopsTheProgram) {
    // In this style the child process runs the test again from its start up to the exit statement,
    // instead of carrying on from a bare fork. The lines before each EXPECT_EXIT therefore run in
    // the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    EXPECT_EXIT(TesselKit::registerFont(dir.path(), QStringLiteral("no-such-font"), QStringLiteral("ttf")),
                testing::ExitedWithCode(EXIT_FAILURE), "Couldn't create font from data");
    // A file that exists but holds no font must end the program in the same way as a missing one.
    QFile notAFont(dir.filePath(QStringLiteral("broken.ttf")));
    ASSERT_TRUE(notAFont.open(QIODevice::WriteOnly));
    notAFont.write("this is no font");
    // Closing writes the bytes out before the font loader reads the file.
    notAFont.close();
    EXPECT_EXIT(TesselKit::registerFont(dir.path(), QStringLiteral("broken"), QStringLiteral("ttf")),
                testing::ExitedWithCode(EXIT_FAILURE), "Couldn't create font from data");
}

#include "KitHelpers_test.moc"
