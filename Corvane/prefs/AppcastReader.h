#pragma once
// The update feed: an RSS 2.0 channel whose items each offer one release.
//   <item>
//     <title>Corvane 1.4.0</title>
//     <corvane:version>1.4.0</corvane:version>     (or a "version" attribute of the enclosure)
//     <description>What changed</description>
//     <enclosure url="https://..." length="123" type="..." corvane:sha256="hex"/>
//   </item>
// The reader parses a feed, picks the newest release above the running
// version (compared number by number), fetches feeds and downloads a release
// to a file. It never opens or runs what it downloaded.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace corvane {

struct AppcastItem {
    QString title;
    QString version;
    QString notes;
    QUrl url;
    qint64 length = -1;  // -1: not given, or not a number
    QByteArray sha256;   // lower-case hex; empty: not given (such a release is never downloaded)
};

class AppcastReader {
public:
    AppcastReader() = delete;

    struct Parsed {
        QList<AppcastItem> items;
        std::optional<QString> error;  // the XML does not read as a feed
    };
    // Items without a version or an enclosure address are left out.
    static Parsed parse(const QByteArray& xml);
    // The newest item above `running` whose address may be fetched (https, or
    // this machine), whose digest (when given) is well formed; none when there is none.
    static std::optional<AppcastItem> bestUpdate(const QList<AppcastItem>& items, const QString& running);

    // The release notes as rich text for a label: plain notes escaped, rich
    // ones reduced to their text, line breaks and https links.
    static QString sanitizedNotes(const QString& notes);
    static constexpr qsizetype maxNotesLength = 2000;
    // Of rich notes, only this much markup is read.
    static constexpr qsizetype maxNotesMarkup = 8 * maxNotesLength;
    // The largest feed fetch() reads.
    static constexpr qint64 maxFeedBytes = 1 << 20;

    // Fetches and parses a feed (refused beyond maxFeedBytes); `done` runs once, on the main thread, with the
    // items or an error text.
    using FeedDone = std::function<void(const Parsed& result)>;
    static void fetch(const QUrl& feed, FeedDone done);

    // Downloads the item into `folder` (a name from the address, made unique),
    // checks length (when given) and digest, and removes the file on any
    // failure; an item without a digest is refused. `done`
    // gets the path or an error text; `progress` the fraction when known.
    using DownloadDone = std::function<void(const std::optional<QString>& path, const QString& error)>;
    static void download(const AppcastItem& item, const QString& folder, DownloadDone done,
                         std::function<void(double)> progress = {});
};

}  // namespace corvane
