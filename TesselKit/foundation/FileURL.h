#pragma once
// Questions to the file system about one item, file names and display paths,
// file-manager operations, media duration and image size. Paths are local
// file-system paths (a QUrl's toLocalFile()); the operations about URL texts
// take QUrl. Only writeText throws; every other failure gives the stated
// fallback, and the listing failures print one line on standard output.

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

namespace tessel {

// --- file queries ---

// Anything at the path; a symbolic link counts by its target (dangling: false).
bool fileExists(const QString& path);
// A folder at the path, a link followed.
bool isDirectory(const QString& path);
// The item itself is a folder (a link is not followed).
bool isDirectoryByResourceValue(const QString& path);

struct FileAttributes {
    std::int64_t size = 0;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    std::optional<QDateTime> creationDate;  // when the file system records it
    QDateTime modificationDate;
};
// The item's own attributes (a link is not followed); prints
// "FileAttribute error: <reason>" and gives none on failure.
std::optional<FileAttributes> fileAttributes(const QString& path);
std::int64_t fileSize(const QString& path);  // 0 on failure
QString fileSizeDescription(const QString& path);
std::optional<QDateTime> creationDate(const QString& path);
// The file as text: UTF-8, UTF-16 or UTF-32 by their byte-order marks, else
// UTF-8 when valid, else Latin-1. None when it cannot be read.
[[nodiscard]] std::optional<QString> textContents(const QString& path);
// Replaces the file with the text's UTF-8 bytes; throws TextError naming the file.
void writeText(const QString& path, const QString& text);
[[nodiscard]] bool createEmptyFile(const QString& path);
// Names directly inside the folder, hidden ones included; 0 on failure (printed).
int directoryItemCount(const QString& folder);
// Items directly inside whose extension equals `ext` exactly; 0 on failure (printed).
int fileCount(const QString& folder, const QString& ext);
// The same count; throws TextError (after printing it) when the folder cannot be listed.
int contentsCount(const QString& folder, const QString& ext);
// A folder holding nothing, or only ".DS_Store".
bool isEmptyDirectory(const QString& path);

// --- names and paths ---

// Paths as texts.
QString fileNameWithoutExtension(const QString& path);  // /a/b/clip.tar.gz: clip.tar
QString fileExtension(const QString& path);             // without the dot; empty when none
QString deletingPathExtension(const QString& path);     // /a/b/clip.mp4: /a/b/clip
// Every occurrence of the home folder in the text as "~" (a macOS home as /Users/<user>).
QString abbreviatingUserHome(const QString& text);
// The same names of a URL.
QString fileNameWithExtension(const QUrl& url);
QString fileNameWithoutExtension(const QUrl& url);
QString percentDecodedFileName(const QUrl& url);
// "~/..." for a path in a user's home folder ("/home/<user>/..." or
// "/Users/<user>/..."), else the path unchanged.
QString abbreviatedPath(const QString& path);
// The URL's text; a file URL without its "file://".
QString schemelessString(const QUrl& url);
// "_" and the suffix before the extension: a.mp4 gives a_cut.mp4 (a gives "a_cut.").
QUrl appendingFileNameSuffix(const QUrl& url, const QString& suffix);
bool isAVIF(const QString& path);
bool isInApplicationsFolder(const QString& path);
bool isInSameFolder(const QUrl& url, const QUrl& other);
bool isDirectChild(const QUrl& url, const QUrl& folder);
bool isDirectParent(const QUrl& url, const QUrl& child);
// Absolute, cleaned, with symbolic links resolved as far as the path exists.
QString resolvedFileURL(const QString& path);
// Strictly inside `folder` (never the folder itself), after resolving links.
bool isInside(const QString& path, const QString& folder);
std::optional<QUrl> schemeAndHostURL(const QUrl& url);
// Inside the application's own data folder, which needs no bookmark.
bool isInSandboxContainer(const QString& path);

// --- file manager and default applications (main thread, no feedback) ---

// Selects the item in a file-manager window (a URL without scheme is taken as a path).
void revealInFinder(const QUrl& url);
void revealInFinder(const QString& path);
// Opens the folder, then selects `items` in the file manager.
void openAndReveal(const QString& folder, const QList<QUrl>& items);
void openWithDefaultApplication(const QString& path);

// --- media and images ---

// Pixel size from the file's header; (0, 0) when it is no image.
QSize imagePixelSize(const QString& path);
// The pixel size an image loader recorded for this URL text; 0 when none.
double cachedImageWidth(const QUrl& url);
double cachedImageHeight(const QUrl& url);
void setCachedImageSize(const QUrl& url, double width, double height);

// --- settings ---

// Raises the integer stored under `key` in the settings by one.
void incrementStoredInteger(const QString& key);

}  // namespace tessel
