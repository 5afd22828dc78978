/*
 * Runs the file URL helpers against real files, folders and links in temporary directories, and
 * the name rules against made-up paths. A fixture installs a recording workspace, so a reveal or
 * open request ends up in a list that the test compares instead of reaching a desktop. That list
 * grows through a test and is never cleared midway, so the expected values cover the calls made so
 * far, in order. Refusals arrive as false, empty values, exceptions or queued alerts, and the
 * tests pin down which helper uses which.
 */
#include "TesselKit/foundation/FileURL.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "TesselKit/foundation/CloudURL.h"
#include "TesselKit/foundation/SecurityScopedURL.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "support/RecordingAlerts.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {

// Creates the file or truncates an existing one; the data is flushed when f closes at the end of
// scope. ASSERT_TRUE leaves only this helper, so after a failed open the calling test carries on
// with the failure recorded.
void touch(const QString& path, const QByteArray& data = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// What the kit asked of the desktop: the kind of request and the file it names.
struct Request {
    enum Kind { select, showFolder, open } kind;
    QUrl url;
};

// Answers true to each request, so the code under test takes its success path and nothing opens on
// the machine running the tests.
struct RecordingWorkspace : Workspace {
    std::vector<Request> requests;
    bool showItems(const QList<QUrl>& items) override {
        // One entry per item: a call with three URLs records three requests, and a call with an
        // empty list records none.
        for (const QUrl& u : items)
            requests.push_back({Request::select, u});
        return true;
    }
    bool showFolder(const QString& path) override {
        // The plain path becomes a file URL here so that localFilesOf can treat the three kinds of
        // request alike.
        requests.push_back({Request::showFolder, QUrl::fromLocalFile(path)});
        return true;
    }
    bool openUrl(const QUrl& url) override {
        requests.push_back({Request::open, url});
        return true;
    }
};

// The requests made, each as its kind and the local file it names ("not a
// local file: ..." for any other address), in order.
std::vector<std::pair<Request::Kind, QString>> localFilesOf(const std::vector<Request>& requests) {
    // toLocalFile gives an empty string for an address that is not a file URL, so such an address
    // is spelled out with a marker and the mismatch shows what was really sent.
    std::vector<std::pair<Request::Kind, QString>> out;
    for (const Request& r : requests)
        out.emplace_back(r.kind, r.url.isLocalFile() ? r.url.toLocalFile() : "not a local file: " + r.url.toString());
    return out;
}

// GoogleTest builds a new fixture object for each test, so the request list and the folder start
// out empty every time.
class FileURLFixture : public ::testing::Test {
protected:
    void SetUp() override { Workspace::setShared(&workspace); }
    // Must run before the workspace member is destroyed, since SetUp handed its address to shared
    // state that outlives the fixture.
    void TearDown() override { Workspace::setShared(nullptr); }
    RecordingWorkspace workspace;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(FileURLFixture, ExistenceFollowsLinksAndSizesFallBackToZero) {
    const QString file = dir.filePath("f.txt"), folder = dir.filePath("d");
    touch(file, "12345");
    ASSERT_TRUE(QDir().mkdir(folder));
    // QFile::link takes the target first and the link's own name second. The second link points at
    // "gone", which is never created, so it dangles.
    ASSERT_TRUE(QFile::link(folder, dir.filePath("toFolder")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));

    EXPECT_TRUE(fileExists(folder));
    // The link itself is there, but its target is what counts.
    EXPECT_FALSE(fileExists(dir.filePath("dangling")));
    EXPECT_FALSE(isDirectory(file));
    EXPECT_TRUE(isDirectory(dir.filePath("toFolder")));
    // Unlike isDirectory, this check looks at the link itself, so a link to a folder is not a
    // folder here.
    EXPECT_FALSE(isDirectoryByResourceValue(dir.filePath("toFolder")));
    EXPECT_EQ(fileSize(file), 5);
    // A missing file reports 0, the same as the empty file below, so the size alone cannot tell
    // the two apart.
    EXPECT_EQ(fileSize(dir.filePath("missing")), 0);
    EXPECT_EQ(fileSizeDescription(file), QStringLiteral("5 bytes"));
    EXPECT_FALSE(fileAttributes(dir.filePath("missing")));
    EXPECT_TRUE(createEmptyFile(dir.filePath("e")));
    EXPECT_EQ(fileSize(dir.filePath("e")), 0);
}

TEST_F(FileURLFixture, FolderListingsCountExactExtensions) {
    // Each name tests one rule of the match: a different case, a longer spelling, a hidden file
    // with the right extension, and a hidden file that has no jpg extension.
    for (const char* name : {"1.jpg", "2.JPG", "3.jpeg", ".h.jpg", ".DS_Store"})
        touch(dir.filePath(name));
    EXPECT_EQ(fileCount(dir.path(), QStringLiteral("jpg")), 2);  // 1.jpg and the hidden .h.jpg
    // Hidden entries count too, so all five files are included.
    EXPECT_EQ(directoryItemCount(dir.path()), 5);
    // Given a file instead of a folder, fileCount answers 0, whereas contentsCount throws for a
    // path it cannot list.
    EXPECT_EQ(fileCount(dir.filePath("1.jpg"), QStringLiteral("jpg")), 0);
    EXPECT_THROW(contentsCount(dir.filePath("missing"), QStringLiteral("jpg")), TextError);
    EXPECT_EQ(contentsCount(dir.path(), QStringLiteral("jpeg")), 1);

    // A folder holding only .DS_Store still counts as empty, but a second hidden file beside it
    // makes it non-empty.
    QTemporaryDir onlyStore, twoHidden;
    touch(onlyStore.filePath(".DS_Store"));
    touch(twoHidden.filePath(".DS_Store"));
    touch(twoHidden.filePath(".other"));
    EXPECT_TRUE(isEmptyDirectory(onlyStore.path()));
    EXPECT_FALSE(isEmptyDirectory(twoHidden.path()));
    // A file and a missing path also give false, so false does not prove that a folder has
    // contents.
    EXPECT_FALSE(isEmptyDirectory(dir.filePath("1.jpg")));
    EXPECT_FALSE(isEmptyDirectory(dir.filePath("missing")));
}

TEST_F(FileURLFixture, TextContentsDetectsEncodingAndWriteTextReportsFailure) {
    touch(dir.filePath("u8"), QStringLiteral("caf\u00e9").toUtf8());
    // A lone 0xE9 at the end is not valid UTF-8, where it would have to start a three-byte
    // sequence, so the reader has to fall back to Latin-1.
    touch(dir.filePath("l1"), QByteArray("caf\xe9"));
    // Little-endian UTF-16 with its byte order mark. The literal is split because the hex escape
    // would otherwise swallow the letter c, and the length of 6 is given because the text contains
    // zero bytes.
    touch(dir.filePath("u16"), QByteArray("\xff\xfe"
                                          "c\0a\0",
                                          6));
    EXPECT_EQ(textContents(dir.filePath("u8")), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(textContents(dir.filePath("l1")), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(textContents(dir.filePath("u16")), QStringLiteral("ca"));
    EXPECT_FALSE(textContents(dir.filePath("missing")));
    writeText(dir.filePath("w"), QStringLiteral("x"));
    EXPECT_EQ(textContents(dir.filePath("w")), QStringLiteral("x"));
    // Missing parent folders are not created; the write throws instead.
    EXPECT_THROW(writeText(dir.filePath("no/such/w"), QStringLiteral("x")), TextError);
}

TEST(FileURLNames, PathsAndUrlTexts) {
    // Any user's home prefix is shortened, not just that of the current user. The home folder by
    // itself stays as it is, because nothing follows the name.
    const struct {
        const char* in;
        const char* out;
    } abbreviations[] = {{"/Users/alice/Movies/clip.mp4", "~/Movies/clip.mp4"},
                         {"/Users/alice", "/Users/alice"},
                         {"/home/bob/v/a.mp4", "~/v/a.mp4"},
                         {"/Volumes/Disk/clip.mp4", "/Volumes/Disk/clip.mp4"}};
    for (const auto& a : abbreviations)
        EXPECT_EQ(abbreviatedPath(QString::fromUtf8(a.in)), QString::fromUtf8(a.out));

    EXPECT_EQ(appendingFileNameSuffix(QUrl::fromLocalFile("/tmp/a.mp4"), "cut"), QUrl::fromLocalFile("/tmp/a_cut.mp4"));
    // The dot before the extension is added even when there is no extension, so "a" becomes
    // "a_cut." with a trailing dot.
    EXPECT_EQ(appendingFileNameSuffix(QUrl::fromLocalFile("/tmp/a"), "cut"), QUrl::fromLocalFile("/tmp/a_cut."));
    // Only the last extension is removed.
    EXPECT_EQ(fileNameWithoutExtension(QUrl::fromLocalFile("/a/clip.tar.gz")), QStringLiteral("clip.tar"));
    EXPECT_EQ(percentDecodedFileName(QUrl("file:///a/b%20c.mp4")), QStringLiteral("b c.mp4"));
    // The scheme goes, but the percent-encoding stays, so the result is not a path to hand to file
    // functions.
    EXPECT_EQ(schemelessString(QUrl::fromLocalFile("/a b/c")), QStringLiteral("/a%20b/c"));

    const QUrl c = QUrl::fromLocalFile("/a/b/c");
    // The folder URL needs its trailing slash: without it, as in the next check, the same folder
    // is not recognised as the parent.
    EXPECT_TRUE(isDirectChild(c, QUrl("file:///a/b/")));
    EXPECT_FALSE(isDirectChild(c, QUrl("file:///a/b")));
    EXPECT_TRUE(isDirectParent(QUrl("file:///a/b/"), c));
    EXPECT_TRUE(isInSameFolder(c, QUrl::fromLocalFile("/a/b/d")));

    EXPECT_TRUE(isInApplicationsFolder("/Applications/X.app"));
    // The folder is not inside itself, and only the one at the root counts, not an Applications
    // folder in a home directory.
    EXPECT_FALSE(isInApplicationsFolder("/Applications"));
    EXPECT_FALSE(isInApplicationsFolder("/Users/a/Applications/X.app"));
    EXPECT_TRUE(isAVIF("/x/pic.AVIF"));

    // Path and query are dropped. A local file URL has no host, so the result is empty.
    EXPECT_EQ(schemeAndHostURL(QUrl("https://example.org/p?q=1")), QUrl("https://example.org"));
    EXPECT_FALSE(schemeAndHostURL(QUrl::fromLocalFile("/a")));
}

TEST_F(FileURLFixture, IsInsideComparesResolvedComponents) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a/b/c")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a/bc")));
    ASSERT_TRUE(QFile::link(dir.filePath("a/b"), dir.filePath("link")));
    EXPECT_TRUE(isInside(dir.filePath("a/b/c"), dir.filePath("a/b")));
    EXPECT_FALSE(isInside(dir.filePath("a/b"), dir.filePath("a/b")));
    // "a/bc" begins with the text "a/b" but is a sibling folder; a plain string prefix test would
    // get this wrong.
    EXPECT_FALSE(isInside(dir.filePath("a/bc"), dir.filePath("a/b")));
    EXPECT_TRUE(isInside(dir.filePath("link/c"), dir.filePath("a/b")));
    EXPECT_TRUE(isInside(dir.filePath("a/b/new.mp4"), dir.filePath("a")));  // need not exist yet
    // A path that does not exist yet is resolved as far as it exists.
    EXPECT_TRUE(isInside(dir.filePath("link/new/x.mp4"), dir.filePath("a/b")));
    // The containing folder is resolved as well, so a link may stand on either side.
    EXPECT_TRUE(isInside(dir.filePath("a/b/new.mp4"), dir.filePath("link")));
    // The link becomes a/b first, then ".." cancels the nonexistent "new", which leaves a/b/x.mp4.
    EXPECT_EQ(resolvedFileURL(dir.filePath("link/new/../x.mp4")), resolvedFileURL(dir.filePath("a/b")) + "/x.mp4");
}

