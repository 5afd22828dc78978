/*
 * Downloads a list of items one after another, each to its own destination, over the network or
 * from a local file. With precise progress a first pass asks for the lengths to get an overall
 * total; then each item is written to a temporary file beside its destination and renamed into
 * place when whole. One index walks the items in both passes, and the transfer's callbacks move it
 * on. The first error or a cancel ends the whole run, and a single stored result answers handlers
 * that register late. The work runs on the event loop of the object's thread, so that loop must be
 * running.
 */
#include "models/Downloader.h"

#include <QFutureWatcher>
#include <QPromise>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QTimeZone>

namespace corvane {

// What cause holds depends on the kind: an address for insecure, a path for missing, an error text
// for timeout, network and io. A response error uses httpStatus instead. With no default case, a
// compiler can warn when a new kind has no text.
QString DownloadingError::describe() const {
    switch (kind) {
        case Kind::timeout:
            return QStringLiteral("The download timed out (%1).").arg(cause);
        case Kind::network:
            return QStringLiteral("The download failed: %1").arg(cause);
        case Kind::response:
            return QStringLiteral("The server answered with status %1.").arg(httpStatus);
        case Kind::io:
            return QStringLiteral("The downloaded file couldn't be saved: %1").arg(cause);
        case Kind::cancelled:
            return QStringLiteral("The download was cancelled.");
        case Kind::insecure:
            return QStringLiteral("Refused to download from %1: only https addresses are allowed.").arg(cause);
        case Kind::missing:
            return QStringLiteral("The file %1 doesn't exist.").arg(cause);
    }
    return cause;
}

// The English locale is fixed because HTTP wants English day and month names whatever the system's
// language. The time is converted first: 03:04:05 at two hours ahead of UTC is written as 01:04:05
// GMT.
QString httpDate(const QDateTime& time) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
               .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) +
           QStringLiteral(" GMT");
}

