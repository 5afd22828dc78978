// Access to picked files and the cache folder, and the lock primitives.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <vector>

#include "TesselKit/services/TesselApp.h"
#include "store/AppSettings.h"
#include "store/Lock.h"
#include "store/LogMan.h"
#include "store/MSandbox.h"
#include "StoreFixture.h"
#include "TesselKit/services/BookmarkManager.h"
#include "support/TestSupport.h"
#include <QCoreApplication>

namespace corvane::test {
namespace {

// Makes the parent folders first, because opening a file for writing creates the file but not its
// folders. The path comes back unchanged, so a call can stand inside QUrl::fromLocalFile.
QString touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

// MSandbox::shared() and the cache folder setting outlive a test, so each test works below its own
// temporary root_, whose paths no other test asks for.
class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache_ = root_.filePath(QStringLiteral("cache"));
        QDir().mkpath(cache_);
    }
    // Clears the setting before root_ is destroyed with the fixture; otherwise the next test would
    // start with a cache folder that no longer exists.
    void TearDown() override { AppSettings::cacheFolder().set(std::nullopt); }
    QTemporaryDir root_;
    QString cache_;
    RecordingAlerts alerts_;
};

TEST_F(SandboxTest, RulesForCacheContainerAndPickedFiles) {
    MSandbox& box = MSandbox::shared();
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_));
    const QUrl inCache = QUrl::fromLocalFile(cache_ + QStringLiteral("/20240101-abcdefghij/0001.jpg"));
    EXPECT_TRUE(box.startAccessing(inCache)) << "covered by the cache folder, even before it exists";
    // Access through the cache folder leaves no record of the single URL, unlike the picked file
    // further down.
    EXPECT_FALSE(box.securityScopedResources().contains(inCache));

    // A file in the app's own data folder is granted without a record too.
    const QUrl own = QUrl::fromLocalFile(touch(tessel::TesselApp::dataFolderURL(QStringLiteral("assetFiles/demo.mp4"))));
    EXPECT_TRUE(box.startAccessing(own));
    EXPECT_FALSE(box.securityScopedResources().contains(own));

    // This file lies beside the cache folder, not in it, so neither folder rule applies and the
    // URL itself must be recorded.
    const QUrl picked = QUrl::fromLocalFile(touch(root_.filePath(QStringLiteral("picked.mp4"))));
    EXPECT_TRUE(box.startAccessing(picked));
    EXPECT_TRUE(box.securityScopedResources().contains(picked));
    // With the file gone, only the record can grant the second request; a file that is absent at
    // its first request is refused, as shown below.
    QFile::remove(picked.toLocalFile());
    EXPECT_TRUE(box.startAccessing(picked)) << "a granted URL stays granted";

    const QUrl folderItself = QUrl::fromLocalFile(cache_);
    EXPECT_TRUE(box.startAccessing(folderItself)) << "the cache folder is not inside itself";
    EXPECT_TRUE(box.securityScopedResources().contains(folderItself));

    const QUrl missing = QUrl::fromLocalFile(root_.filePath(QStringLiteral("missing.mp4")));
    EXPECT_FALSE(box.startAccessing(missing));
    EXPECT_FALSE(box.securityScopedResources().contains(missing));
    // Same URL, but now the file exists: the earlier refusal must not have been remembered.
    touch(missing.toLocalFile());
    EXPECT_TRUE(box.startAccessing(missing)) << "a refused URL is tried again";
}

// Unlike the test above, where only the file was absent, here the cache folder itself is gone, so
// a URL below it is refused.
TEST_F(SandboxTest, AnUnusableCacheFolderIsAFailure) {
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_));
    // Saved while the folder still exists, so the later alert is about the lost folder and not
    // about an absent bookmark.
    ASSERT_TRUE(tessel::BookmarkManager::shared().saveBookmark(QUrl::fromLocalFile(cache_)));
    QDir(cache_).removeRecursively();  // e.g. an unplugged disk
    EXPECT_FALSE(MSandbox::shared().startAccessing(QUrl::fromLocalFile(cache_ + QStringLiteral("/x/1.jpg"))));
    MSandbox::shared().restoreCacheFolderAccess();
    ASSERT_TRUE(waitUntil([&] { return !alerts_.texts().isEmpty(); }));
}

