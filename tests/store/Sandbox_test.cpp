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
#include "store/StoreServices.h"

namespace corvane::test {
namespace {

QString touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = StoreServices::shared();
        StoreServices::shared().showAlert = [this](const QString&, const QString& m) { alerts_ << m; };
        StoreServices::shared().resolveBookmark = [this](const QString& p) -> std::optional<QString> {
            ++bookmarkLookups_;
            return bookmarks_.contains(p) ? std::optional(bookmarks_.value(p)) : std::nullopt;
        };
        cache_ = root_.filePath(QStringLiteral("cache"));
        QDir().mkpath(cache_);
        bookmarks_[cache_] = cache_;
    }
    void TearDown() override {
        StoreServices::shared() = saved_;
        AppSettings::cacheFolder().set(std::nullopt);
    }
    QTemporaryDir root_;
    QString cache_;
    QStringList alerts_;
    QMap<QString, QString> bookmarks_;
    int bookmarkLookups_ = 0;
    StoreServices saved_;
};

TEST_F(SandboxTest, RulesForCacheContainerAndPickedFiles) {
    MSandbox& box = MSandbox::shared();
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_));
    const QUrl inCache = QUrl::fromLocalFile(cache_ + QStringLiteral("/20240101-abcdefghij/0001.jpg"));
    EXPECT_TRUE(box.startAccessing(inCache)) << "covered by the cache folder, even before it exists";
    EXPECT_FALSE(box.securityScopedResources().contains(inCache));

    const QUrl own = QUrl::fromLocalFile(touch(tessel::TesselApp::dataFolderURL(QStringLiteral("assetFiles/demo.mp4"))));
    EXPECT_TRUE(box.startAccessing(own));
    EXPECT_FALSE(box.securityScopedResources().contains(own));

    const QUrl picked = QUrl::fromLocalFile(touch(root_.filePath(QStringLiteral("picked.mp4"))));
    EXPECT_TRUE(box.startAccessing(picked));
    EXPECT_TRUE(box.securityScopedResources().contains(picked));
    QFile::remove(picked.toLocalFile());
    EXPECT_TRUE(box.startAccessing(picked)) << "a granted URL stays granted";

    const QUrl folderItself = QUrl::fromLocalFile(cache_);
    EXPECT_TRUE(box.startAccessing(folderItself)) << "the cache folder is not inside itself";
    EXPECT_TRUE(box.securityScopedResources().contains(folderItself));

    const QUrl missing = QUrl::fromLocalFile(root_.filePath(QStringLiteral("missing.mp4")));
    const int lookups = bookmarkLookups_;
    EXPECT_FALSE(box.startAccessing(missing));
    EXPECT_EQ(bookmarkLookups_, lookups + 1) << "the stored bookmark is tried";
    EXPECT_FALSE(box.securityScopedResources().contains(missing));
    bookmarks_[missing.toLocalFile()] = touch(root_.filePath(QStringLiteral("moved.mp4")));
    EXPECT_TRUE(box.startAccessing(missing)) << "found through its bookmark";
}

TEST_F(SandboxTest, AnUnusableCacheFolderIsAFailure) {
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_));
    QDir(cache_).removeRecursively();  // e.g. an unplugged disk
    EXPECT_FALSE(MSandbox::shared().startAccessing(QUrl::fromLocalFile(cache_ + QStringLiteral("/x/1.jpg"))));
    MSandbox::shared().restoreCacheFolderAccess();
    ASSERT_EQ(alerts_.size(), 1);
}

TEST_F(SandboxTest, RestoringTheCacheFolder) {
    MSandbox::shared().restoreCacheFolderAccess();  // unset: only logged
    EXPECT_TRUE(alerts_.isEmpty());
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_));
    MSandbox::shared().restoreCacheFolderAccess();
    EXPECT_TRUE(alerts_.isEmpty());
    bookmarks_.clear();
    MSandbox::shared().restoreCacheFolderAccess();
    EXPECT_EQ(alerts_.size(), 1) << "no bookmark: the user is told";
    LogMan::shared().flush();
    QFile log(LogMan::shared().logFileURL());
    log.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("cache folder not init, need setup first")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cache folder ") + QUrl::fromLocalFile(cache_).toString()));
}

TEST_F(SandboxTest, ConcurrentRequestsRecordAURLOnce) {
    const QUrl image = QUrl::fromLocalFile(touch(root_.filePath(QStringLiteral("bg.png"))));
    std::atomic<int> granted{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&] { granted += MSandbox::shared().startAccessing(image) ? 1 : 0; });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(granted, 8);
    EXPECT_TRUE(MSandbox::shared().securityScopedResources().contains(image));
}

TEST(LockTest, ExclusionAndReleaseOnFailure) {
    Lock lock;
    EXPECT_THROW(lock.withLock([]() -> int { throw std::runtime_error("fails"); }), std::runtime_error);
    bool ran = false;
    std::thread([&] { lock.withLock([&] { ran = true; }); }).join();
    EXPECT_TRUE(ran) << "the failed callback released the lock";
    EXPECT_EQ(lock.withLock([] { return 42; }), 42);

    Atomic<bool> flag(false);
    EXPECT_FALSE(flag.get());
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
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