// Reads the form httpDate writes and no other; anything else gives nullopt, and the caller then
// leaves the file's time alone.
std::optional<QDateTime> parseHttpDate(const QString& text) {
    QString t = text.trimmed();
    if (!t.endsWith(QLatin1String(" GMT")))
        return std::nullopt;
    t.chop(4);
    QDateTime d =
        QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(t, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    if (!d.isValid())
        return std::nullopt;
    // The text was parsed without a zone, as local time. This relabels the same clock reading as
    // UTC and doesn't shift it.
    d.setTimeZone(QTimeZone::utc());
    return d;
}

// Uses the best figure at hand. With an overall total, 100 of 400 bytes is 0.25. With just the
// current item's length, items count equally: half of item 1 (the second) of 4 is (0.5 + 1) / 4 =
// 0.375. With neither, the same position gives 1 / 4 = 0.25, and the value moves once per item.
float Downloader::Progress::fractionCompleted() const {
    if (bytesExpectedToDownload)
        return float(bytesDownloaded) / float(*bytesExpectedToDownload);
    if (bytesExpectedToDownloadForItem) {
        const double item = double(bytesDownloadedForItem) / double(*bytesExpectedToDownloadForItem);
        return (float(item) + float(itemIndex)) / float(numberOfItems);
    }
    return float(itemIndex) / float(numberOfItems);
}

// Accepts https, local files with a path, and plain http to this machine. The host is parsed as a
// numeric address and not looked up, so a loopback address passes while the name localhost
// doesn't.
bool Downloader::isAllowedUrl(const QUrl& url) {
    if (url.scheme() == QLatin1String("https") || (url.isLocalFile() && !url.toLocalFile().isEmpty()))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

namespace {
// Nullopt leads to a request without If-Modified-Since, and so to a full download.
std::optional<QDateTime> modificationDate(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.lastModified().isValid())
        return std::nullopt;
    return info.lastModified();
}

// A temporary file beside the destination, open; null with `why` set when it
// can't be made.
QTemporaryFile* openPartFile(const QString& destination, QObject* parent, QString& why) {
    // The same directory keeps the later rename within one file system. The Xs are replaced by a
    // unique ending, so model.bin arrives as a hidden .model.bin.XXXXXX with letters of its own.
    // The directory must exist already, or the open fails.
    const QFileInfo dest(destination);
    auto* part = new QTemporaryFile(
        dest.absolutePath() + QStringLiteral("/.") + dest.fileName() + QStringLiteral(".XXXXXX"), parent);
    if (part->open())
        return part;
    why = part->errorString();
    delete part;
    return nullptr;
}
}  // namespace

// Only stores the request; the run begins when control returns to the event loop. Size limits set
// right after construction therefore still count.
Downloader::Downloader(QVector<Item> items, bool expectsPreciseProgress, CachePolicy cachePolicy,
                       double timeoutInterval, QHash<QString, QString> requestHeaders, QObject* parent)
    : QObject(parent),
      items_(std::move(items)),
      expectsPreciseProgress_(expectsPreciseProgress),
      cachePolicy_(cachePolicy),
      timeoutInterval_(timeoutInterval),
      requestHeaders_(std::move(requestHeaders)) {
    // These three run parallel to items_ and are read by the same index, so they must keep its
    // size.
    notModified_.fill(false, items_.size());
    lengths_.resize(items_.size());
    sizeLimits_.resize(items_.size());
    // Handlers registered in this turn miss no report.
    QTimer::singleShot(0, this, &Downloader::start);
}

Downloader* Downloader::fromPairs(const QVector<QPair<QUrl, QString>>& pairs, bool expectsPreciseProgress,
                                  CachePolicy cachePolicy, double timeoutInterval,
                                  QHash<QString, QString> requestHeaders, QObject* parent) {
    QVector<Item> items;
    for (const auto& [url, dest] : pairs)
        items.push_back(Item{url, dest, std::nullopt, std::nullopt, {}});
    return new Downloader(items, expectsPreciseProgress, cachePolicy, timeoutInterval, std::move(requestHeaders),
                          parent);
}

// The source of a local copy has no parent and must be deleted by hand. The part file object is a
// child, so just its file on disk is removed here.
Downloader::~Downloader() {
    if (currentTask_)
        currentTask_->abort();
    delete localSource_;
    if (partFile_)
        partFile_->remove();
}

// Nullopt until the first bytes are counted, which sets bytesDownloaded_.
std::optional<Downloader::Progress> Downloader::currentProgress() const {
    if (!bytesDownloaded_)
        return std::nullopt;
    return Progress{*bytesDownloaded_,     bytesExpectedToDownload_, currentItemIndex_,
                    qint64(items_.size()), bytesDownloadedForItem_,  bytesExpectedToDownloadForItem_};
}

// A late handler gets the latest state at once. After the end it is called that one time and not
// kept, as no more reports follow.
void Downloader::onProgress(std::function<void(const Progress&)> handler) {
    if (auto p = currentProgress())
        handler(*p);
    if (!result_)
        progressHandlers_.push_back(std::move(handler));
}

// This and the two narrower forms below wrap the handler and register through onProgress, so the
// immediate first call holds for them too.
void Downloader::onProgressValues(
    std::function<void(qint64, std::optional<qint64>, qint64, qint64, std::optional<qint64>)> handler) {
    onProgress([handler](const Progress& p) {
        handler(p.bytesDownloaded, p.bytesExpectedToDownload, p.itemIndex, p.bytesDownloadedForItem,
                p.bytesExpectedToDownloadForItem);
    });
}

void Downloader::onBytesProgress(std::function<void(qint64, std::optional<qint64>)> handler) {
    onProgressValues([handler](qint64 done, std::optional<qint64> expected, qint64, qint64, std::optional<qint64>) {
        handler(done, expected);
    });
}

void Downloader::onFractionProgress(std::function<void(float)> handler) {
    onProgress([handler](const Progress& p) { handler(p.fractionCompleted()); });
}

// Runs the handler at once when the result is known, so a caller needn't care whether the run has
// ended.
void Downloader::completion(std::function<void(const Result&)> handler) {
    if (result_)
        handler(*result_);
    else
        completionHandlers_.push_back(std::move(handler));
}

// The flag is set first, so a completion handler that calls cancel again returns at once. The
// result is stored before the abort, so the finished handler which the abort sets off finds it and
// just cleans up. A local copy has no reply to abort; its next slice sees the result and stops.
void Downloader::cancel() {
    if (isCancelled_)
        return;
    isCancelled_ = true;
    complete(DownloadingError{DownloadingError::Kind::cancelled, 0, {}});
    if (currentTask_)
        currentTask_->abort();
}

// Turns the result into a future: success finishes it, an error is stored in it as a
// DownloadFailure, and cancelling it cancels the run.
QFuture<void> Downloader::waitForCompletion() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The watcher lives on this (the main) thread, so a cancel from any thread
    // reaches the run as a main-thread call; it goes with the run's end.
    auto* watcher = new QFutureWatcher<void>(this);
    QPointer<Downloader> self(this);
    // Connected before setFuture, so a cancel can't slip by between the two.
    connect(watcher, &QFutureWatcherBase::canceled, this, [self] {
        if (self)
            self->cancel();
    });
    watcher->setFuture(future);
    completion([promise, watcher](const Result& result) {
        if (result)
            promise->setException(std::make_exception_ptr(DownloadFailure(*result)));
        promise->finish();
        watcher->deleteLater();
    });
    return future;
}

