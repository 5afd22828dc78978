/*
 * Turns an update feed into one offered release and a checked file on disk. fetch collects the
 * body under a size limit and hands it to parse; bestUpdate narrows the parsed items to one;
 * download streams an item into a temporary file while hashing it, and gives it the final name
 * only after the checks pass. Network work is asynchronous: the reply's handlers share their state
 * through captured shared pointers, and results arrive through the done callback, which also
 * reports refusals made before any request.
 */
#include "prefs/AppcastReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QXmlStreamReader>
#include <memory>

#include "TesselKit/services/KitNetwork.h"
#include "TesselKit/services/TesselApp.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

QString appText(const char* key) { return AppText::get(QString::fromLatin1(key)); }

// The transfer timeout counts time without data moving, so a slow but steady download may take
// longer than 30 seconds in total.
constexpr int requestTimeoutMs = 30000;

// A SHA-256 digest is 32 bytes, hence 64 hex digits. Upper case fails here, which is why readItem
// lower-cases the value first.
bool isWellFormedDigest(const QByteArray& hex) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(QString::fromLatin1(hex)).hasMatch();
}

// A length that is no whole number of bytes is taken as unknown: the digest
// still checks the file.
qint64 lengthOf(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// Expects the reader on the item's start element and leaves it on the item's end, so the caller's
// loop can go on to the next sibling. Names are compared without their namespace prefix, so
// corvane:version and version are the same here.
AppcastItem readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("title")) {
            item.title = xml.readElementText();
        } else if (name == QLatin1String("version")) {
            item.version = xml.readElementText().trimmed();
        } else if (name == QLatin1String("description")) {
            item.notes = xml.readElementText();
        } else if (name == QLatin1String("enclosure")) {
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                const auto n = a.name();
                if (n == QLatin1String("url"))
                    item.url = QUrl(a.value().toString().trimmed());
                else if (n == QLatin1String("length"))
                    item.length = lengthOf(a.value().toString());
                else if (n == QLatin1String("sha256"))
                    item.sha256 = a.value().toString().trimmed().toLower().toLatin1();
                else if (n == QLatin1String("version") && item.version.isEmpty())
                    item.version = a.value().toString().trimmed();
            }
            // Reading attributes does not move the reader. Without this skip the next
            // readNextStartElement would meet the enclosure's end tag, return false and end the
            // item early.
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return item;
}

// Reduces the name to its last path component, so the file lands directly in the folder, and
// replaces an empty or dot-led name by a fixed one. A taken name gets a number before its last
// suffix: with app.tar.gz present the next is app.tar-1.gz, then app.tar-2.gz.
QString uniquePath(const QString& folder, QString name) {
    name = QFileInfo(name).fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("Corvane-update");
    QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2%3")
                                         .arg(info.completeBaseName())
                                         .arg(n)
                                         .arg(info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()));
    return path;
}

QNetworkRequest request(const QUrl& url) {
    QNetworkRequest req(url);
    req.setTransferTimeout(requestTimeoutMs);
    // Redirects are followed, but not from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return req;
}

}  // namespace

// Empty input and any root other than rss give the not-a-feed error. Items of several channels end
// up in one list, in document order; a well-formed feed without usable items is an empty list with
// no error.
AppcastReader::Parsed AppcastReader::parse(const QByteArray& data) {
    Parsed parsed;
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss")) {
        parsed.error = appText("textUpdateFeedNotRss");
        return parsed;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            AppcastItem item = readItem(xml);
            if (!item.version.isEmpty() && item.url.isValid() && !item.url.isEmpty())
                parsed.items << item;
        }
    }
    // A syntax error makes readNextStartElement return false, so the loops simply end and the
    // error is seen here. Items read before it are dropped: a broken feed yields nothing rather
    // than a part.
    if (xml.hasError()) {
        parsed.items.clear();
        parsed.error = appText("textUpdateFeedUnreadable").arg(xml.errorString(), QString::number(xml.lineNumber()));
    }
    return parsed;
}

// Feed order does not matter: each newer candidate replaces the best so far, and of two equal
// versions the earlier one stays. Running 1.3.0 with 1.4.0 and 1.10.0 on offer gives 1.10.0.
std::optional<AppcastItem> AppcastReader::bestUpdate(const QList<AppcastItem>& items, const QString& running) {
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items) {
        if (!tessel::KitNetwork::isPermittedAddress(item.url))
            continue;
        // A missing digest passes here and is refused by download, so such a release can still be
        // offered.
        if (!item.sha256.isEmpty() && !isWellFormedDigest(item.sha256))
            continue;
        if (!tessel::TesselApp::isVersionNewer(running, item.version))
            continue;
        if (!best || tessel::TesselApp::isVersionNewer(best->version, item.version))
            best = item;
    }
    return best;
}

