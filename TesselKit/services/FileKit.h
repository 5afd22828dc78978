#pragma once
// File, JSON and date helpers. Failures are printed on standard output and
// reported through the result; only JSONKit::save throws.

#include <QDateTime>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tessel {

class FileKit {
public:
    FileKit() = delete;

    [[nodiscard]] static bool createEmptyFile(const QString& path);  // replaces an existing file
    [[nodiscard]] static std::optional<QString> readText(const QString& path);
    // Modal open panels (main thread). `nameFilters` as QFileDialog takes them.
    static std::optional<QString> chooseFile(const QStringList& nameFilters);
    static std::optional<QString> chooseFolder();  // bookmarked before it is returned
    static void chooseDebugTestDirectory();        // bookmarked and stored in "debug_test_dir"
    static std::optional<QString> downloadsFolder();
    // Developer helpers: "test.txt" in Downloads or the given folder. An existing
    // file of that name is left alone: it may be the user's.
    static void writeTestFile();
    static void writeTestFile(const QString& folder);
    static bool checkReadable(const QString& path);
    // A text beginning with "/" is a path; one beginning with "file://" a URL.
    static bool checkReadable(const QUrl& url);
    static bool checkReadablePath(const QString& pathOrUrl);

    // Removals never follow symbolic links: a link is removed, not what it names.
    static void removeItems(const std::optional<QStringList>& paths);  // stops at the first failure
    static void removeItem(const std::optional<QString>& path);
    // The folder's direct, non-hidden entries (all, or those whose extension is
    // exactly `extension`); the first failure ends the walk.
    static void removeAllFiles(const std::optional<QString>& folder);
    static void removeFiles(const std::optional<QString>& folder, const QString& extension);
    [[nodiscard]] static bool removeDirectory(const std::optional<QString>& path);
    static bool isDirectory(const std::optional<QString>& path);
};

class JSONKit {
public:
    JSONKit() = delete;
    // Writes the document compactly, replacing the file; throws TextError on failure.
    static void save(const QJsonDocument& document, const QString& path);
    static std::optional<QJsonDocument> json(const QString& text);
    static std::optional<QJsonDocument> jsonContentsOf(const QString& path);
    // The program's resource "<name>.json" (beside the program, see ResourceLocator).
    static std::optional<QJsonDocument> jsonResource(const QString& name);
};

class DateKit {
public:
    DateKit() = delete;
    static QString currentText(const QString& pattern);       // in the user's locale
    static QString currentTimeText();                         // HH:mm:ss
    static QString currentMonthDayTimeSecondsText();          // MMdd-HHmmss
    static QString currentMonthDayTimeText();                 // MMdd-HHmm
    static QString currentDateTimeText();                     // yyyy-MM-dd HH:mm:ss
    static QString currentDottedDateTimeText();               // dd.MM.yyyy HH:mm
    static QString currentCompactDateText();                  // yyyyMMdd
    static QString currentDateText();                         // yyyy-MM-dd
    static QString currentStampText();                        // yyyyMMdd-HHmmss
    // Against the start of the local day "yyyy-MM-dd"; false for a text that is no such day.
    static bool isPast(const QString& day, const QDateTime& now = QDateTime::currentDateTime());
    static bool isFuture(const QString& day, const QDateTime& now = QDateTime::currentDateTime());
};

class FontKit {
public:
    FontKit() = delete;
};

}  // namespace tessel