// An Observer holds a function that registers the handler later, because the Downloader doesn't
// exist until fetch creates it.
Downloader::Observer Downloader::Observer::progress(std::function<void(const Progress&)> h) {
    return {[h](Downloader& d) { d.onProgress(h); }};
}
Downloader::Observer Downloader::Observer::values(
    std::function<void(qint64, std::optional<qint64>, qint64, qint64, std::optional<qint64>)> h) {
    return {[h](Downloader& d) { d.onProgressValues(h); }};
}
Downloader::Observer Downloader::Observer::bytes(std::function<void(qint64, std::optional<qint64>)> h) {
    return {[h](Downloader& d) { d.onBytesProgress(h); }};
}
Downloader::Observer Downloader::Observer::fraction(std::function<void(float)> h) {
    return {[h](Downloader& d) { d.onFractionProgress(h); }};
}

// The Downloader has no parent here and owns itself until its result is known. The observer is
// attached before the run starts, so it sees the first report.
QFuture<void> Downloader::fetch(QVector<Item> items, const Observer& observer, bool expectsPreciseProgress,
                                CachePolicy cachePolicy, double timeoutInterval,
                                QHash<QString, QString> requestHeaders) {
    auto* d = new Downloader(std::move(items), expectsPreciseProgress, cachePolicy, timeoutInterval,
                             std::move(requestHeaders));
    if (observer.attach)
        observer.attach(*d);
    QFuture<void> future = d->waitForCompletion();
    // Registered after the handler in waitForCompletion and so run after it: the future is settled
    // before deletion is scheduled.
    d->completion([d](const Result&) { d->deleteLater(); });
    return future;
}

QFuture<void> Downloader::fetch(const QVector<QPair<QUrl, QString>>& pairs, const Observer& observer,
                                bool expectsPreciseProgress, CachePolicy cachePolicy, double timeoutInterval,
                                QHash<QString, QString> requestHeaders) {
    QVector<Item> items;
    for (const auto& [url, dest] : pairs)
        items.push_back(Item{url, dest, std::nullopt, std::nullopt, {}});
    return fetch(std::move(items), observer, expectsPreciseProgress, cachePolicy, timeoutInterval,
                 std::move(requestHeaders));
}

// The first result wins and later calls do nothing, so the clean-up paths may call this after a
// cancel. Nullopt means success. Handlers run in the order they were registered; clearing both
// lists then frees what they captured.
void Downloader::complete(const Result& result) {
    if (result_)
        return;
    const auto handlers = completionHandlers_;
    for (const auto& h : handlers)
        h(result);
    result_ = result;
    progressHandlers_.clear();
    completionHandlers_.clear();
}

Downloader::CachePolicy Downloader::policyOf(const Item& item) const { return item.cachePolicy.value_or(cachePolicy_); }

