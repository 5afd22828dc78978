/*
 * Reads, writes and deletes files, runs file dialogs, loads and saves JSON, and formats or
 * compares dates. The removal methods go through removePath, and the folder sweeps first take a
 * full listing from listEntries. JSON files are loaded through FileKit::readText, so one that
 * isn't valid text fails before parsing. Failures come back as false, an empty optional or a
 * printed line, except that JSONKit::save throws TextError. A chosen folder is also recorded with
 * BookmarkManager, so it can be found again after a restart.
 */
#include "TesselKit/services/FileKit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "TesselKit/foundation/DateTexts.h"
#include "TesselKit/foundation/ResourceLocator.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/foundation/KitConsole.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {


// encodeName yields the bytes the file system uses for the name; decodeName in listEntries is the
// way back.
fs::path native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// remove_all removes a symbolic link itself, never the tree it points at.
bool removePath(const QString& path) {
    std::error_code ec;
    // The error_code overload reports instead of throwing. A path that doesn't exist is no error,
    // so removing it twice succeeds.
    fs::remove_all(native(path), ec);
    if (ec) {
        printLine(QStringLiteral("Can't remove %1: %2").arg(path, QString::fromLocal8Bit(ec.message().c_str())));
        return false;
    }
    return true;
}

// The direct, non-hidden entries of a folder, in listing order; none (after a
// printed error) when it can't be listed.
std::optional<QStringList> listEntries(const QString& folder) {
    std::error_code ec;
    fs::directory_iterator it(native(folder), ec);
    if (ec) {
        printLine(QStringLiteral("Can't list %1: %2").arg(folder, QString::fromLocal8Bit(ec.message().c_str())));
        return std::nullopt;
    }
    QStringList entries;
    for (const fs::directory_entry& entry : it) {
        const QString name = QFile::decodeName(entry.path().filename().c_str());
        if (!name.startsWith(QLatin1Char('.')))
            entries << QFile::decodeName(entry.path().c_str());
    }
    return entries;
}

QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // The text after the last dot counts: "a.tar.gz" gives "gz", ".profile" gives "profile", and a
    // name without a dot gives an empty string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

void writeTestText(const QString& path) {
    if (QFileInfo::exists(path)) {
        printLine(QStringLiteral("Not replacing the existing file ") + path);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("The string I want to save") < 0)
        printLine(file.errorString());
}

std::optional<QDateTime> startOfDay(const QString& day) {
    // Text that names no real day, such as "2024-02-30", gives an invalid date and so no result.
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    // The start is in local time; where a clock change skips midnight, it is the first moment of
    // the day that exists.
    return date.startOfDay();
}

QString now(const char* pattern) { return QDateTime::currentDateTime().toString(QLatin1String(pattern)); }

}  // namespace

bool FileKit::createEmptyFile(const QString& path) {
    QFile file(path);
    // Opening is enough, and the destructor closes the file. Truncate empties a file that already
    // exists, so its old content is lost.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

std::optional<QString> FileKit::readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Only a byte-order mark picks another encoding; markup inside the text never does.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    // Stateless: a sequence cut off at the end is an error, not a state kept for more bytes.
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8), QStringConverter::Flag::Stateless);
    // decode() hands back a proxy, and storing it as a QString is what runs the decoding, so
    // hasError() has an answer only after this line.
    const QString text = decoder.decode(bytes);
    // Invalid bytes, such as a lone 0xFF in UTF-8, reject the whole file instead of returning text
    // with replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> FileKit::chooseFile(const QStringList& nameFilters) {
    QFileDialog panel;
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilters(nameFilters);
    if (panel.exec() == QDialog::Rejected || panel.selectedFiles().isEmpty())
        return std::nullopt;
    // The dialog's mode permits several files, but only the first reaches the caller.
    return panel.selectedFiles().first();
}

