#pragma once
// Downloads an ordered list of files over HTTP(S), or copies them from file:
// URLs (a model folder installed on this machine), one after another, each
// into its destination path, and ends the run with one result: success, the
// first failure, or cancellation. A local file is copied in slices on the
// event loop, so it reports progress and can be cancelled like a transfer. Optional conditional fetching
// (If-Modified-Since out, Last-Modified stamped on the file), an optional HEAD probe for precise progress over all
// items, and cancel. Main thread only; the run starts at the event loop's next turn after construction.

#include <QDateTime>
#include <QException>
#include <QFuture>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVector>
#include <functional>
#include <optional>

class QNetworkReply;
class QFile;

namespace corvane {

struct DownloadingError {
    enum class Kind { timeout, network, response, io, cancelled, insecure, missing };
    Kind kind = Kind::network;
    int httpStatus = 0;  // response: the status received
    QString cause;       // the transport's or the file system's message; missing: the path
    QString describe() const;
};

// The exception a fetch's future carries when its run fails.
class DownloadFailure : public QException {
public:
    explicit DownloadFailure(DownloadingError error) : error_(std::move(error)) {}
    const DownloadingError& error() const { return error_; }
    void raise() const override { throw *this; }
    DownloadFailure* clone() const override { return new DownloadFailure(*this); }
    const char* what() const noexcept override { return "download failed"; }

private:
    DownloadingError error_;
};

class Downloader : public QObject {
    Q_OBJECT
public:
    enum class CachePolicy {
        reloadIgnoringLocalCacheData,
        returnCacheDataIfUnmodifiedElseLoad,
        returnCacheDataElseLoad
    };

    struct Item {
        QUrl url;
        QString destination;
        std::optional<CachePolicy> cachePolicy;
        std::optional<double> timeoutInterval;
        QHash<QString, QString> requestHeaders;
    };
    // The most bytes item `index` may have, asked when its transfer starts (so
    // it can come from an earlier item); a longer body fails the run. Set before the run starts.
    using SizeLimit = std::function<std::optional<qint64>()>;
    void setSizeLimit(qsizetype index, SizeLimit limit);

    struct Progress {
        qint64 bytesDownloaded = 0;
        std::optional<qint64> bytesExpectedToDownload;
        qint64 itemIndex = 0;
        qint64 numberOfItems = 0;
        qint64 bytesDownloadedForItem = 0;
        std::optional<qint64> bytesExpectedToDownloadForItem;
        float fractionCompleted() const;
    };

    // Empty error: success.
    using Result = std::optional<DownloadingError>;

    Downloader(QVector<Item> items, bool expectsPreciseProgress, CachePolicy cachePolicy, double timeoutInterval,
               QHash<QString, QString> requestHeaders = {}, QObject* parent = nullptr);
    // From plain pairs of URL and destination.
    static Downloader* fromPairs(const QVector<QPair<QUrl, QString>>& pairs, bool expectsPreciseProgress,
                                 CachePolicy cachePolicy, double timeoutInterval,
                                 QHash<QString, QString> requestHeaders = {}, QObject* parent = nullptr);
    ~Downloader() override;

    const QVector<Item>& items() const { return items_; }
    std::optional<Progress> currentProgress() const;
    const std::optional<Result>& result() const { return result_; }

    void onProgress(std::function<void(const Progress&)> handler);
    void onProgressValues(
        std::function<void(qint64, std::optional<qint64>, qint64, qint64, std::optional<qint64>)> handler);
    void onBytesProgress(std::function<void(qint64, std::optional<qint64>)> handler);
    void onFractionProgress(std::function<void(float)> handler);
    // Calls `handler` with the run's result: at once when it has ended.
    void completion(std::function<void(const Result&)> handler);
    void cancel();

    // The run's end as a future: finished on success, holding a DownloadFailure
    // otherwise. Cancelling the future (from any thread) cancels the run on the
    // main thread; once the run has ended, cancelling changes nothing.
    QFuture<void> waitForCompletion();