// An item's header replaces a shared one with the same key. The conditional date comes last and
// displaces any If-Modified-Since a caller gave, in whatever case, so the request carries one such
// date.
QNetworkRequest Downloader::requestFor(const Item& item, const std::optional<QDateTime>& ifModifiedSince) const {
    QNetworkRequest request(item.url);
    QHash<QString, QString> headers = requestHeaders_;
    for (auto it = item.requestHeaders.begin(); it != item.requestHeaders.end(); ++it)
        headers.insert(it.key(), it.value());
    if (ifModifiedSince) {
        for (auto it = headers.begin(); it != headers.end();)
            it = it.key().compare(QLatin1String("If-Modified-Since"), Qt::CaseInsensitive) == 0 ? headers.erase(it)
                                                                                                : ++it;
        headers.insert(QStringLiteral("If-Modified-Since"), httpDate(*ifModifiedSince));
    }
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // Qt's own cache is bypassed both ways: the destination file serves as the cache, and the
    // server must be asked each time.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A reply that stalls this long counts as timed out.
    request.setTransferTimeout(int(item.timeoutInterval.value_or(timeoutInterval_) * 1000));
    return request;
}

// Qt reports HTTP failures as errors too. They give nullopt here so that the callers read the
// status and report its number.
std::optional<DownloadingError> Downloader::errorOf(QNetworkReply* reply) const {
    switch (reply->error()) {
        case QNetworkReply::NoError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::UnknownServerError:
            return std::nullopt;  // the status decides
        // Qt uses this one code for an abort and for a transfer timeout; isCancelled_ tells them
        // apart.
        case QNetworkReply::OperationCanceledError:
            if (isCancelled_)
                return DownloadingError{DownloadingError::Kind::cancelled, 0, {}};
            return DownloadingError{DownloadingError::Kind::timeout, 0, reply->errorString()};  // transfer timeout
        case QNetworkReply::TimeoutError:
            return DownloadingError{DownloadingError::Kind::timeout, 0, reply->errorString()};
        default:
            return DownloadingError{DownloadingError::Kind::network, 0, reply->errorString()};
    }
}

// Checked between items. A cancel that has no result yet gets one here, so that the run can't stop
// without telling its handlers.
bool Downloader::stopped() {
    if (result_)
        return true;
    if (!isCancelled_)
        return false;
    complete(DownloadingError{DownloadingError::Kind::cancelled, 0, {}});
    return true;
}

// The addresses are checked before the first request, so one refused address fails the run with
// nothing downloaded.
void Downloader::start() {
    for (const Item& item : items_) {
        if (!isAllowedUrl(item.url)) {
            complete(DownloadingError{DownloadingError::Kind::insecure, 0, item.url.toString()});
            return;
        }
    }
    if (expectsPreciseProgress_) {
        currentItemIndex_ = 0;
        probeNext();
    } else {
        fetchNext();
    }
}

// Finds the length of one item and calls itself for the next; for a network item that happens when
// its HEAD reply is in. At the end it adds up the lengths and hands over to fetchNext.
void Downloader::probeNext() {
    if (stopped())
        return;
    if (currentItemIndex_ >= items_.size()) {
        // One unknown length makes the total unknown: 100, 0 and 50 give 150, but 100, unknown and
        // 50 give nullopt, which no later length can undo.
        std::optional<qint64> total = 0;
        for (const auto& len : lengths_)
            total = total && len ? std::optional<qint64>(*total + *len) : std::nullopt;
        bytesExpectedToDownload_ = total;
        // The fetch pass walks the items with the same index, so it has to start over.
        currentItemIndex_ = 0;
        return fetchNext();
    }
    const Item& item = items_[currentItemIndex_];
    std::optional<QDateTime> since;
    switch (policyOf(item)) {
        case CachePolicy::returnCacheDataIfUnmodifiedElseLoad:
            since = modificationDate(item.destination);
            break;
        case CachePolicy::returnCacheDataElseLoad:
            // A file that is present is enough for this policy: it counts as 0 bytes, and
            // fetchNext passes over it without a request.
            if (QFileInfo::exists(item.destination)) {
                lengths_[currentItemIndex_] = 0;
                notModified_[currentItemIndex_] = true;
                ++currentItemIndex_;
                return probeNext();
            }
            break;
        case CachePolicy::reloadIgnoringLocalCacheData:
            break;
    }
    if (item.url.isLocalFile()) {
        const QFileInfo source(item.url.toLocalFile());
        if (!source.isFile())
            return complete(DownloadingError{DownloadingError::Kind::missing, 0, item.url.toLocalFile()});
        lengths_[currentItemIndex_] = source.size();
        ++currentItemIndex_;
        return probeNext();
    }
    QNetworkReply* reply = network_.head(requestFor(item, since));
    // Kept so that cancel and the destructor can abort it.
    currentTask_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // After a cancel the result is already out, and the probing must not go on.
        if (result_)
            return;
        if (auto err = errorOf(reply))
            return complete(*err);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Unchanged since the destination's date: nothing to load, so it adds 0 to the total.
        if (status == 304) {
            lengths_[currentItemIndex_] = 0;
            notModified_[currentItemIndex_] = true;
        } else if (status != 200) {
            return complete(DownloadingError{DownloadingError::Kind::response, status, {}});
        } else {
            const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
            // Without a Content-Length the item's length is unknown, and so is the total.
            lengths_[currentItemIndex_] = len.isValid() ? std::optional<qint64>(len.toLongLong()) : std::nullopt;
        }
        ++currentItemIndex_;
        probeNext();
    });
}

