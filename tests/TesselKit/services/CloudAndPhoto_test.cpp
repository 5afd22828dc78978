/*
 * Covers two ways of bringing files in: asking for cloud placeholders to be downloaded, and
 * copying picked items into a fresh folder. The cloud tests replace the download request with a
 * lambda and watch the name and progress callbacks. The photo tests feed PhotoTask with providers,
 * some real and some fake, and a Recorder delegate that notes what was reported. Start has to come
 * before any wait, and delegate reports are looked for only after waiting or running the event
 * loop.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

#include "TesselKit/services/CloudFileKit.h"
#include "TesselKit/services/PhotoTask.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {
void touch(const QString& path) {
    // QFile::open doesn't create missing parent folders, so nested paths such as "deep/er" need
    // this first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}
}  // namespace

TEST(CloudFileKit, FindsPlaceholdersAndReportsEachFileInTurn) {
    QTemporaryDir a, b;
    touch(a.filePath("deep/er/.report.pdf.icloud"));
    touch(a.filePath("plain.txt"));
    // The expected display name is ".txt": "a.icloud.txt" without its first character and without
    // ".icloud". By the same rule ".song.m4a.icloud" becomes "song.m4a".
    touch(a.filePath("a.icloud.txt"));  // ".icloud" inside a name counts too
    touch(b.filePath(".song.m4a.icloud"));
    const QList<QUrl> folders{QUrl::fromLocalFile(a.path()), QUrl::fromLocalFile(b.path())};
    EXPECT_EQ(CloudFileKit::iCloudPlaceholderFiles(folders).size(), 3);

    QStringList files;
    QVector<std::pair<bool, float>> progress;
    QList<QUrl> requested;
    // The request hook is global and captures locals by reference, so it has to be cleared before
    // this test returns. It refuses one file to show that a refusal doesn't stop the run.
    CloudFileKit::setDownloadRequest([&](const QUrl& u) {
        requested << u;
        return u.fileName() != QLatin1String(".txt");
    });
    CloudFileKit::startDownloadICloudFiles(
        folders, [&](const QString& f) { files << f; },
        [&](bool ok, float fr) {
            progress.push_back({ok, fr});
        });
    // Checked right after the call with no waiting, so the callbacks must have run before
    // startDownloadICloudFiles returned. It also guards the last() call below.
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files.contains(QStringLiteral("report.pdf")));
    EXPECT_TRUE(files.contains(QStringLiteral(".txt")));
    // Folders are handled in the order given, so the only file of the second folder comes last.
    // The order inside the first folder is left open, hence the contains checks.
    EXPECT_EQ(files.last(), QStringLiteral("song.m4a"));
    ASSERT_EQ(progress.size(), 3);
    // The fraction is files handled over files found: 1/3, 2/3, 3/3. The refused file moves it on
    // like the others.
    EXPECT_FLOAT_EQ(progress[0].second, 1.0f / 3);
    EXPECT_FLOAT_EQ(progress[1].second, 2.0f / 3);
    EXPECT_FLOAT_EQ(progress[2].second, 1.0f);
    // The request names the real file beside the placeholder, not the placeholder itself.
    EXPECT_TRUE(requested.contains(QUrl::fromLocalFile(a.filePath("deep/er/report.pdf"))));
    // The platform's own request (no cloud drive here) refuses every file.
    CloudFileKit::setDownloadRequest({});
}

TEST(CloudFileKit, RefusedFolderGivesNothing) {
    QTemporaryDir a;
    touch(a.filePath(".x.icloud"));
    const QList<QUrl> folders{QUrl::fromLocalFile(a.path()), QUrl::fromLocalFile(a.filePath("gone"))};
    // One folder that can't be read empties the whole result, even though the first folder holds a
    // placeholder.
    EXPECT_TRUE(CloudFileKit::iCloudPlaceholderFiles(folders).isEmpty());
    int calls = 0;
    CloudFileKit::setDownloadRequest([](const QUrl&) { return false; });
    CloudFileKit::startDownloadICloudFiles(
        {QUrl::fromLocalFile(a.filePath("gone"))}, [&](const QString&) { ++calls; }, [&](bool, float) { ++calls; });
    // With nothing found neither callback runs, so a caller can't count on a final progress of 1.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(CloudFileKit::iCloudPlaceholderFiles({}).isEmpty());
}

namespace {
struct Recorder : PhotoTaskDelegate {
    QVector<float> fractions;
    // Stays empty until the finish report arrives, which keeps "never reported" apart from
    // "reported with no files".
    std::optional<std::pair<QList<QUrl>, QUrl>> finished;
    void photoTaskProgress(float f) override { fractions << f; }
    void photoTaskFinished(const QList<QUrl>& r, const QUrl& folder) override { finished = {r, folder}; }
};
// An item that offers no type to load. Its load would never call back, so a task that waited for
// it would never finish.
struct NoTypes : PickedItemProvider {
    QStringList registeredTypeIdentifiers() const override { return {}; }
    void loadFileRepresentation(const QString&, std::function<void(double)>,
                                std::function<void(const QString&, const QString&)>) override {}
};
// Keeps the load's callbacks, to settle it whenever the test says.
struct Deferred : PickedItemProvider {
    std::function<void(double)> progress;
    std::function<void(const QString&, const QString&)> done;
    QStringList registeredTypeIdentifiers() const override { return {QStringLiteral("public.jpeg")}; }
    void loadFileRepresentation(const QString&, std::function<void(double)> p,
                                std::function<void(const QString&, const QString&)> d) override {
        progress = std::move(p);
        done = std::move(d);
    }
};
}  // namespace

// The provider is shared and outlives the task, so its stored callbacks can still be called after
// the task is destroyed. They must then neither copy the file nor reach the delegate.
TEST(PhotoTask, ALoadThatEndsAfterTheTaskIsGoneDoesNothing) {
    QTemporaryDir src;
    touch(src.filePath("late.jpg"));
    auto recorder = std::make_shared<Recorder>();
    auto item = std::make_shared<Deferred>();
    auto task = std::make_unique<PhotoTask>(QList<std::shared_ptr<PickedItemProvider>>{item});
    task->setDelegate(recorder);
    task->start();
    task->wait();
    // Read while the task still exists, since the folder is checked after reset().
    const QString folder = task->docTmpDir().toLocalFile();
    // Shows that wait() returns while a load is still pending; without stored callbacks the rest
    // would prove nothing.
    ASSERT_TRUE(item->done);
    task.reset();
    // Settles the load from another thread, as a provider may, and joins before checking.
    std::thread([&] {
        item->progress(0.5);
        item->done(src.filePath("late.jpg"), QString());
    }).join();
    // Delivers anything queued to this thread, so a late report would show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(recorder->fractions.isEmpty());
    EXPECT_FALSE(recorder->finished.has_value());
}

TEST(PhotoTask, CopiesPickedFilesIntoANewDocumentsFolder) {
    QTemporaryDir src;
    touch(src.filePath("one.jpg"));
    touch(src.filePath("two.png"));
    touch(src.filePath("sub/one.jpg"));  // same name: kept beside the first under a numbered name
    auto recorder = std::make_shared<Recorder>();
    PhotoTask task({filePickerItem(src.filePath("one.jpg")), filePickerItem(src.filePath("two.png")),
                    filePickerItem(src.filePath("sub/one.jpg")), std::make_shared<NoTypes>()});
    task.setDelegate(recorder);
    task.start();
    ASSERT_TRUE(corvane::test::waitUntil([&] { return recorder->finished.has_value(); }));
    const auto& [results, folder] = *recorder->finished;
    EXPECT_EQ(results.size(), 3);
    // The number counts picked items, not copied files: four were picked, including the one
    // without types, yet only three results come back.
    EXPECT_TRUE(folder.toLocalFile().endsWith(QLatin1String("-FS4")));
    EXPECT_TRUE(folder.toLocalFile().contains(QLatin1String("/TMP/")));
    EXPECT_EQ(QDir(folder.toLocalFile()).entryList(QDir::Files).size(), 3);
    // Three distinct URLs show that the second one.jpg didn't take over the first one's path.
    EXPECT_EQ(QSet<QUrl>(results.begin(), results.end()).size(), 3);
    for (const QUrl& url : results)
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << url.toString().toStdString();
    EXPECT_FALSE(recorder->fractions.isEmpty());
}

TEST(PhotoTask, NothingPickedMakesAFolderAndNeverReports) {
    auto recorder = std::make_shared<Recorder>();
    PhotoTask task({});
    task.setDelegate(recorder);
    task.start();
    task.wait();
    // Runs queued events before checking that nothing was reported; otherwise a pending report
    // would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(task.docTmpDir().toLocalFile().endsWith(QLatin1String("-FS0")));
    EXPECT_FALSE(recorder->finished.has_value());
}
