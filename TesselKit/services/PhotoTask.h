#pragma once
// Copies the items a user picked into a new folder of the Documents folder
// ("TMP/yyyyMMdd-HHmmss-FS<n>"), on a thread of its own, and reports the
// loading progress and, once every item is settled, which files arrived.
// There is no photo library here: picked items come from a provider (a file
// picker's choice, or a test's).

#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>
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

// Loads report to a state the task shares with them: a load that ends after the
// task was deleted finds it released and does nothing.
class PhotoTask : public QThread {
    Q_OBJECT
public:
    explicit PhotoTask(QList<std::shared_ptr<PickedItemProvider>> pickResult, QObject* parent = nullptr);
    ~PhotoTask() override;

    void setDelegate(std::shared_ptr<PhotoTaskDelegate> delegate);
    QUrl docTmpDir() const;
    QList<QUrl> finalResults() const;

protected:
    void run() override;

private:
    struct Core;
    void loadPickResults();

    QList<std::shared_ptr<PickedItemProvider>> pickResult_;
    std::shared_ptr<Core> core_;
};

}  // namespace tessel