// Starts the next item that needs loading. The end of each successful transfer or copy calls it
// again, until no item is left and the run completes with nullopt, meaning success.
void Downloader::fetchNext() {
    if (stopped())
        return;
    while (currentItemIndex_ < items_.size() && notModified_[currentItemIndex_])
        ++currentItemIndex_;  // found unchanged or present by the probe
    if (currentItemIndex_ >= items_.size()) {
        if (items_.isEmpty() && expectsPreciseProgress_)
            bytesExpectedToDownload_ = 0;
        return complete(std::nullopt);
    }
    fetch(items_[currentItemIndex_]);
}

// Sets up one transfer: its part file, its limit and its request. The reply's signals then write
// the pieces, count the bytes and finish the item.
void Downloader::fetch(const Item& item) {
    if (item.url.isLocalFile())
        return copyLocal(item);
    std::optional<QDateTime> since;
    if (policyOf(item) == CachePolicy::returnCacheDataIfUnmodifiedElseLoad)
        since = modificationDate(item.destination);
    // The file arrives beside its destination and replaces it only when complete.
    QString why;
    QTemporaryFile* part = openPartFile(item.destination, this, why);
    if (!part)
        return complete(DownloadingError{DownloadingError::Kind::io, 0, why});
    partFile_ = part;
    // The limit is asked for when its item starts, not when it is set, so it can depend on what
    // earlier items brought. Without a limit function there is no limit.
    sizeLimit_ = sizeLimits_[currentItemIndex_] ? sizeLimits_[currentItemIndex_]() : std::nullopt;
    overLimit_ = false;
    QNetworkReply* reply = network_.get(requestFor(item, since));
    currentTask_ = reply;
    qint64 lastItemBytes = 0;
    writeError_.clear();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, part] {
        // Data that still comes in after a failure is dropped, which keeps the first cause.
        if (result_ || !writeError_.isEmpty() || overLimit_)
            return;
        const QByteArray data = reply->readAll();
        // writeError_ or overLimit_ says why: the abort must not read as a time-out.
        if (!withinLimit(part, data) || !writeAll(part, data))
            reply->abort();
    });
    // Qt gives the bytes received so far for this reply, while bytesDownloaded_ spans the items,
    // so just the growth is added: reports of 100 and then 250 add 100 and 150. The lambda is
    // mutable to keep its own count.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, lastItemBytes](qint64 received, qint64 total) mutable {
                if (result_)
                    return;
                bytesDownloadedForItem_ = received;
                // A negative total means the length isn't known.
                bytesExpectedToDownloadForItem_ = total >= 0 ? std::optional<qint64>(total) : std::nullopt;
                bytesDownloaded_ = bytesDownloaded_.value_or(0) + (received - lastItemBytes);
                lastItemBytes = received;
                report();
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, item] { finishTransfer(reply, item); });
}

