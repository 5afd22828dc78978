#include "TesselKit/foundation/SecurityScopedURL.h"

#include <QFileInfo>

#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"

namespace tessel {

namespace {
// Access on this platform: the item is there and readable; stopping it has nothing to undo.
bool startAccess(const QUrl& url) {
    const QFileInfo info(url.toLocalFile());
    return info.exists() && info.isReadable();
}
}  // namespace

bool saveBookmark(const QUrl& url) { return BookmarkManager::shared().saveBookmark(url); }

std::optional<QUrl> securityScopedURL(const QUrl& url) {
    if (BookmarkManager::isInSandboxContainer(url))
        return url;
    const QString text = url.toString(QUrl::FullyEncoded);
    if (auto resolved = BookmarkManager::shared().loadBookmark(text))
        return resolved;
    // showAlert queues the alert on the main thread, also from the main thread.
    MacOSKit::showAlert(QString(), MText::sysCantAccessFile() + QLatin1Char(' ') + text);
    return std::nullopt;
}

void openInFinder(const QUrl& url) {
    const QString root = url.toLocalFile();
    if (BookmarkManager::isInSandboxContainer(url)) {
        Workspace::shared().showFolder(root);
        return;
    }
    const ResolvedBookmark resolved = BookmarkManager::shared().resolveBookmark(url);
    if (!resolved.url || !startAccess(*resolved.url))
        return;
    Workspace::shared().showFolder(root);
}

}  // namespace tessel
