/*
 * Starts a load for each picked item and copies what arrives into the task's folder. The thread
 * only makes the folder and starts the loads; providers then call back on threads of their own,
 * through weak references to Core. There a finished load is copied under a file lock, recorded and
 * counted, and the item that completes the count posts the final report. Core's mutex guards the
 * shared state, and delegates are called on the main thread with no lock held.
 */
#include "TesselKit/services/PhotoTask.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMutex>
#include <QVector>
#include <QtConcurrent/QtConcurrentRun>
#include "TesselKit/foundation/KitConsole.h"
#include "TesselKit/foundation/MainThread.h"

namespace tessel {

namespace {

void say(const QString& line) { printLine(line); }

class FilePickerItem : public PickedItemProvider {
public:
    explicit FilePickerItem(QString path) : path_(std::move(path)) {}
    // "cat.png" gives "public.png" and a name without suffix gives "public.data". The list is
    // never empty, so these items always get a load.
    QStringList registeredTypeIdentifiers() const override {
        return QFileInfo(path_).suffix().isEmpty() ? QStringList{QStringLiteral("public.data")}
                                                  : QStringList{QStringLiteral("public.") + QFileInfo(path_).suffix()};
    }
    // Hands over the original path, whichever type is asked for; nothing is read or copied here,
    // so progress jumps straight to 1.0. An unreadable file goes to done without any progress.
    void loadFileRepresentation(const QString&, std::function<void(double)> progress,
                                std::function<void(const QString&, const QString&)> done) override {
        // The worker captures this copy and not the object, so it can run on after the provider is
        // gone.
        const QString path = path_;
        (void)QtConcurrent::run([path, progress, done] {
            if (!QFileInfo(path).isReadable())
                return done(QString(), QStringLiteral("The file \"%1\" couldn't be read.").arg(path));
            progress(1.0);
            done(path, QString());
        });
    }

private:
    QString path_;
};

}  // namespace

// Everything a load touches. The task owns it; loads hold it weakly, so a load
// that settles after the task is gone is dropped, and reports posted to the main
// thread check that the task still wants them.
struct PhotoTask::Core : std::enable_shared_from_this<PhotoTask::Core> {
    explicit Core(int total) : total(total) {}

    void loadFinished(const QString& file, const QString& error);
    QString destinationFor(const QString& folder, const QString& name) const;
    void itemFinished(bool isError);
    void progress(int slot, double fraction);
    void updateProgress();
    // Runs `fn` with the delegate on the main thread, unless the task was released by then.
    void onMain(std::function<void(PhotoTaskDelegate&)> fn);