std::optional<QString> FileKit::chooseFolder() {
    QFileDialog panel;
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    const QString folder = panel.selectedFiles().first();
    // The chosen folder is usable now; without a bookmark it is only not
    // remembered across starts.
    if (!BookmarkManager::shared().saveBookmark(QUrl::fromLocalFile(folder)))
        printLine(QStringLiteral("can't bookmark ") + folder);
    return folder;
}

void FileKit::chooseDebugTestDirectory() {
    QFileDialog panel;
    panel.setFileMode(QFileDialog::AnyFile);
    panel.exec();
    if (panel.selectedFiles().isEmpty())
        return;
    const QUrl url = QUrl::fromLocalFile(panel.selectedFiles().first());
    if (!BookmarkManager::shared().saveBookmark(url))
        printLine(QStringLiteral("can't bookmark ") + url.toString());
    // Set even when the bookmark failed, because the key holds the URL itself and doesn't depend
    // on the stored record.
    KitKeys::debugTestDir().set(url);
}

std::optional<QString> FileKit::downloadsFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty()) {
        printLine(QStringLiteral("The system reports no Downloads folder"));
        return std::nullopt;
    }
    return dir;
}

void FileKit::writeTestFile() {
    if (const std::optional<QString> dir = downloadsFolder()) {
        const QString path = *dir + QStringLiteral("/test.txt");
        printLine(QUrl::fromLocalFile(path).toString());
        writeTestText(path);
    }
}

void FileKit::writeTestFile(const QString& folder) { writeTestText(folder + QStringLiteral("/test.txt")); }

bool FileKit::checkReadable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(file.errorString());
        return false;
    }
    // The whole file is read into memory to get this byte count, so the check costs as much as the
    // file is large.
    printLine(QString::number(file.readAll().size()));
    return true;
}

bool FileKit::checkReadable(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile())
        return false;
    return checkReadable(url.toLocalFile());
}

bool FileKit::checkReadablePath(const QString& pathOrUrl) {
    // StrictMode refuses malformed text instead of repairing it: a "%" without two hex digits
    // after it makes the URL invalid and the check false.
    if (pathOrUrl.startsWith(QLatin1String("file://")))
        return checkReadable(QUrl(pathOrUrl, QUrl::StrictMode));
    if (pathOrUrl.startsWith(QLatin1Char('/'))) {
        printLine(QStringLiteral("file path not start with file:// will be false"));
        // Built from the path, so blanks, "%" and "#" stay part of the name.
        return checkReadable(QUrl::fromLocalFile(pathOrUrl));
    }
    // Text with neither prefix, such as "notes.txt", becomes a URL without a scheme, which is not
    // a local file, so the answer is false.
    return checkReadable(QUrl(pathOrUrl, QUrl::StrictMode));
}

void FileKit::removeItems(const std::optional<QStringList>& paths) {
    if (!paths)
        return;
    // The first failure ends the loop: paths before it are already gone, later ones stay.
    for (const QString& p : *paths)
        if (!removePath(p))
            return;
}

void FileKit::removeItem(const std::optional<QString>& path) {
    if (path)
        removePath(*path);
}

void FileKit::removeAllFiles(const std::optional<QString>& folder) {
    if (!folder)
        return;
    // The listing is complete before the first removal, so deleting can't disturb the directory
    // iterator. Hidden entries aren't in it and stay; subfolders go with their contents.
    if (const std::optional<QStringList> entries = listEntries(*folder))
        for (const QString& entry : *entries)
            if (!removePath(entry))
                return;
}

void FileKit::removeFiles(const std::optional<QString>& folder, const QString& extension) {
    if (!folder)
        return;
    // The match is case-sensitive and without the dot: "jpg" takes "a.jpg" but leaves "a.JPG".
    // Folders match by name as well and go with their contents.
    if (const std::optional<QStringList> entries = listEntries(*folder))
        for (const QString& entry : *entries)
            if (extensionOf(entry) == extension && !removePath(entry))
                return;
}

