/*
 * Stores the identity of a local file in Defaults and later turns the URL's text back into a URL,
 * as long as the file still exists. saveBookmark runs identify, encode and a settings write; the
 * loading and resolving methods end in resolveStored, which decodes the record, tests the path and
 * identifies the file again to detect a replacement. The methods that take a URL to resolve return
 * early for one below the data root. Saving and resolving must derive the key from the same fully
 * encoded text, or the record isn't found.
 */
#include "TesselKit/services/BookmarkManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

#include "TesselKit/foundation/KitConsole.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/Hashing.h"
#include "TesselKit/services/TesselApp.h"

namespace tessel {

namespace {

struct Record {
    QString url;
    QString path;
    qint64 device = 0;
    qint64 inode = 0;
};

std::optional<Record> identify(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    struct stat st {};
    // stat() follows symbolic links, so device and inode are those of the target while the
    // recorded path stays that of the link.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Record{url.toString(QUrl::FullyEncoded), path, static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino)};
}

QByteArray encode(const Record& r) {
    // As strings, the 64-bit numbers keep every digit; JSON readers that hold numbers as doubles
    // are exact only up to 2^53.
    const QJsonObject o{{QStringLiteral("url"), r.url},
                        {QStringLiteral("path"), r.path},
                        {QStringLiteral("device"), QString::number(r.device)},
                        {QStringLiteral("inode"), QString::number(r.inode)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Record> decode(const QByteArray& data) {
    const QJsonObject o = QJsonDocument::fromJson(data).object();
    Record r{o.value(QStringLiteral("url")).toString(), o.value(QStringLiteral("path")).toString(),
             o.value(QStringLiteral("device")).toString().toLongLong(),
             o.value(QStringLiteral("inode")).toString().toLongLong()};
    // A missing setting or malformed JSON parses to an empty object, so both texts are empty and
    // it counts as no record.
    if (r.url.isEmpty() || r.path.isEmpty())
        return std::nullopt;
    return r;
}

}  // namespace

BookmarkManager& BookmarkManager::shared() {
    static BookmarkManager* instance = new BookmarkManager();
    return *instance;
}

std::optional<QString> BookmarkManager::key(const QString& urlText) {
    return Hashing::digest(urlText, HashType::md5, HashOutputType::hex);
}

bool BookmarkManager::isInSandboxContainer(const QUrl& url) {
    if (!url.isLocalFile())
        return false;
    const QString root = QDir::cleanPath(TesselApp::dataRoot());
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The added slash keeps siblings out: with root /data/app, /data/app/x is inside and
    // /data/app2 is not.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

bool BookmarkManager::saveBookmark(const QUrl& url) {
    const std::optional<Record> record = identify(url);
    if (!record)
        return false;
    const std::optional<QString> k = key(url.toString(QUrl::FullyEncoded));
    if (!k)
        return false;
    Defaults::shared().setValue(*k, encode(*record));
    return true;
}

ResolvedBookmark BookmarkManager::resolveStored(const QString& keyString, bool resave, bool allowUnreadable) {
    const std::optional<QString> k = key(keyString);
    if (!k)
        return {};
    const std::optional<Record> stored = decode(Defaults::shared().value(*k).toByteArray());
    if (!stored)
        return {};
    const QFileInfo info(stored->path);
    if (!info.exists() || (!info.isReadable() && !allowUnreadable))
        return {};
    const QUrl url(stored->url);
    const std::optional<Record> now = identify(url);
    if (!now)
        return {};
    // A program that saves by renaming a new file over the old one changes the inode, so the path
    // still resolves but the bookmark is reported as stale.
    const bool stale = now->device != stored->device || now->inode != stored->inode;
    // The stale record still led to the file; one that can't be renewed is
    // only noted, the next resolve tries again.
    if (stale && resave && !saveBookmark(url))
        printLine(QStringLiteral("can't renew the bookmark of ") + url.toString());
    return {url, stale};
}

std::optional<QUrl> BookmarkManager::loadBookmark(const QString& keyString) {
    return resolveStored(keyString, true, false).url;
}

std::optional<QUrl> BookmarkManager::loadBookmark(const QUrl& url) {
    if (isInSandboxContainer(url))
        return url;
    return loadBookmark(url.toString(QUrl::FullyEncoded));
}

ResolvedBookmark BookmarkManager::resolveBookmark(const QUrl& url) {
    if (isInSandboxContainer(url))
        return {url, false};
    return resolveStored(url.toString(QUrl::FullyEncoded), true, false);
}

std::optional<QUrl> BookmarkManager::staleBookmarkURL(const QUrl& url) {
    // This call also tries to renew a stale record, so once the renewal succeeds a second call
    // returns nothing until the file is replaced again.
    const ResolvedBookmark r = resolveBookmark(url);
    return r.stale ? r.url : std::nullopt;
}

std::optional<QUrl> BookmarkManager::loadBookmark(const QUrl& url, bool skipResave) {
    if (isInSandboxContainer(url))
        return url;
    const QString text = url.toString(QUrl::FullyEncoded);
    ResolvedBookmark r = resolveStored(text, !skipResave, false);
    // The second pass differs only in accepting an unreadable item; a missing record or a missing
    // file fails again.
    if (!r.url)
        r = resolveStored(text, !skipResave, true);
    return r.url;
}

}  // namespace tessel
