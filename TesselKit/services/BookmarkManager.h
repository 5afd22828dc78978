#pragma once
// The store of file bookmarks: for each URL the user picked, a record of its
// absolute path, device and inode, kept in the settings under the lower-case hex
// MD5 of the URL's text. Resolving checks that the item is still there and
// readable. The manager never starts access and never shows anything.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace tessel {

struct ResolvedBookmark {
    std::optional<QUrl> url;
    bool stale = false;  // the path now names another file (device or inode changed)
};

class BookmarkManager {
public:
    static BookmarkManager& shared();

    // The settings key of a URL's text; none when the text has no UTF-8 form.
    static std::optional<QString> key(const QString& urlText);
    // A URL inside the application's data root needs no bookmark.
    static bool isInSandboxContainer(const QUrl& url);

    [[nodiscard]] bool saveBookmark(const QUrl& url);
    std::optional<QUrl> loadBookmark(const QString& keyString);
    std::optional<QUrl> loadBookmark(const QUrl& url);
    ResolvedBookmark resolveBookmark(const QUrl& url);
    std::optional<QUrl> staleBookmarkURL(const QUrl& url);
    // Tries once more without the readability test; with skipResave a stale
    // bookmark is never written back.
    std::optional<QUrl> loadBookmark(const QUrl& url, bool skipResave);

private:
    BookmarkManager() = default;
    ResolvedBookmark resolveStored(const QString& keyString, bool resave, bool allowUnreadable);
};

}  // namespace tessel
