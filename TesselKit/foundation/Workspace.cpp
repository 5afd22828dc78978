/*
 * Sends show requests to the file manager over the session bus and falls back to QDesktopServices,
 * which openUrl uses directly. Callers reach the object through shared(), which returns the
 * installed override if there is one and a function-local static otherwise. A true result means
 * the request was accepted, not that a window is visible.
 */
#include "TesselKit/foundation/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <atomic>

namespace tessel {

namespace {

std::atomic<Workspace*> gOverride{nullptr};

// True when the file manager took the call.
bool callFileManager(const QString& method, const QList<QUrl>& urls) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    QStringList uris;
    for (const QUrl& u : urls)
        uris << u.toString(QUrl::FullyEncoded);
    call << uris << QString();
    // Blocks the caller for up to 2000 ms; a timeout or a missing service arrives as an error
    // message, which gives false and starts the fallback.
    return bus.call(call, QDBus::Block, 2000).type() != QDBusMessage::ErrorMessage;
}

}  // namespace

bool Workspace::showItems(const QList<QUrl>& items) {
    // An empty list succeeds without a bus call, which also keeps first() below valid.
    if (items.isEmpty() || callFileManager(QStringLiteral("ShowItems"), items))
        return true;
    // Only the first item's parent folder is opened: for /a/b.txt that is /a.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(items.first().toLocalFile()).absolutePath()));
}

bool Workspace::showFolder(const QString& folderPath) {
    const QUrl folder = QUrl::fromLocalFile(folderPath);
    return callFileManager(QStringLiteral("ShowFolders"), {folder}) || QDesktopServices::openUrl(folder);
}

bool Workspace::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

Workspace& Workspace::shared() {
    static Workspace desktop;
    Workspace* w = gOverride.load();
    return w ? *w : desktop;
}

void Workspace::setShared(Workspace* workspace) { gOverride.store(workspace); }

}  // namespace tessel