    // How a fetch reports progress: one of the registration forms, or none.
    struct Observer {
        std::function<void(Downloader&)> attach;
        static Observer progress(std::function<void(const Progress&)> h);
        static Observer values(
            std::function<void(qint64, std::optional<qint64>, qint64, qint64, std::optional<qint64>)> h);
        static Observer bytes(std::function<void(qint64, std::optional<qint64>)> h);
        static Observer fraction(std::function<void(float)> h);
    };
    // One call: a downloader of the items with the observer registered before
    // the run starts, awaited as by waitForCompletion; the downloader is
    // released when its run ends.
    static QFuture<void> fetch(QVector<Item> items, const Observer& observer, bool expectsPreciseProgress,
                               CachePolicy cachePolicy, double timeoutInterval,
                               QHash<QString, QString> requestHeaders = {});
    static QFuture<void> fetch(const QVector<QPair<QUrl, QString>>& pairs, const Observer& observer,
                               bool expectsPreciseProgress, CachePolicy cachePolicy, double timeoutInterval,
                               QHash<QString, QString> requestHeaders = {});

    // The network is reached through this manager (tests point it elsewhere).
    QNetworkAccessManager* network() { return &network_; }
    // Outside addresses must be https; plain http only to this machine; file:
    // URLs name files on this machine.
    static bool isAllowedUrl(const QUrl& url);

private:
    void start();
    // True once the run has its result; a cancel asked for meanwhile ends it here.
    bool stopped();
    void probeNext();
    void fetchNext();
    void fetch(const Item& item);
    void copyLocal(const Item& item);
    void copySlice(QFile* source, const Item& item);
    void finishCopy(QFile* source, const Item& item, const std::optional<DownloadingError>& error);
    void finishTransfer(QNetworkReply* reply, const Item& item);
    // Writes all of `data` or sets writeError_.
    bool writeAll(QFile* part, const QByteArray& data);
    // False (and overLimit_ set) when `data` would take the file past its limit.
    bool withinLimit(QFile* part, const QByteArray& data);
    DownloadingError overLimitError() const;
    void complete(const Result& result);
    void report();
    CachePolicy policyOf(const Item& item) const;
    QNetworkRequest requestFor(const Item& item, const std::optional<QDateTime>& ifModifiedSince) const;
    [[nodiscard]] std::optional<DownloadingError> errorOf(QNetworkReply* reply) const;

    QVector<Item> items_;
    bool expectsPreciseProgress_;
    CachePolicy cachePolicy_;
    double timeoutInterval_;
    QHash<QString, QString> requestHeaders_;

    QNetworkAccessManager network_;
    QVector<std::function<void(const Progress&)>> progressHandlers_;
    QVector<std::function<void(const Result&)>> completionHandlers_;
    std::optional<qint64> bytesDownloaded_;
    std::optional<qint64> bytesExpectedToDownload_;
    qint64 bytesDownloadedForItem_ = 0;
    std::optional<qint64> bytesExpectedToDownloadForItem_;
    std::optional<Result> result_;
    int currentItemIndex_ = 0;
    QVector<bool> notModified_;
    QVector<std::optional<qint64>> lengths_;
    QPointer<QNetworkReply> currentTask_;
    QFile* partFile_ = nullptr;
    QFile* localSource_ = nullptr;     // the file: item being copied
    QString writeError_;               // why the current transfer's file couldn't be written
    QVector<SizeLimit> sizeLimits_;    // by item
    std::optional<qint64> sizeLimit_;  // of the current item
    bool overLimit_ = false;           // its body passed sizeLimit_
    bool isCancelled_ = false;
};

// The HTTP date form (IMF-fixdate): "Sun, 06 Nov 1994 08:49:37 GMT".
QString httpDate(const QDateTime& time);
std::optional<QDateTime> parseHttpDate(const QString& text);

}  // namespace corvane
