#include "TesselKit/services/PhotoTask.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include "TesselKit/foundation/KitConsole.h"
#include "TesselKit/foundation/MainThread.h"

namespace tessel {

namespace {

void say(const QString& line) { printLine(line); }

class FilePickerItem : public PickedItemProvider {
public:
    explicit FilePickerItem(QString path) : path_(std::move(path)) {}
    QStringList registeredTypeIdentifiers() const override {
        return QFileInfo(path_).suffix().isEmpty() ? QStringList{QStringLiteral("public.data")}
                                                  : QStringList{QStringLiteral("public.") + QFileInfo(path_).suffix()};
    }
    void loadFileRepresentation(const QString&, std::function<void(double)> progress,
                                std::function<void(const QString&, const QString&)> done) override {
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

std::shared_ptr<PickedItemProvider> filePickerItem(const QString& path) { return std::make_shared<FilePickerItem>(path); }

PhotoTask::PhotoTask(QList<std::shared_ptr<PickedItemProvider>> pickResult, QObject* parent)
    : QThread(parent), pickResult_(std::move(pickResult)) {}

PhotoTask::~PhotoTask() {
    wait();
    say(QStringLiteral("Photo task released"));
}

QUrl PhotoTask::docTmpDir() const {
    QMutexLocker lock(&mutex_);
    return docTmpDir_;
}

QList<QUrl> PhotoTask::finalResults() const {
    QMutexLocker lock(&mutex_);
    return finalResults_;
}

void PhotoTask::run() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        return;
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral("-FS")
                         + QString::number(pickResult_.size());
    const QString folder = docs + QStringLiteral("/TMP/") + name;
    if (QDir().mkpath(folder)) {
        QMutexLocker lock(&mutex_);
        docTmpDir_ = QUrl::fromLocalFile(folder);
    } else {
        say(QStringLiteral("You don't have permission to save the file \"%1\".").arg(name));
    }
    loadPickResults();
}

void PhotoTask::loadPickResults() {
    for (int i = 0; i < pickResult_.size(); ++i) {
        const auto& provider = pickResult_[i];
        const QStringList types = provider->registeredTypeIdentifiers();
        if (types.isEmpty()) {
            itemFinished(true);
            continue;
        }
        int slot;
        {
            QMutexLocker lock(&mutex_);
            slot = progressHub_.size();
            progressHub_ << 0.0;
        }
        provider->loadFileRepresentation(
            types.first(),
            [this, slot](double f) {
                {
                    QMutexLocker lock(&mutex_);
                    if (finished_ || slot >= progressHub_.size())
                        return;
                    progressHub_[slot] = f;
                }
                updateProgress();
            },
            [this](const QString& file, const QString& error) { loadFinished(file, error); });
    }
}

void PhotoTask::loadFinished(const QString& file, const QString& error) {
    if (!error.isEmpty())
        say(error);
    if (file.isEmpty())
        return itemFinished(true);
    const QUrl folder = docTmpDir();
    if (folder.isEmpty())
        return itemFinished(true);  // no folder to copy into: settled as failed
    // One copy at a time: two items may carry the same name.
    QMutexLocker files(&fileMutex_);
    const QString dest = destinationFor(folder.toLocalFile(), QFileInfo(file).fileName());
    if (QFileInfo::exists(dest) && !QFile::remove(dest)) {
        itemFinished(true);
        return say(QStringLiteral("\"%1\" couldn't be removed.").arg(dest));
    }
    if (!QFile::copy(file, dest)) {
        itemFinished(true);
        return say(QStringLiteral("\"%1\" couldn't be copied.").arg(QFileInfo(file).fileName()));
    }
    {
        QMutexLocker lock(&mutex_);
        finalResults_ << QUrl::fromLocalFile(dest);
    }
    itemFinished(false);
}

QString PhotoTask::destinationFor(const QString& folder, const QString& name) const {
    // A name an earlier item of this task already took gets a number, so no
    // picked file replaces another one.
    const auto taken = [this](const QString& path) {
        QMutexLocker lock(&mutex_);
        return finalResults_.contains(QUrl::fromLocalFile(path));
    };
    const QString first = folder + QLatin1Char('/') + name;
    if (!taken(first))
        return first;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
    for (int n = 2;; ++n) {
        const QString candidate = folder + QLatin1Char('/') + base + QStringLiteral(" %1").arg(n) + suffix;
        if (!taken(candidate) && !QFileInfo::exists(candidate))
            return candidate;
    }
}

void PhotoTask::itemFinished(bool isError) {
    postToMain([this, isError] {
        QList<QUrl> results;
        QUrl folder;
        {
            QMutexLocker lock(&mutex_);
            (isError ? currentErrorCount_ : currentFinishedCount_) += 1;
            if (float(currentFinishedCount_ + currentErrorCount_) / float(pickResult_.size()) != 1.0f)
                return;
            finished_ = true;
            progressHub_.clear();
            results = finalResults_;
            folder = docTmpDir_;
        }
        if (delegate_)
            delegate_->photoTaskFinished(results, folder);
    });
}

void PhotoTask::updateProgress() {
    float fraction;
    {
        QMutexLocker lock(&mutex_);
        double sum = 0;
        for (double f : progressHub_)
            sum += f;
        // A failed item whose load had already completed counts twice: keep the figure a share.
        fraction = std::min(1.0f, (float(currentErrorCount_) + float(sum)) / float(pickResult_.size()));
    }
    postToMain([this, fraction] {
        if (delegate_)
            delegate_->photoTaskProgress(fraction);
    });
}

}  // namespace tessel