// Ends a transfer in whichever way it went. The part file is taken out of partFile_ first, and
// each path from here must either discard it or rename it.
void Downloader::finishTransfer(QNetworkReply* reply, const Item& item) {
    reply->deleteLater();
    QFile* part = partFile_;
    partFile_ = nullptr;
    auto discard = [part] {
        if (part) {
            part->remove();
            part->deleteLater();
        }
    };
    if (result_)
        return discard();
    // This check and the next must stay ahead of errorOf, which would take the abort they caused
    // for a timeout.
    if (!writeError_.isEmpty()) {
        discard();
        return complete(DownloadingError{DownloadingError::Kind::io, 0, writeError_});
    }
    if (overLimit_) {
        discard();
        return complete(overLimitError());
    }
    if (auto err = errorOf(reply)) {
        discard();
        return complete(*err);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The destination is current, so the empty part file goes and the run moves on.
    if (status == 304) {
        discard();
    } else if (status != 200) {
        discard();
        return complete(DownloadingError{DownloadingError::Kind::response, status, {}});
    } else {
        // Bytes that no readyRead has picked up yet; they have to pass the same limit and write
        // checks.
        const QByteArray rest = reply->readAll();
        if (!withinLimit(part, rest)) {
            discard();
            return complete(overLimitError());
        }
        // Flushing here brings out a write error that buffering held back, before the destination
        // is touched.
        if (!writeAll(part, rest) || !part->flush()) {
            const QString why = writeError_.isEmpty() ? part->errorString() : writeError_;
            discard();
            return complete(DownloadingError{DownloadingError::Kind::io, 0, why});
        }
        // A connection closed early can end without an error: a body shorter
        // than its announced (uncompressed) length is a failed transfer.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // The comparison is skipped for an encoded body, since Qt may unpack it and the announced
        // length counts the packed bytes.
        if (announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty() &&
            part->size() != announced.toLongLong()) {
            const QString why = QStringLiteral("the connection closed after %1 of %2 bytes")
                                    .arg(part->size())
                                    .arg(announced.toLongLong());
            discard();
            return complete(DownloadingError{DownloadingError::Kind::network, 0, why});
        }
        part->close();
        // The rename doesn't replace an existing file, so the old one has to go first.
        QFile::remove(item.destination);  // a failure here is decided by the rename
        auto* temp = static_cast<QTemporaryFile*>(part);
        // Otherwise the temporary file object would delete the finished download when it is
        // destroyed.
        temp->setAutoRemove(false);
        if (!temp->rename(item.destination)) {
            const QString why = temp->errorString();
            discard();
            return complete(DownloadingError{DownloadingError::Kind::io, 0, why});
        }
        temp->deleteLater();
        // The file takes the server's time, which modificationDate reads back for
        // If-Modified-Since in a later run. If the time can't be set, the run ends with an io
        // error although the new file is in place.
        if (auto modified = parseHttpDate(QString::fromLatin1(reply->rawHeader("Last-Modified")))) {
            QFile f(item.destination);
            if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(*modified, QFileDevice::FileModificationTime))
                return complete(DownloadingError{DownloadingError::Kind::io, 0, f.errorString()});
        }
    }
    ++currentItemIndex_;
    fetchNext();
}

// Prepares a copy that goes through the same part file and limit as a download. The first slice is
// posted to the event loop, not run from here.
void Downloader::copyLocal(const Item& item) {
    const QString path = item.url.toLocalFile();
    if (!QFileInfo(path).isFile())
        return complete(DownloadingError{DownloadingError::Kind::missing, 0, path});
    auto* source = new QFile(path);
    if (!source->open(QIODevice::ReadOnly)) {
        const QString why = source->errorString();
        delete source;
        return complete(DownloadingError{DownloadingError::Kind::io, 0, why});
    }
    QString why;
    QTemporaryFile* part = openPartFile(item.destination, this, why);
    if (!part) {
        delete source;
        return complete(DownloadingError{DownloadingError::Kind::io, 0, why});
    }
    partFile_ = part;
    localSource_ = source;
    sizeLimit_ = sizeLimits_[currentItemIndex_] ? sizeLimits_[currentItemIndex_]() : std::nullopt;
    overLimit_ = false;
    bytesDownloadedForItem_ = 0;
    bytesExpectedToDownloadForItem_ = source->size();
    QTimer::singleShot(0, this, [this, source, item] { copySlice(source, item); });
}