    // Fixed before any load starts, which is why it may be read without the lock. Items without a
    // type count too.
    const int total;
    // Lock order: mutex may be taken while this one is held, never the other way round.
    QMutex fileMutex;      // the file-processing queue: copies one at a time
    // Not recursive: destinationFor(), itemFinished() and updateProgress() lock it themselves, so
    // call them without holding it. It is mutable because destinationFor() is const.
    mutable QMutex mutex;  // guards everything below: loads report from any thread
    std::shared_ptr<PhotoTaskDelegate> delegate;
    bool released = false;
    // Empty until run() has made the folder, and it stays empty if that fails; loadFinished() then
    // settles each item as failed.
    QUrl docTmpDir;
    QList<QUrl> finalResults;
    int currentFinishedCount = 0;
    int currentErrorCount = 0;
    // The index is the slot given out in loadPickResults(), not the index in the pick list, since
    // items without a type get no slot.
    QVector<double> progressHub;  // fraction of each started load, in pick order
    bool finished = false;
};

std::shared_ptr<PickedItemProvider> filePickerItem(const QString& path) { return std::make_shared<FilePickerItem>(path); }

// The count is read from the member because the parameter has been moved from by then. This relies
// on pickResult_ being declared before core_.
PhotoTask::PhotoTask(QList<std::shared_ptr<PickedItemProvider>> pickResult, QObject* parent)
    : QThread(parent), pickResult_(std::move(pickResult)), core_(std::make_shared<Core>(int(pickResult_.size()))) {}

PhotoTask::~PhotoTask() {
    // run() uses the members, so it has to end first. This does not wait for the loads themselves;
    // one that is calling back may keep Core alive a little longer, and the released flag tells it
    // to stop.
    wait();
    {
        QMutexLocker lock(&core_->mutex);
        core_->released = true;
        core_->delegate.reset();
    }
    say(QStringLiteral("Photo task released"));
}

// Reports look the delegate up when they are delivered, so one that is already queued goes to the
// delegate set last.
void PhotoTask::setDelegate(std::shared_ptr<PhotoTaskDelegate> delegate) {
    QMutexLocker lock(&core_->mutex);
    core_->delegate = std::move(delegate);
}

QUrl PhotoTask::docTmpDir() const {
    QMutexLocker lock(&core_->mutex);
    return core_->docTmpDir;
}

// A copy taken under the lock; while loads are still running it holds only the files copied so
// far.
QList<QUrl> PhotoTask::finalResults() const {
    QMutexLocker lock(&core_->mutex);
    return core_->finalResults;
}

// The end of this thread means that the loads were started, not that they are done. Completion is
// told by photoTaskFinished().
void PhotoTask::run() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        return;
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral("-FS")
                         + QString::number(pickResult_.size());
    const QString folder = docs + QStringLiteral("/TMP/") + name;
    // A failure here does not stop the task: the loads still start and settle as failed, so the
    // delegate gets its final report, with an empty folder.
    if (QDir().mkpath(folder)) {
        QMutexLocker lock(&core_->mutex);
        core_->docTmpDir = QUrl::fromLocalFile(folder);
    } else {
        say(QStringLiteral("You don't have permission to save the file \"%1\".").arg(name));
    }
    // Has to come after docTmpDir is set, because a load can finish at once and then reads it.
    loadPickResults();
}

void PhotoTask::loadPickResults() {
    const std::weak_ptr<Core> weak = core_;
    for (int i = 0; i < pickResult_.size(); ++i) {
        const auto& provider = pickResult_[i];
        const QStringList types = provider->registeredTypeIdentifiers();
        if (types.isEmpty()) {
            // No load will ever report for this item, so it is settled here; otherwise the count
            // could not reach the total.
            core_->itemFinished(true);
            continue;
        }
        // The slot is reserved before the load starts, since a provider may report progress from
        // within the call itself.
        int slot;
        {
            QMutexLocker lock(&core_->mutex);
            slot = int(core_->progressHub.size());
            core_->progressHub << 0.0;
        }
        provider->loadFileRepresentation(
            types.first(),
            [weak, slot](double f) {
                // Locking the weak reference keeps Core alive for the length of this call, even if
                // the task is deleted meanwhile.
                if (const auto core = weak.lock())
                    core->progress(slot, f);
            },
            [weak](const QString& file, const QString& error) {
                if (const auto core = weak.lock())
                    core->loadFinished(file, error);
            });
    }
}

void PhotoTask::Core::progress(int slot, double fraction) {
    {
        QMutexLocker lock(&mutex);
        // The hub is emptied when the last item settles, so a late fraction must be dropped and
        // not written to its old slot.
        if (finished || released || slot >= progressHub.size())
            return;
        progressHub[slot] = fraction;
    }
    // Called after the lock is released, as updateProgress() takes the same mutex.
    updateProgress();
}

void PhotoTask::Core::onMain(std::function<void(PhotoTaskDelegate&)> fn) {
    const std::weak_ptr<Core> weak = weak_from_this();
    postToMain([weak, fn = std::move(fn)] {
        const auto core = weak.lock();
        if (!core)
            return;
        // This copy keeps the delegate alive while fn runs outside the lock. The lock must be free
        // by then, because a delegate may well call finalResults() or docTmpDir(), which take it.
        std::shared_ptr<PhotoTaskDelegate> delegate;
        {
            QMutexLocker lock(&core->mutex);
            if (!core->released)
                delegate = core->delegate;
        }
        if (delegate)
            fn(*delegate);
    });
}

