#pragma once
// Copies the items a user picked into a new folder of the Documents folder
// ("TMP/yyyyMMdd-HHmmss-FS<n>"), on a thread of its own, and reports the
// loading progress and, once every item is settled, which files arrived.
// There is no photo library here: picked items come from a provider (a file
// picker's choice, or a test's).

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QVector>
#include <functional>
#include <memory>

namespace tessel {

// One picked item: its type identifiers and a loader of its file representation.
class PickedItemProvider {
public:
    virtual ~PickedItemProvider() = default;
    virtual QStringList registeredTypeIdentifiers() const = 0;
    // Calls `progress` with fractions of the load, then `done` once with the
    // delivered file (empty when none) and an error text (empty when none).
    // Both may be called from any thread.
    virtual void loadFileRepresentation(const QString& type, std::function<void(double)> progress,
                                        std::function<void(const QString& file, const QString& error)> done) = 0;
};

// A file chosen in a file picker: delivered as it is, on a worker thread.
std::shared_ptr<PickedItemProvider> filePickerItem(const QString& path);

class PhotoTaskDelegate {
public:
    virtual ~PhotoTaskDelegate() = default;
    virtual void photoTaskProgress(float fraction) = 0;
    virtual void photoTaskFinished(const QList<QUrl>& results, const QUrl& folder) = 0;
};

class PhotoTask : public QThread {
    Q_OBJECT
public:
    explicit PhotoTask(QList<std::shared_ptr<PickedItemProvider>> pickResult, QObject* parent = nullptr);
    ~PhotoTask() override;

    void setDelegate(std::shared_ptr<PhotoTaskDelegate> delegate) { delegate_ = std::move(delegate); }
    QUrl docTmpDir() const;
    QList<QUrl> finalResults() const;

protected:
    void run() override;

private:
    void loadPickResults();
    void loadFinished(const QString& file, const QString& error);
    QString destinationFor(const QString& folder, const QString& name) const;
    void itemFinished(bool isError);
    void updateProgress();

    QList<std::shared_ptr<PickedItemProvider>> pickResult_;
    std::shared_ptr<PhotoTaskDelegate> delegate_;
    QMutex fileMutex_;      // the file-processing queue: copies one at a time
    mutable QMutex mutex_;  // guards everything below: loads report from any thread
    QUrl docTmpDir_;
    QList<QUrl> finalResults_;
    int currentFinishedCount_ = 0;
    int currentErrorCount_ = 0;
    QVector<double> progressHub_;  // fraction of each started load, in pick order
    bool finished_ = false;
};

}  // namespace tessel
