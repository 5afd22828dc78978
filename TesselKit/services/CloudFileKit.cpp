/*
 * Walks folders for placeholder files and either lists them or asks for the download of each one's
 * target through a replaceable request function. A download run walks the folders twice:
 * iCloudPlaceholderFiles counts first, then a second walk issues the requests and calls back on
 * the calling thread. The request function is shared state behind gMutex.
 */
#include "TesselKit/services/CloudFileKit.h"

#include <QDirIterator>
#include <QFileInfo>
#include "TesselKit/foundation/KitConsole.h"
#include <mutex>

#include "TesselKit/foundation/CloudURL.h"

namespace tessel {

namespace {

std::mutex gMutex;
std::function<bool(const QUrl&)>& downloadRequest() {
    static std::function<bool(const QUrl&)> request = [](const QUrl& u) { return startDownloadICloudFile(u); };
    return request;
}

// Security-scoped access on this platform: the folder is there and readable.
bool startAccess(const QUrl& folder) {
    const QFileInfo info(folder.toLocalFile());
    return info.isDir() && info.isReadable();
}

void cantAccess() { printLine(QStringLiteral("can't access")); }

// Every level, hidden items included, in the enumerator's order.
template <class Fn>
void forEachPlaceholder(const QUrl& folder, Fn fn) {
    // FollowSymlinks is not set, so linked folders are not entered and a cycle of links can't keep
    // the walk going forever.
    QDirIterator it(folder.toLocalFile(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QUrl url = QUrl::fromLocalFile(it.next());
        if (isICloudPlaceholder(url))
            fn(url);
    }
}

}  // namespace

void CloudFileKit::setDownloadRequest(std::function<bool(const QUrl&)> request) {
    std::lock_guard lock(gMutex);
    downloadRequest() = std::move(request);
}

QList<QUrl> CloudFileKit::iCloudPlaceholderFiles(const QList<QUrl>& folders) {
    QList<QUrl> result;
    for (const QUrl& folder : folders) {
        if (!startAccess(folder)) {
            cantAccess();
            return {};
        }
        forEachPlaceholder(folder, [&](const QUrl& url) { result << url; });
    }
    return result;
}

void CloudFileKit::startDownloadICloudFiles(const QList<QUrl>& folders,
                                            const std::function<void(const QString&)>& onFile,
                                            const std::function<void(bool, float)>& onProgress) {
    const qsizetype total = iCloudPlaceholderFiles(folders).size();
    qsizetype handled = 0;
    std::function<bool(const QUrl&)> request;
    {
        std::lock_guard lock(gMutex);
        // Copied under the lock and called without it, so a slow download doesn't block
        // setDownloadRequest; a replacement takes effect from the next run.
        request = downloadRequest();
    }
    for (const QUrl& folder : folders) {
        if (!startAccess(folder)) {
            cantAccess();
            // Leaves in mid-run: earlier folders have had their requests and callbacks, later ones
            // get none.
            return;
        }
        forEachPlaceholder(folder, [&](const QUrl& placeholder) {
            const QUrl target = iCloudTargetURL(placeholder);
            onFile(QFileInfo(target.toLocalFile()).fileName());
            const bool arrived = request(target);
            // Refused requests count too: with 4 counted placeholders the figure goes 0.25, 0.5,
            // 0.75, 1 whatever was reported as arrived.
            ++handled;
            // More placeholders than counted would pass 1: the figure is the share done.
            const float fraction = total > 0 ? std::min(1.0f, float(handled) / float(total)) : 1.0f;
            onProgress(arrived, fraction);
        });
    }
}

}  // namespace tessel