void PhotoTask::Core::loadFinished(const QString& file, const QString& error) {
    if (!error.isEmpty())
        say(error);
    // The file decides, not the error: a load that delivers both is logged and still copied.
    if (file.isEmpty())
        return itemFinished(true);
    QUrl folder;
    {
        QMutexLocker lock(&mutex);
        // Nobody is left to report to, so the item is not even counted.
        if (released)
            return;
        folder = docTmpDir;
    }
    if (folder.isEmpty())
        return itemFinished(true);  // no folder to copy into: settled as failed
    // One copy at a time: two items may carry the same name.
    QMutexLocker files(&fileMutex);
    // The file lock is held from choosing the name until the result is recorded. Otherwise two
    // items named "a.jpg" could both find the name free.
    const QString dest = destinationFor(folder.toLocalFile(), QFileInfo(file).fileName());
    // A file found here was not recorded by this task, and QFile::copy() does not overwrite, so it
    // is removed first.
    if (QFileInfo::exists(dest) && !QFile::remove(dest)) {
        itemFinished(true);
        return say(QStringLiteral("\"%1\" couldn't be removed.").arg(dest));
    }
    if (!QFile::copy(file, dest)) {
        itemFinished(true);
        return say(QStringLiteral("\"%1\" couldn't be copied.").arg(QFileInfo(file).fileName()));
    }
    {
        // Recorded before itemFinished(), because the last item's call takes the snapshot that the
        // delegate receives.
        QMutexLocker lock(&mutex);
        finalResults << QUrl::fromLocalFile(dest);
    }
    itemFinished(false);
}

QString PhotoTask::Core::destinationFor(const QString& folder, const QString& name) const {
    // A name an earlier item of this task already took gets a number, so no
    // picked file replaces another one.
    const auto taken = [this](const QString& path) {
        QMutexLocker lock(&mutex);
        return finalResults.contains(QUrl::fromLocalFile(path));
    };
    const QString first = folder + QLatin1Char('/') + name;
    if (!taken(first))
        return first;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
    for (int n = 2;; ++n) {
        const QString candidate = folder + QLatin1Char('/') + base + QStringLiteral(" %1").arg(n) + suffix;
        // Unlike the first name, a numbered one must also be unused on disk, so it replaces
        // nothing.
        if (!taken(candidate) && !QFileInfo::exists(candidate))
            return candidate;
    }
}

void PhotoTask::Core::itemFinished(bool isError) {
    QList<QUrl> results;
    QUrl folder;
    {
        QMutexLocker lock(&mutex);
        (isError ? currentErrorCount : currentFinishedCount) += 1;
        // Counting and testing happen under one lock and each item settles once, so exactly one
        // call gets past this: with three items, 1/3 and 2/3 return and 3/3 goes on.
        if (float(currentFinishedCount + currentErrorCount) / float(total) != 1.0f)
            return;
        finished = true;
        progressHub.clear();
        // The files are in the order their copies finished, which can differ from the pick order.
        results = finalResults;
        folder = docTmpDir;
    }
    onMain([results, folder](PhotoTaskDelegate& d) { d.photoTaskFinished(results, folder); });
}

// Failed items count as 1 and started loads as their fraction: of four items, one failed without a
// load and two half done give (1 + 1.0) / 4 = 0.5. A failure alone posts nothing; it shows with
// the next progress report of a load.
void PhotoTask::Core::updateProgress() {
    float fraction;
    {
        QMutexLocker lock(&mutex);
        double sum = 0;
        for (double f : progressHub)
            sum += f;
        // A failed item whose load had already completed counts twice: keep the figure a share.
        fraction = std::min(1.0f, (float(currentErrorCount) + float(sum)) / float(total));
    }
    onMain([fraction](PhotoTaskDelegate& d) { d.photoTaskProgress(fraction); });
}

}  // namespace tessel