bool FileKit::removeDirectory(const std::optional<QString>& path) {
    if (!path)
        return false;
    const QFileInfo info(*path);
    // exists() and isDir() follow links, so a link whose target is gone gives false here and stays
    // in place.
    if (!info.exists())
        return false;
    if (!info.isDir()) {
        printLine(QStringLiteral("not a directory ") + QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded));
        return false;
    }
    // A link to a folder: the link goes, never the folder behind it.
    return removePath(*path);
}

bool FileKit::isDirectory(const std::optional<QString>& path) { return path && QFileInfo(*path).isDir(); }

// Written to a temporary file that replaces the target only once every byte is on
// disk, so a failed write leaves the old content and is reported.
void JSONKit::save(const QJsonDocument& document, const QString& path) {
    const QByteArray bytes = document.toJson(QJsonDocument::Compact);
    // Always throws, so no statement after a call to fail runs.
    const auto fail = [&path](const QString& why) { throw TextError(QStringLiteral("Can't write %1: %2").arg(path, why)); };
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        // A device or pipe is written in place: renaming a temporary file over it
        // would replace the device itself.
        QFile file(path);
        // Bytes may still sit in QFile's buffer after write(); flush() brings out an error such as
        // a full device while it can still be reported.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            fail(file.errorString());
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The text is taken first because cancelWriting() sets an error of its own, which would
        // hide the real cause.
        const QString why = file.errorString();
        file.cancelWriting();
        fail(why);
    }
    // commit() puts the temporary file in the target's place. Until then the target is untouched,
    // and an exception before it lets the destructor discard the temporary file.
    if (!file.commit())
        fail(file.errorString());
}

std::optional<QJsonDocument> JSONKit::json(const QString& text) {
    QJsonParseError error{};
    // Empty text is a parse error too, so an empty file yields nothing rather than an empty
    // document.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

std::optional<QJsonDocument> JSONKit::jsonContentsOf(const QString& path) {
    const std::optional<QString> text = FileKit::readText(path);
    return text ? json(*text) : std::nullopt;
}

std::optional<QJsonDocument> JSONKit::jsonResource(const QString& name) {
    const QString path = ResourceLocator::path(name + QStringLiteral(".json"));
    return path.isEmpty() ? std::nullopt : jsonContentsOf(path);
}

QString DateKit::currentText(const QString& pattern) {
    return pattern.isEmpty() ? QString() : formatted(QDateTime::currentDateTime(), pattern, QLocale::system());
}
QString DateKit::currentTimeText() { return now("HH:mm:ss"); }
QString DateKit::currentMonthDayTimeSecondsText() { return now("MMdd-HHmmss"); }
// MM is the month and mm the minute: 5 March, 14:07 gives "0305-1407".
QString DateKit::currentMonthDayTimeText() { return now("MMdd-HHmm"); }
QString DateKit::currentDateTimeText() { return now("yyyy-MM-dd HH:mm:ss"); }
QString DateKit::currentDottedDateTimeText() { return now("dd.MM.yyyy HH:mm"); }
QString DateKit::currentCompactDateText() { return now("yyyyMMdd"); }
QString DateKit::currentDateText() { return now("yyyy-MM-dd"); }
QString DateKit::currentStampText() { return now("yyyyMMdd-HHmmss"); }

bool DateKit::isPast(const QString& day, const QDateTime& now) {
    const std::optional<QDateTime> start = startOfDay(day);
    // The day counts as past once its first moment is behind: for "2024-05-10", one second after
    // midnight on that same day already gives true.
    return start && now > *start;
}

bool DateKit::isFuture(const QString& day, const QDateTime& now) {
    const std::optional<QDateTime> start = startOfDay(day);
    // At the exact start of the day both comparisons are false, and unparsable text is neither
    // past nor future, so a false isPast doesn't imply isFuture.
    return start && now < *start;
}

}  // namespace tessel