TEST_F(SandboxTest, RestoringTheCacheFolder) {
    MSandbox::shared().restoreCacheFolderAccess();  // unset: only logged
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_));
    ASSERT_TRUE(tessel::BookmarkManager::shared().saveBookmark(QUrl::fromLocalFile(cache_)));
    MSandbox::shared().restoreCacheFolderAccess();
    // Delivers events already queued, so that an alert posted by the restore would be seen by the
    // check for none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts_.texts().isEmpty());
    // The log must be flushed before it is read, or the two lines checked below might not be in
    // the file yet.
    LogMan::shared().flush();
    QFile log(LogMan::shared().logFileURL());
    log.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(log.readAll());
    // This line stems from the first call, made while the setting was empty; the next one from the
    // call with the bookmarked folder.
    EXPECT_TRUE(text.contains(QStringLiteral("cache folder not init, need setup first")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cache folder ") + QUrl::fromLocalFile(cache_).toString()));

    // A usable folder without a bookmark record is no failure.
    const QString other = root_.filePath(QStringLiteral("never-bookmarked"));
    QDir().mkpath(other);
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(other));
    MSandbox::shared().restoreCacheFolderAccess();
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts_.texts().isEmpty()) << qPrintable(alerts_.texts().join(QLatin1Char('|')));

    // Without a record and without the folder, the user is told.
    QDir(other).removeRecursively();
    MSandbox::shared().restoreCacheFolderAccess();
    ASSERT_TRUE(waitUntil([&] { return !alerts_.texts().isEmpty(); })) << "no folder, no bookmark: the user is told";
}

// Eight threads ask for one new URL at once: each must be granted, whether it makes the record or
// finds it.
TEST_F(SandboxTest, ConcurrentRequestsRecordAURLOnce) {
    const QUrl image = QUrl::fromLocalFile(touch(root_.filePath(QStringLiteral("bg.png"))));
    std::atomic<int> granted{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&] { granted += MSandbox::shared().startAccessing(image) ? 1 : 0; });
    // The workers use locals by reference, so they must end before the results are read and the
    // test returns.
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(granted, 8);
    EXPECT_TRUE(MSandbox::shared().securityScopedResources().contains(image));
}

TEST(LockTest, ExclusionAndReleaseOnFailure) {
    Lock lock;
    EXPECT_THROW(lock.withLock([]() -> int { throw std::runtime_error("fails"); }), std::runtime_error);
    bool ran = false;
    // Asks from another thread, which can enter only if the lock was really released; the same
    // thread could also get into a recursive lock that is still held.
    std::thread([&] { lock.withLock([&] { ran = true; }); }).join();
    EXPECT_TRUE(ran) << "the failed callback released the lock";
    EXPECT_EQ(lock.withLock([] { return 42; }), 42);

    Atomic<bool> flag(false);
    EXPECT_FALSE(flag.get());
    // Counts the threads inside mutate. If a second one enters before the first leaves, ++inside
    // gives 2 and overlapped is set.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    // Deliberately not atomic: only the exclusion of mutate protects it, so lost increments would
    // leave it below 4 * 10000 = 40000.
    long counter = 0;
    Atomic<long> shared(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                shared.mutate([&](long& v) {
                    if (++inside > 1)
                        overlapped = true;
                    ++v;
                    ++counter;
                    --inside;
                });
                // Get and set are two separate steps, so toggles of different threads can
                // interleave; the final value is open and is not checked.
                flag.set(!flag.get());
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(shared.get(), 40000);
    EXPECT_EQ(counter, 40000);
}

}  // namespace
}  // namespace corvane::test