QString AppcastReader::sanitizedNotes(const QString& notes) {
    if (!Qt::mightBeRichText(notes))
        return notes.left(maxNotesLength).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // Qt's own reader takes the markup apart; only text, line breaks and https
    // links are written back, so nothing else of the feed's markup reaches the window.
    // Laid out whole, a megabyte of markup held the main thread for minutes:
    // only a few times the shown length of it is read.
    QTextDocument doc;
    doc.setHtml(notes.left(maxNotesMarkup));
    QString out;
    // Counts shown characters, not the tags and escapes added around them. Each fragment is cut to
    // what is left of the limit, so this never exceeds maxNotesLength.
    qsizetype length = 0;
    for (QTextBlock block = doc.begin(); block.isValid() && length < maxNotesLength; block = block.next()) {
        if (!out.isEmpty())
            out += QStringLiteral("<br>");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QString text = fragment.text().left(maxNotesLength - length);
            text.remove(QChar::ObjectReplacementCharacter);  // an image's place
            length += text.size();
            const QString escaped = text.toHtmlEscaped();
            const QTextCharFormat format = fragment.charFormat();
            // Strict parsing turns a malformed address into an empty URL; it fails the scheme test
            // below and its text is written without a link.
            const QUrl href(format.anchorHref(), QUrl::StrictMode);
            if (format.isAnchor() && href.scheme() == QLatin1String("https") && !href.host().isEmpty())
                out += QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(href.toString(QUrl::FullyEncoded).toHtmlEscaped(), escaped);
            else
                out += escaped;
        }
    }
    return out;
}

void AppcastReader::fetch(const QUrl& feed, FeedDone done) {
    if (!tessel::KitNetwork::isPermittedAddress(feed)) {
        done({{}, appText("textUpdateFeedNeedsHttps").arg(feed.toString())});
        return;
    }
    QNetworkReply* reply = tessel::KitNetwork::manager().get(request(feed));
    // A feed lists a few releases: a larger body is refused as it arrives. It
    // is read as it comes, since a reply whose buffer fills stops the transfer
    // short of its end.
    reply->setReadBufferSize(64 * 1024);
    struct Body {
        QByteArray bytes;
        bool tooLarge = false;
    };
    auto body = std::make_shared<Body>();
    // Moves what has arrived into the body. announced is the declared length, or 0 when there is
    // none to pass; a declared or an actual size above the limit ends the transfer.
    auto take = [reply, body](qint64 announced) {
        if (body->tooLarge)
            return;
        body->bytes += reply->readAll();
        if (announced > maxFeedBytes || body->bytes.size() > maxFeedBytes) {
            // Set before abort, which emits finished at once: that handler calls take again and
            // must find the flag already up.
            body->tooLarge = true;
            body->bytes.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, take] { take(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [take] { take(0); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done, body, take] {
        reply->deleteLater();
        // Data may still sit in the reply's buffer after the last readyRead.
        take(0);
        if (body->tooLarge) {
            done({{}, appText("textUpdateFeedTooLarge").arg(maxFeedBytes / 1024)});
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            done({{}, appText("textUpdateFeedLoadFailed").arg(status).arg(reply->errorString())});
            return;
        }
        done(parse(body->bytes));
    });
}

// Address, digest, folder and file are checked in turn, and no request is sent until the target is
// open for writing. The body goes to disk chunk by chunk and is not held in memory as a whole.
void AppcastReader::download(const AppcastItem& item, const QString& folder, DownloadDone done,
                             std::function<void(double)> progress) {
    if (!tessel::KitNetwork::isPermittedAddress(item.url)) {
        done(std::nullopt, appText("textUpdateDownloadNeedsHttps").arg(item.url.toString()));
        return;
    }
    if (item.sha256.isEmpty()) {
        done(std::nullopt, appText("textUpdateNoDigest"));
        return;
    }
    if (!QDir().mkpath(folder)) {
        done(std::nullopt, appText("textCantCreateFolderAt").arg(folder));
        return;
    }
    const QString path = uniquePath(folder, item.url.fileName());
    // QSaveFile writes to a temporary file and takes the real name only at commit, so path never
    // holds a half-finished download.
    auto file = std::make_shared<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        done(std::nullopt, appText("textCantWriteFileAt").arg(path, file->errorString()));
        return;
    }
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto written = std::make_shared<qint64>(0);
    QNetworkReply* reply = tessel::KitNetwork::manager().get(request(item.url));
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, hash, written] {
        const QByteArray chunk = reply->readAll();
        hash->addData(chunk);
        *written += file->write(chunk);
    });
    if (progress) {
        // The total is -1 when the size is unknown, and then nothing is reported; 512 of 2048
        // bytes gives 0.25.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [progress](qint64 got, qint64 total) {
            if (total > 0)
                progress(double(got) / double(total));
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, file, hash, written, item, path, done] {
        reply->deleteLater();
        // The tail must be hashed and written before the checks, or a complete file could fail
        // them.
        const QByteArray rest = reply->readAll();
        hash->addData(rest);
        *written += file->write(rest);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString error;
        if (reply->error() != QNetworkReply::NoError || status != 200)
            error = appText("textUpdateDownloadFailed").arg(status).arg(reply->errorString());
        else if (item.length >= 0 && *written != item.length)
            error = appText("textUpdateDownloadWrongLength").arg(*written).arg(item.length);
        else if (hash->result().toHex() != item.sha256)
            error = appText("textUpdateDownloadWrongDigest");
        if (!error.isEmpty()) {
            file->cancelWriting();
            done(std::nullopt, error);
            return;
        }
        // An earlier write error, such as a full disk, also surfaces here, since commit fails
        // after one.
        if (!file->commit()) {
            done(std::nullopt, appText("textCantWriteFileAt").arg(path, file->errorString()));
            return;
        }
        done(path, QString());
    });
}

}  // namespace corvane
