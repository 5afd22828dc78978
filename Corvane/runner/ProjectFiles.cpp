/*
 * Derives the file names and paths of a project folder from three values fixed at construction:
 * the folder, the extension and the digit count. frameName is the base on which the frame paths
 * and the exact-name check of inventory rest, and the two ffmpeg patterns have to spell the same
 * names. Nothing read from the disk is remembered, so a count or an inventory holds only for the
 * moment it was taken.
 */
#include "runner/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "store/ProjectDBHelper.h"

namespace corvane {

// The digit count follows from the total, so a different total can name the same frame
// differently: frame 42 is 042.jpg for 900 frames and 0042.jpg for 1000.
ProjectFiles::ProjectFiles(QString folder, qint64 totalFrames, bool ultra)
    : folder_(std::move(folder)), ext_(frameExtension(ultra)), digits_(decimalDigitCount(totalFrames)) {}

int ProjectFiles::decimalDigitCount(qint64 n) {
    int digits = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++digits;
    return digits;
}

QString ProjectFiles::frameExtension(bool ultra) { return ultra ? QStringLiteral("png") : QStringLiteral("jpg"); }

QString ProjectFiles::convertedName(const QString& sourceName) {
    QString name = sourceName;
    return name.replace(QLatin1Char('.'), QStringLiteral("_."));
}

QString ProjectFiles::localPath(const QString& videoUrl) {
    // Only a file URL is decoded. A plain path comes back as it is, so a "%20" in it stays
    // literal.
    if (videoUrl.startsWith(QLatin1String("file:")))
        return QUrl(videoUrl).toLocalFile();
    return videoUrl;
}

QString ProjectFiles::outputBaseName(const QString& videoUrl) {
    QString last = videoUrl.section(QLatin1Char('/'), -1);
    const QString decoded = QUrl::fromPercentEncoding(last.toUtf8());
    // Bytes that aren't valid UTF-8 decode to U+FFFD; the name then stays in its encoded form
    // rather than losing characters.
    if (!decoded.contains(QChar(0xFFFD)))
        last = decoded;
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 is no extension separator: ".mp4" stays whole, while "a.b.mp4" becomes
    // "a.b".
    if (dot > 0)
        last.truncate(dot);
    // A decoded "/" or a dot-only name would point outside the project folder.
    if (last.isEmpty() || last.contains(QLatin1Char('/')) || last.contains(QChar(0)) || last == QLatin1String("..") ||
        last == QLatin1String("."))
        return {};
    return last;
}

QString ProjectFiles::escapePattern(const QString& text) {
    QString t = text;
    return t.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

QString ProjectFiles::frameName(qint64 n) const {
    // The width pads but doesn't cut: with 2 digits, 7 becomes 07 and 123 stays 123.
    return QStringLiteral("%1.%2").arg(n, digits_, 10, QLatin1Char('0')).arg(ext_);
}

QString ProjectFiles::framePath(qint64 n) const { return folder_ + QLatin1Char('/') + frameName(n); }

QString ProjectFiles::convertedPath(qint64 n) const { return folder_ + QLatin1Char('/') + convertedName(frameName(n)); }

QString ProjectFiles::audioPath() const { return folder_ + QStringLiteral("/audio.flac"); }

QString ProjectFiles::timesPath() const { return folder_ + QStringLiteral("/frames.txt"); }

QString ProjectFiles::frameListPath() const { return folder_ + QStringLiteral("/frames.ffconcat"); }

QString ProjectFiles::picturePath() const { return folder_ + QStringLiteral("/picture.json"); }

QString ProjectFiles::framePattern() const {
    // Must match frameName: 4 digits give "%04d.jpg", which ffmpeg turns into 0042.jpg.
    return escapePattern(folder_) + QStringLiteral("/%0") + QString::number(digits_) + QStringLiteral("d.") + ext_;
}

QString ProjectFiles::convertedPattern() const {
    return escapePattern(folder_) + QStringLiteral("/%0") + QString::number(digits_) + QStringLiteral("d_.") + ext_;
}

bool ProjectFiles::isSourceFrameName(const QString& name) const {
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    // A converted "0042_.jpg" has the extension too, but its stem "0042_" isn't all digits. The
    // number of digits is not checked here, unlike in inventory.
    return name.endsWith(QLatin1Char('.') + ext_) &&
           digitsOnly.match(name.left(name.size() - ext_.size() - 1)).hasMatch();
}

qint64 ProjectFiles::countSourceFrames() const {
    qint64 count = 0;
    const QStringList names = QDir(folder_).entryList({QStringLiteral("*.") + ext_}, QDir::Files);
    for (const QString& name : names)
        if (isSourceFrameName(name))
            ++count;
    return count;
}

void ProjectFiles::removeFrameFiles() const { ProjectDBHelper::removeFrameFiles(folder_); }

FrameInventory ProjectFiles::inventory(qint64 frames) const {
    FrameInventory inv;
    // One slot more than there are frames, so that frame n sits at index n.
    const size_t size = static_cast<size_t>(std::max<qint64>(0, frames)) + 1;
    inv.source.assign(size, 0);
    inv.converted.assign(size, 0);
    const QString convertedSuffix = QStringLiteral("_.") + ext_;
    // One listing replaces two existence checks per frame, which counts with many thousands of
    // files.
    for (const QString& name : QDir(folder_).entryList({QStringLiteral("*.") + ext_}, QDir::Files)) {
        const bool converted = name.endsWith(convertedSuffix);
        bool ok = false;
        const qint64 n =
            name.left(name.size() - (converted ? convertedSuffix.size() : ext_.size() + 1)).toLongLong(&ok);
        // Only the exact names of this project's frames count ("42.jpg" is no frame of a 4-digit project).
        if (!ok || n < 1 || n > frames || name != (converted ? convertedName(frameName(n)) : frameName(n)))
            continue;
        auto& slot = converted ? inv.converted : inv.source;
        slot[static_cast<size_t>(n)] = 1;
    }
    for (size_t n = 1; n < size; ++n) {
        inv.convertedCount += inv.converted[n];
        // A frame whose source is gone but whose converted file exists isn't lost.
        inv.lostCount += !inv.converted[n] && !inv.source[n];
    }
    return inv;
}

bool ProjectFiles::repeatsPrevious(qint64 n) const {
    if (n <= 1)
        return false;
    const QFileInfo now(framePath(n)), before(framePath(n - 1));
    if (!now.isFile() || !before.isFile() || now.size() != before.size())
        return false;
    QFile a(now.filePath()), b(before.filePath());
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    return a.readAll() == b.readAll();
}

bool ProjectFiles::shareConverted(qint64 from, qint64 to) const {
    const QString source = convertedPath(from), target = convertedPath(to);
    // Made under another name and renamed: a reader never sees half a file.
    const QString part = target + QStringLiteral(".part");
    // Neither link nor QFile::copy overwrites a file, so a leftover of an earlier try would make
    // both fail.
    QFile::remove(part);
    const QByteArray partName = QFile::encodeName(part);
    const bool made =
        ::link(QFile::encodeName(source).constData(), partName.constData()) == 0 || QFile::copy(source, part);
    // rename replaces an existing target in one step, whereas QFile::rename would refuse to.
    if (made && std::rename(partName.constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    QFile::remove(part);
    return false;
}

}  // namespace corvane
