/*
 * Exercises saving, resolving and refreshing file bookmarks against real files in temporary
 * folders. Each saved bookmark lands in the shared Defaults store under the MD5 hex of its URL
 * text, so the tests can look at the raw entry as well as at what the manager returns. The usual
 * path is to make a file, save its bookmark, change the file on disk, then load again and compare.
 * A save has to come before a load, except for URLs under the application's own data root.
 */
#include "TesselKit/services/BookmarkManager.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/Hashing.h"
#include "TesselKit/services/TesselApp.h"
#include "support/TestSupport.h"

using tessel::BookmarkManager;
using tessel::Defaults;

namespace {
// Opening write-only creates the file or empties an existing one. The QFile closes when it goes
// out of scope, so the content is on disk before a caller bookmarks it.
QUrl makeFile(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return QUrl::fromLocalFile(path);
}
// The key is taken from the fully encoded text, so a space counts as %20. Looking up the decoded
// form would hash different bytes and miss the entry.
QString keyOf(const QUrl& url) { return *BookmarkManager::key(url.toString(QUrl::FullyEncoded)); }
}  // namespace

TEST(BookmarkManager, KeyIsTheMd5HexOfTheUrlText) {
    EXPECT_EQ(*BookmarkManager::key(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/a b/c"));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("file:///tmp/a%20b/c"));
    EXPECT_EQ(keyOf(url), tessel::Hashing::digest(QByteArray("file:///tmp/a%20b/c"), tessel::HashType::md5,
                                                  tessel::HashOutputType::hex));
    // The text is hashed as it stands, with no path clean-up: a trailing slash gives another key.
    EXPECT_NE(*BookmarkManager::key(QStringLiteral("file:///tmp/d/")),
              *BookmarkManager::key(QStringLiteral("file:///tmp/d")));
}

TEST(BookmarkManager, BookmarkSurvivesARestartAndFailsOnceTheFileIsGone) {
    QTemporaryDir dir;
    const QUrl url = makeFile(dir.path() + QStringLiteral("/clip one.mp4"));
    ASSERT_TRUE(BookmarkManager::shared().saveBookmark(url));

    // A new process reads the same settings file afresh.
    const QString ini = Defaults::shared().fileName();
    Defaults::shared().useFile(ini);
    // The text and QUrl overloads have to reach the same entry. The space in "clip one.mp4" makes
    // this fail if either one hashes an unencoded form.
    EXPECT_EQ(BookmarkManager::shared().loadBookmark(url.toString(QUrl::FullyEncoded)), url);
    EXPECT_EQ(BookmarkManager::shared().loadBookmark(url), url);
    // An empty result here means the bookmark still matches its file, not that the lookup failed.
    EXPECT_FALSE(BookmarkManager::shared().staleBookmarkURL(url).has_value());

    QFile::remove(url.toLocalFile());
    EXPECT_FALSE(BookmarkManager::shared().loadBookmark(url).has_value());
    const auto resolved = BookmarkManager::shared().resolveBookmark(url);
    EXPECT_FALSE(resolved.url.has_value());
    // A missing file counts as unresolved rather than stale; stale is kept for a file that was
    // found but has changed.
    EXPECT_FALSE(resolved.stale);
    EXPECT_TRUE(Defaults::shared().contains(keyOf(url)));  // entries are never removed
}

TEST(BookmarkManager, UnreadableFileResolvesOnlyOnTheSecondAttempt) {
    QTemporaryDir dir;
    const QUrl url = makeFile(dir.path() + QStringLiteral("/locked.mp4"));
    ASSERT_TRUE(BookmarkManager::shared().saveBookmark(url));
    // The folder can be entered by anyone, the file read by nobody but its owner
    // (root reads every file, so the check runs as an ordinary user).
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(url.toLocalFile(), QFileDevice::WriteOwner);
    EXPECT_TRUE(corvane::test::asUnprivilegedUser([&] {
        // The operands run left to right and stop at the first failure: the file must really be
        // unreadable, the plain load must give nothing, and only then must the load with an
        // explicit false give the URL.
        return !QFileInfo(url.toLocalFile()).isReadable() && !BookmarkManager::shared().loadBookmark(url).has_value() &&
               BookmarkManager::shared().loadBookmark(url, false) == url;
    }));
}

TEST(BookmarkManager, ReplacedFileIsStaleAndSavedAgainUnlessSkipped) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/v.mp4");
    const QUrl url = makeFile(path);
    ASSERT_TRUE(BookmarkManager::shared().saveBookmark(url));
    // Keeps the raw bytes so that the later checks can tell an untouched entry from a rewritten
    // one.
    const QByteArray saved = Defaults::shared().value(keyOf(url)).toByteArray();

    // A new file under the same name has a new inode (keep the old one alive so the number isn't reused).
    QFile::rename(path, dir.path() + QStringLiteral("/old.mp4"));
    makeFile(path, "new");
    // Passing true still returns the URL but leaves the old entry in place, so the bookmark is
    // still stale for the next step.
    EXPECT_EQ(BookmarkManager::shared().loadBookmark(url, true), url);
    EXPECT_EQ(Defaults::shared().value(keyOf(url)).toByteArray(), saved);

    // This call returns the URL because the entry is stale, and also rewrites the entry, which is
    // why the resolve below no longer reports it as stale.
    EXPECT_EQ(BookmarkManager::shared().staleBookmarkURL(url), url);
    EXPECT_NE(Defaults::shared().value(keyOf(url)).toByteArray(), saved);
    EXPECT_FALSE(BookmarkManager::shared().resolveBookmark(url).stale);
}

TEST(BookmarkManager, ContainerUrlsNeedNoBookmark) {
    // The file is never created or saved, so a result can't come from a stored bookmark.
    const QUrl inside = QUrl::fromLocalFile(tessel::TesselApp::dataRoot() + QStringLiteral("/never-saved.mp4"));
    EXPECT_EQ(BookmarkManager::shared().loadBookmark(inside), inside);
    EXPECT_EQ(BookmarkManager::shared().resolveBookmark(inside).url, inside);
    EXPECT_EQ(BookmarkManager::shared().loadBookmark(inside, true), inside);
    // The shortcut applies to the QUrl overload only; the text overload needs a stored entry even
    // for the same location.
    EXPECT_FALSE(BookmarkManager::shared().loadBookmark(inside.toString(QUrl::FullyEncoded)).has_value());
    EXPECT_FALSE(BookmarkManager::shared().saveBookmark(QUrl(QStringLiteral("https://example.invalid/a"))));
}
