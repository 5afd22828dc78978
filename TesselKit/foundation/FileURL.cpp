/*
 * Answers questions about files and rewrites their names. Functions on paths ask the disk through
 * lstat, QFileInfo, QFile or listFolder, while the name and same-folder functions work on text
 * alone. Containment has two forms: isDirectChild and isDirectParent compare encoded URL texts,
 * and isInside compares path components after links are resolved. A failure usually comes back as
 * zero, false or none, but writeText and contentsCount throw TextError. Image sizes live in a
 * process-wide table under its own mutex, filled by setCachedImageSize and read by the two cached
 * getters.
 */
#include "TesselKit/foundation/FileURL.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QStringConverter>
#include <QStringDecoder>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/foundation/KitConsole.h"

namespace tessel {

namespace {

// The text after the last dot of a name; none for a name that only starts with a dot.
QString pathExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// The last component of a path, trailing slashes aside.
QString lastComponent(const QString& path) {
    QString p = path;
    // Stops at one character so that "/" survives; its last component is then empty.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// The names directly inside a folder; none (and the error printed) when it cannot be listed.
std::optional<QStringList> listFolder(const QString& folder) {
    namespace fs = std::filesystem;
    // With an error code the iterator does not throw: a failure to open or to advance ends the
    // loop, and the names read so far are discarded. "." and ".." are never listed, but hidden
    // names are.
    std::error_code ec;
    fs::directory_iterator it(folder.toStdString(), ec);
    QStringList names;
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
        names << QString::fromStdString(it->path().filename().string());
    if (ec) {
        printLine(QStringLiteral("Couldn't list the folder %1: %2").arg(folder, QString::fromStdString(ec.message())));
        return std::nullopt;
    }
    return names;
}

// The extension is compared with its case and without a dot: "jpg" does not count "A.JPG", and an
// empty `ext` counts the names that have none.
int countWithExtension(const QStringList& names, const QString& ext) {
    int n = 0;
    for (const QString& name : names)
        if (pathExtension(name) == ext)
            ++n;
    return n;
}

// The URL without its last path component, ending in "/" (a folder URL).
QString deletingLastPathComponent(const QUrl& url) {
    QUrl u = url;
    QString path = u.path(QUrl::FullyEncoded);
    // The closing slash goes first, so the folder "/a/b/" yields "/a/" and not itself.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    path = slash < 0 ? QString() : path.left(slash + 1);
    // The path is still percent-encoded here; decoded mode would encode its "%" signs a second
    // time.
    u.setPath(path, QUrl::TolerantMode);
    u.setQuery(QString());
    u.setFragment(QString());
    return u.toString(QUrl::FullyEncoded);
}

QStringList components(const QString& resolvedPath) {
    QStringList parts = resolvedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root becomes the first component, so "/" is an ancestor of every other path and real
    // names start at index 1.
    parts.prepend(QStringLiteral("/"));
    return parts;
}

struct CachedSizes {
    std::mutex mutex;
    QHash<QString, std::pair<double, double>> sizes;
};
CachedSizes& cachedSizes() {
    static CachedSizes c;
    return c;
}

std::optional<std::pair<double, double>> cachedSize(const QUrl& url) {
    auto& c = cachedSizes();
    std::lock_guard lock(c.mutex);
    const auto it = c.sizes.constFind(url.toString(QUrl::FullyEncoded));
    if (it == c.sizes.constEnd())
        return std::nullopt;
    // The pair is copied while the lock is held, since an insert from another thread may move the
    // table's entries.
    return *it;
}

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

// Links are followed, so a link whose target is gone does not exist here.
bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool isDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool isDirectoryByResourceValue(const QString& path) {
    struct stat st {};
    // lstat looks at the entry itself: a link to a folder is no directory here, though isDirectory
    // says it is.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileAttributes> fileAttributes(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        printLine(
            QStringLiteral("FileAttribute error: %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    FileAttributes a;
    // For a link this is the size of the link, not of its target.
    a.size = st.st_size;
    a.isDirectory = S_ISDIR(st.st_mode);
    a.isSymbolicLink = S_ISLNK(st.st_mode);
    // Nanoseconds are cut to milliseconds, the finest step a QDateTime holds.
    a.modificationDate = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
    // QFileInfo would follow the link and report the target's birth time, so a link gets no
    // creation date. A file system that records none leaves the field empty too.
    if (!a.isSymbolicLink) {
        const QDateTime birth = QFileInfo(path).birthTime();
        if (birth.isValid())
            a.creationDate = birth;
    }
    return a;
}

std::int64_t fileSize(const QString& path) {
    const auto a = fileAttributes(path);
    return a ? a->size : 0;
}

QString fileSizeDescription(const QString& path) { return byteCountText(fileSize(path)); }

std::optional<QDateTime> creationDate(const QString& path) {
    const auto a = fileAttributes(path);
    return a ? a->creationDate : std::nullopt;
}

std::optional<QString> textContents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    // The encodings are tried from strictest to loosest: a byte order mark, then UTF-8, then
    // Latin-1, which accepts any bytes. None is therefore returned only when opening or reading
    // fails.
    if (const auto bom = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*bom, QStringConverter::Flag::Stateless);
        const QString text = decoder(data);
        if (!decoder.hasError())
            return text;
    }
    // Stateless makes a character cut off at the end of the data an error, where a stateful
    // decoder would wait for more bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(data);
}

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    const QByteArray bytes = text.toUtf8();
    // flush() belongs to the check because a full disk may show only when the buffer is written
    // out. Opening truncates, so the old text is lost even if the write then fails.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw TextError(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

bool createEmptyFile(const QString& path) {
    QFile f(path);
    // An existing file is emptied as well.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

int directoryItemCount(const QString& folder) {
    const auto names = listFolder(folder);
    return names ? int(names->size()) : 0;
}

int fileCount(const QString& folder, const QString& ext) {
    const auto names = listFolder(folder);
    return names ? countWithExtension(*names, ext) : 0;
}

int contentsCount(const QString& folder, const QString& ext) {
    const auto names = listFolder(folder);
    // fileCount answers 0 to the same failure; here the caller can tell an unreadable folder from
    // one without matches.
    if (!names)
        throw TextError(QStringLiteral("Couldn't list the folder %1").arg(folder));
    return countWithExtension(*names, ext);
}

bool isEmptyDirectory(const QString& path) {
    if (!isDirectory(path))
        return false;
    const auto names = listFolder(path);
    // A folder that cannot be listed is not reported as empty.
    if (!names)
        return false;
    // The Finder leaves .DS_Store behind by itself, so a folder holding nothing else still counts
    // as empty.
    for (const QString& n : *names)
        if (n != QLatin1String(".DS_Store"))
            return false;
    return true;
}

QString fileNameWithExtension(const QUrl& url) { return url.fileName(QUrl::FullyDecoded); }

QString fileNameWithoutExtension(const QString& path) {
    const QString name = lastComponent(path);
    const QString ext = pathExtension(name);
    // The extra 1 is the dot. "b.tar.gz" gives "b.tar", and a name ending in a dot has an empty
    // extension and stays whole.
    return ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
}

QString fileExtension(const QString& path) { return pathExtension(lastComponent(path)); }

QString deletingPathExtension(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QString ext = pathExtension(lastComponent(p));
    return ext.isEmpty() ? p : p.left(p.size() - ext.size() - 1);
}

QString abbreviatingUserHome(const QString& text) {
    QString home = QDir::homePath();
    const QStringList pieces = home.split(QLatin1Char('/'));
    // A home that lies deeper is cut to the user's folder: "/Users/me/x/Data" becomes "/Users/me".
    if (pieces.size() > 2 && pieces[0].isEmpty() && (pieces[1] == QLatin1String("Users")))
        home = QStringLiteral("/Users/") + pieces[2];
    // Replacing "/" would turn every slash into "~", and an empty search text would match between
    // all characters.
    if (home.isEmpty() || home == QLatin1String("/"))
        return text;
    QString t = text;
    // The text may be a whole message, so the home is replaced wherever it stands and not only at
    // the start.
    return t.replace(home, QStringLiteral("~"));
}

QString fileNameWithoutExtension(const QUrl& url) { return deletingPathExtension(fileNameWithExtension(url)); }

QString percentDecodedFileName(const QUrl& url) {
    // The fully encoded name is plain ASCII, so toLatin1 loses nothing and the decoding yields the
    // raw bytes.
    const QByteArray raw = QByteArray::fromPercentEncoding(url.fileName(QUrl::FullyEncoded).toLatin1());
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString name = utf8(raw);
    // Bytes that are not UTF-8 give an empty name, not one with replacement characters.
    return utf8.hasError() ? QString() : name;
}

QString abbreviatedPath(const QString& path) {
    if (!path.startsWith(QLatin1String("/Users/")) && !path.startsWith(QLatin1String("/home/")))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/home/me/a/b" has four parts and becomes "~/a/b". A user's folder by itself has two and is
    // returned unchanged.
    if (parts.size() < 3)
        return path;
    return QStringLiteral("~/") + parts.mid(2).join(QLatin1Char('/'));
}

QString schemelessString(const QUrl& url) {
    QString text = url.toString(QUrl::FullyEncoded);
    if (url.scheme() == QLatin1String("file"))
        text.remove(QStringLiteral("file://"));
    return text;
}

QUrl appendingFileNameSuffix(const QUrl& url, const QString& suffix) {
    const QString path = url.path(QUrl::FullyDecoded);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString ext = pathExtension(name);
    QUrl out = url;
    // "/a/b.txt" with the suffix "2" becomes "/a/b_2.txt".
    out.setPath(path.left(slash + 1) + deletingPathExtension(name) + QLatin1Char('_') + suffix + QLatin1Char('.') + ext,
                QUrl::DecodedMode);
    return out;
}

bool isAVIF(const QString& path) {
    return pathExtension(QFileInfo(path).fileName()).toLower() == QLatin1String("avif");
}

bool isInApplicationsFolder(const QString& path) {
    const QStringList parts = components(path);
    // The folder itself has two components and does not count. The slash is tested separately
    // because components() puts a root before relative paths too.
    return parts.size() >= 3 && parts[1] == QLatin1String("Applications") && path.startsWith(QLatin1Char('/'));
}

bool isInSameFolder(const QUrl& url, const QUrl& other) {
    return deletingLastPathComponent(url) == deletingLastPathComponent(other);
}

bool isDirectChild(const QUrl& url, const QUrl& folder) {
    // The left side ends in "/", so `folder` must be written with its closing slash to match.
    return deletingLastPathComponent(url) == folder.toString(QUrl::FullyEncoded);
}

bool isDirectParent(const QUrl& url, const QUrl& child) {
    return deletingLastPathComponent(child) == url.toString(QUrl::FullyEncoded);
}

QString resolvedFileURL(const QString& path) {
    // The links of the deepest part that exists are resolved and the rest is
    // kept as written, so a file about to be created below a linked folder
    // compares like its folder.
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = cleaned;
    QString tail;
    while (true) {
        // canonicalFilePath is empty for a path that does not exist, which moves the search one
        // level up. If "/link" leads to "/real", then "/link/new/x.txt" sheds "x.txt" and "new"
        // into the tail and comes back as "/real/new/x.txt".
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        // The topmost name does not exist either, so there is no link to resolve.
        if (slash <= 0)
            return cleaned;
        tail = tail.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + QLatin1Char('/') + tail;
        head = head.left(slash);
    }
}

bool isInside(const QString& path, const QString& folder) {
    const QStringList p = components(resolvedFileURL(path));
    const QStringList f = components(resolvedFileURL(folder));
    // A folder is not inside itself, so an equal number of components already fails.
    if (f.size() >= p.size())
        return false;
    // Whole components are compared; a test on the text's beginning would place "/a/bc" inside
    // "/a/b".
    for (qsizetype i = 0; i < f.size(); ++i)
        if (f[i] != p[i])
            return false;
    return true;
}

std::optional<QUrl> schemeAndHostURL(const QUrl& url) {
    if (url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    // Port, user, path and query are left behind.
    const QUrl out(url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!out.isValid())
        return std::nullopt;
    return out;
}

bool isInSandboxContainer(const QString& path) {
    return BookmarkManager::isInSandboxContainer(QUrl::fromLocalFile(path));
}

void revealInFinder(const QUrl& url) {
    // A URL without a scheme is taken as a bare path.
    const QUrl target = url.scheme().isEmpty() ? QUrl::fromLocalFile(url.path()) : url;
    Workspace::shared().showItems({target});
}

void revealInFinder(const QString& path) { Workspace::shared().showItems({QUrl::fromLocalFile(path)}); }

void openAndReveal(const QString& folder, const QList<QUrl>& items) {
    Workspace::shared().openUrl(QUrl::fromLocalFile(folder));
    Workspace::shared().showItems(items);
}

void openWithDefaultApplication(const QString& path) { Workspace::shared().openUrl(QUrl::fromLocalFile(path)); }

QSize imagePixelSize(const QString& path) {
    QImageReader reader(path);
    // The size comes from the image's header where the format allows it, without decoding pixels;
    // an unreadable file gives 0 x 0.
    const QSize size = reader.size();
    return size.isValid() ? size : QSize(0, 0);
}

double cachedImageWidth(const QUrl& url) {
    const auto s = cachedSize(url);
    // Values are stored unchecked and filtered here, so infinity, NaN and an unknown URL all read
    // as 0.
    return s ? finiteOrZero(s->first) : 0;
}

double cachedImageHeight(const QUrl& url) {
    const auto s = cachedSize(url);
    return s ? finiteOrZero(s->second) : 0;
}

void setCachedImageSize(const QUrl& url, double width, double height) {
    auto& c = cachedSizes();
    std::lock_guard lock(c.mutex);
    // The key must be built as in cachedSize, or the entry is never found. A later size replaces
    // the earlier one.
    c.sizes.insert(url.toString(QUrl::FullyEncoded), {width, height});
}

void incrementStoredInteger(const QString& key) {
    auto& defaults = Defaults::shared();
    // Counting starts from the fallback of 0, so the first call for a new key stores 1.
    const qlonglong n = detail::fromVariant<qlonglong>(defaults.value(key), 0);
    defaults.setValue(key, n + 1);
}

}  // namespace tessel