// The desktop gets local files as file URLs whatever form the caller had: a
// URL without a scheme is a path (its space stays part of the name), and a
// folder opens before its items are selected.
TEST_F(FileURLFixture, FileManagerRequestsNameTheLocalFiles) {
    revealInFinder(QUrl(QStringLiteral("/tmp/x y.mp4")));
    // "% o" is no valid percent escape, so a string has to be taken as a path and not parsed as
    // URL text.
    revealInFinder(QStringLiteral("/tmp/50% off.mp4"));
    // One call makes two requests, the folder first and then the item, which is why five entries
    // are expected from four calls.
    openAndReveal(QStringLiteral("/tmp/out"), {QUrl::fromLocalFile("/tmp/out/a.mp4")});
    openWithDefaultApplication(QStringLiteral("/tmp/a b.mp4"));
    const std::vector<std::pair<Request::Kind, QString>> expected{{Request::select, "/tmp/x y.mp4"},
                                                                  {Request::select, "/tmp/50% off.mp4"},
                                                                  {Request::open, "/tmp/out"},
                                                                  {Request::select, "/tmp/out/a.mp4"},
                                                                  {Request::open, "/tmp/a b.mp4"}};
    EXPECT_EQ(localFilesOf(workspace.requests), expected);
}

TEST_F(FileURLFixture, SecurityScopedAccess) {
    corvane::test::RecordingAlerts alerts;
    // Inside the data folder: used directly, folder window at the plain path.
    const QString inside = TesselApp::dataRoot() + QStringLiteral("/Über ordner");
    ASSERT_TRUE(QDir().mkpath(inside));
    const QUrl insideUrl = QUrl::fromLocalFile(inside);
    EXPECT_EQ(securityScopedURL(insideUrl), insideUrl);
    openInFinder(insideUrl);
    const std::vector<std::pair<Request::Kind, QString>> insideShown{{Request::showFolder, inside}};
    EXPECT_EQ(localFilesOf(workspace.requests), insideShown);

    // Outside without a bookmark: no URL, an alert per call, no window.
    const QUrl outside = QUrl::fromLocalFile(dir.filePath("picked.mp4"));
    touch(outside.toLocalFile());
    // Repeated refusals are not merged: two calls for the same URL must yield two alerts.
    EXPECT_FALSE(securityScopedURL(outside));
    EXPECT_FALSE(securityScopedURL(outside));
    EXPECT_TRUE(alerts.shown.isEmpty());  // queued, never shown inline
    // The alerts arrive later, so the test has to wait for both before it reads their texts.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_TRUE(alerts.texts()[0].endsWith(QLatin1Char(' ') + outside.toString(QUrl::FullyEncoded)));
    openInFinder(QUrl::fromLocalFile(dir.path()));
    EXPECT_EQ(localFilesOf(workspace.requests), insideShown) << "no window for a folder without a bookmark";

    // After the pick is saved, the same URL resolves.
    ASSERT_TRUE(saveBookmark(outside));
    // The saved bookmark is the only thing that changed since the refusals above.
    EXPECT_EQ(securityScopedURL(outside), outside);
    // Detaches the presenter while the local recorder still exists, so that alerts raised by later
    // tests do not go to it.
    MacOSKit::setAlertPresenter(nullptr);
}