// Copies one slice and posts itself for the next: a file of 10 MB goes in slices of 4, 4 and 2 MB,
// with a report after each.
void Downloader::copySlice(QFile* source, const Item& item) {
    // The pointer is just compared, not followed, as the file it named may be deleted by now.
    if (localSource_ != source)
        return;  // ended meanwhile
    // A cancel has already given the result, so this call is there to close and remove the files;
    // its error is then ignored.
    if (result_ || isCancelled_)
        return finishCopy(source, item, DownloadingError{DownloadingError::Kind::cancelled, 0, {}});
    // Slices of 4 MB keep the event loop (and a Stop click) responsive.
    const QByteArray data = source->read(4 << 20);
    // An empty read is normal at the end of the file, as with an empty source, which goes on to
    // one report and finishes. Anywhere else it is a read error.
    if (data.isEmpty() && !source->atEnd())
        return finishCopy(source, item, DownloadingError{DownloadingError::Kind::io, 0, source->errorString()});
    if (!withinLimit(partFile_, data))
        return finishCopy(source, item, overLimitError());
    if (!data.isEmpty() && partFile_->write(data) != data.size())
        return finishCopy(source, item, DownloadingError{DownloadingError::Kind::io, 0, partFile_->errorString()});
    bytesDownloadedForItem_ += data.size();
    bytesDownloaded_ = bytesDownloaded_.value_or(0) + data.size();
    report();
    if (source->atEnd())
        return finishCopy(source, item, std::nullopt);
    QTimer::singleShot(0, this, [this, source, item] { copySlice(source, item); });
}

// Ends a local copy. It deletes the source, then either moves the part file into place and goes on
// to the next item, or removes it and completes with the error. A failed flush or rename turns a
// good copy into a failure.
void Downloader::finishCopy(QFile* source, const Item& item, const std::optional<DownloadingError>& error) {
    localSource_ = nullptr;
    delete source;
    auto* part = static_cast<QTemporaryFile*>(partFile_);
    partFile_ = nullptr;
    std::optional<DownloadingError> failure = error;
    if (!failure && !part->flush())
        failure = DownloadingError{DownloadingError::Kind::io, 0, part->errorString()};
    if (!failure) {
        part->close();
        QFile::remove(item.destination);  // a failure here is decided by the rename
        // Auto-removal must be off before the object goes, or it would take the finished file with
        // it.
        part->setAutoRemove(false);
        if (!part->rename(item.destination)) {
            failure = DownloadingError{DownloadingError::Kind::io, 0, part->errorString()};
            part->setAutoRemove(true);
        }
    }
    if (failure) {
        part->remove();
        part->deleteLater();
        return complete(*failure);
    }
    part->deleteLater();
    ++currentItemIndex_;
    fetchNext();
}

bool Downloader::writeAll(QFile* part, const QByteArray& data) {
    // A write that stops short (a full disk, a file size limit) returns a count,
    // not an error: anything less than the whole piece is a failure.
    if (part->write(data) == data.size())
        return true;
    writeError_ = part->errorString();
    // finishTransfer knows a write failure by a non-empty writeError_, so the text must not stay
    // empty.
    if (writeError_.isEmpty())
        writeError_ = QStringLiteral("short write to %1").arg(part->fileName());
    return false;
}

// The index must be that of an existing item. A limit has an effect if it is set before its item
// starts.
void Downloader::setSizeLimit(qsizetype index, SizeLimit limit) { sizeLimits_[index] = std::move(limit); }

// Tests before writing, so the part file doesn't grow past the limit. With a limit of 100 and 90
// bytes written, 10 more pass and 11 don't. Once set, overLimit_ stays until the next item starts,
// and the callers take the cause from it.
bool Downloader::withinLimit(QFile* part, const QByteArray& data) {
    if (sizeLimit_ && part->size() + data.size() > *sizeLimit_)
        overLimit_ = true;
    return !overLimit_;
}

// Called when overLimit_ is set, which takes a sizeLimit_, so the fallback of 0 just satisfies the
// type.
DownloadingError Downloader::overLimitError() const {
    return DownloadingError{
        DownloadingError::Kind::network, 0,
        QStringLiteral("the file is larger than the %1 bytes it may have").arg(sizeLimit_.value_or(0))};
}

// The caller must have set bytesDownloaded_, or there is no progress to take. The handlers run
// from a copy of the list, because one of them may cancel, which clears the list, or register
// another.
void Downloader::report() {
    const Progress p = *currentProgress();
    const auto handlers = progressHandlers_;
    for (const auto& h : handlers)
        h(p);
}

}  // namespace corvane
