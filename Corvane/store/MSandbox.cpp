#include "store/MSandbox.h"

#include <QDir>
#include <QFileInfo>

#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/MacOSKit.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/StoreTexts.h"

namespace corvane {

namespace {

QString localPath(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::PreferLocalFile);
}

// The path with links resolved as far as it exists.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool strictlyInside(const QString& folder, const QString& path) {
    const QString root = resolvedPath(folder);
    return path.startsWith(root + QLatin1Char('/')) && path.size() > root.size() + 1;
}

// What starting access means without a sandbox: the item is there and readable.
bool readable(const QUrl& url) {
    const QFileInfo info(localPath(url));
    return info.exists() && info.isReadable();
}

bool usableFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isWritable() && info.isExecutable();
}

}  // namespace

MSandbox& MSandbox::shared() {
    static MSandbox* sandbox = new MSandbox();
    return *sandbox;
}

bool MSandbox::startAccessing(const QUrl& url) {
    std::lock_guard lock(mutex_);
    const QString path = resolvedPath(localPath(url));
    const QString cache = AppSettings::cacheFolderPath();
    // The cache folder's own access covers what lies in it, as long as the folder can be used.
    if (!cache.isEmpty() && strictlyInside(cache, path))
        return usableFolder(resolvedPath(cache));
    if (tessel::BookmarkManager::isInSandboxContainer(url))
        return true;
    if (securityScopedResources_.contains(url))
        return true;
    if (!readable(url)) {
        const auto resolved = tessel::BookmarkManager::shared().loadBookmark(url);
        if (!resolved || !readable(*resolved))
            return false;
    }
    securityScopedResources_.insert(url);
    return true;
}

void MSandbox::restoreCacheFolderAccess() {
    const auto url = AppSettings::cacheFolder().get();
    if (!url || url->isEmpty()) {
        LogMan::shared().info(QStringLiteral("cache folder not init, need setup first"));
        return;
    }
    // A folder that can be used needs no bookmark: the record only helps to
    // find a folder that moved or whose path no longer answers.
    if (!usableFolder(localPath(*url))) {
        const auto resolved = tessel::BookmarkManager::shared().resolveBookmark(*url).url;
        if (!resolved || !usableFolder(localPath(*resolved))) {
            tessel::MacOSKit::showAlert(QString(), storeText("textCacheFolderCantAccess"));
            return;
        }
    }
    LogMan::shared().info(QStringLiteral("Cache folder ") + url->toString());
}

QSet<QUrl> MSandbox::securityScopedResources() const {
    std::lock_guard lock(mutex_);
    return securityScopedResources_;
}

}  // namespace corvane