TEST(FileURLMedia, ImageSizes) {
    QTemporaryDir dir;
    touch(dir.filePath("not.mp4"), "nothing");
    // A file that cannot be read as media gives a zero size rather than an error.
    EXPECT_EQ(imagePixelSize(dir.filePath("not.mp4")), QSize(0, 0));
    const QUrl url = QUrl::fromLocalFile(dir.filePath("p.png"));
    EXPECT_EQ(cachedImageWidth(url), 0);
    // p.png is never created: the cache holds whatever it is given and is looked up by the URL's
    // value, so an equal copy finds the entry.
    setCachedImageSize(url, 640, 480);
    EXPECT_EQ(cachedImageWidth(QUrl(url)), 640);
    EXPECT_EQ(cachedImageHeight(url), 480);
}

TEST(CloudURL, NamingRulesAndRefusedDownloads) {
    // The target is made by removing ".icloud" and then the first character of the name.
    // "a.icloud.txt" thus becomes "a.txt" and then ".txt", and an ordinary "report.pdf" loses its
    // r, so the result means something only for a real placeholder name.
    const struct {
        const char* in;
        bool placeholder;
        const char* target;
    } cases[] = {{"/d/.report.pdf.icloud", true, "/d/report.pdf"},
                 {"/d/a.icloud.txt", true, "/d/.txt"},
                 {"/d/report.pdf", false, "/d/eport.pdf"}};
    for (const auto& c : cases) {
        const QUrl u = QUrl::fromLocalFile(QString::fromUtf8(c.in));
        EXPECT_EQ(isICloudPlaceholder(u), c.placeholder) << c.in;
        EXPECT_EQ(iCloudTargetURL(u), QUrl::fromLocalFile(QString::fromUtf8(c.target))) << c.in;
    }
    const QUrl p = QUrl::fromLocalFile("/d/.a.icloud");
    EXPECT_THROW(downloadFromiCloudIfNeeded(p), TextError);
    // A failure adds 1 and a success 100, so a total of 1 proves exactly one callback, and that it
    // reported failure.
    int reports = 0;
    startDownloadICloudFile(p, [&](bool ok) { reports += ok ? 100 : 1; });
    // Checked without waiting, so the callback has to run before startDownloadICloudFile returns.
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(startDownloadICloudFile(p));
    watchICloudDownload(p, [&](bool ok) { reports += ok ? 100 : 1; });
    // The watcher may report later. The callback holds a reference to the local counter, so the
    // test must not end before it has run.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return reports == 2; }));
}
