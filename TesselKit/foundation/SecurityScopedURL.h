#pragma once
// Reaching files the user picked, through the kit's bookmark store. Items in
// the application's own data folder need no bookmark.

#include <QUrl>
#include <optional>

namespace tessel {

// Stores a bookmark of the URL the user just picked; false when none could be made.
[[nodiscard]] bool saveBookmark(const QUrl& url);
// The URL to open the file through: the URL itself inside the data folder,
// else the one its bookmark resolves to. With neither, an alert (queued on
// the main thread) names the file, and there is no URL. Any thread.
std::optional<QUrl> securityScopedURL(const QUrl& url);
// A file-manager window rooted at the folder's plain path, nothing selected;
// outside the data folder only when its bookmark resolves and can be accessed.
// Main thread.
void openInFinder(const QUrl& url);

}  // namespace tessel
