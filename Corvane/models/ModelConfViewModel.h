#pragma once
// The model catalogue behind the models pane: the model records in catalogue
// order, the table's selection, and the three actions of a row: download a
// model's archive with its origin's manifest (then verify against the
// manifest's digest, unpack, compile and notify), stop the running
// download, delete a model's files. One download at a time in the process.
// Main thread only; the unpacking and compiling run on a pool thread.
//
// A record becomes downloaded only after every model file of it compiled; a
// failed compile leaves it in error with the message and removes what was
// installed; any other failure returns it to notDownload with the message.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/Downloader.h"
#include "models/ModelSources.h"
#include "store/RModel.h"

namespace corvane {

struct InstallOutcome;

class ModelConfViewModel : public QObject {
    Q_OBJECT
public:
    // Reads the catalogue once (records added later are not listed) and makes
    // sure the models folder exists.
    explicit ModelConfViewModel(QObject* parent = nullptr);
    ~ModelConfViewModel() override;

    // The listed records with their latest stored values.
    const std::vector<RModel>& models() const { return models_; }
    std::optional<RModel> model(qint64 key) const;
    int row(qint64 key) const;  // -1 when not listed

    std::optional<qint64> selection() const { return selection_; }
    void setSelection(std::optional<qint64> key);

    // A download or its installation is running.
    bool isBusy() const { return currentDownloader_ || installing_; }
    Downloader* currentDownloader() const { return currentDownloader_; }

    // The view model whose download or installation runs, in this process;
    // none when idle. Downloads and stops of every view model go through it.
    static ModelConfViewModel* runningDownload();

    void download(const RModel& model, const QString& baseURL);
    void download(const RModel& model, ModelSource source);
    void cancelDownload(const RModel& model);
    void deleteModel(const RModel& model);

    // The request time-out of downloads, 60 s unless changed (tests).
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    // The model files of a key beyond its own: the parts of models made of several files.
    static QStringList extraNames(const QString& modelKey);
    // The names compiled after a download: the extra names, else the key.
    static QStringList compileNames(const QString& modelKey);
    // Removes every file of the model that a download or installation leaves;
    // failures are ignored.
    static void removeModelFiles(const RModel& model);
    static void removeModelFilePair(const QString& name);
    // Where a download puts the origin's manifest beside the archive.
    static QString manifestPath(const RModel& model);

signals:
    void selectionChanged();
    // A listed record changed (its row in models()).
    void modelChanged(int row);
    // A download of `modelKey` began: the other rows wait for its end.
    void downloadStarted(const QString& modelKey);
    // The download of `modelKey` ended: installed, failed or cancelled.
    void downloadEnded(const QString& modelKey);

private:
    void onDownloadEnded(quint64 generation, const RModel& model, const QString& baseURL, bool cancelled,
                         const QString& error);
    // The digest the origin's manifest (downloaded beside the archive) gives the model's archive.
    static std::optional<QString> digestFromManifest(const RModel& model, const QString& baseURL, QString* error);
    void startInstall(quint64 generation, const RModel& model, const QString& digest);
    void onInstalled(quint64 generation, const RModel& model, const InstallOutcome& outcome);
    void failDownload(const RModel& model, ModelState state, const QString& message);

    std::optional<qint64> selection_;
    std::vector<RModel> models_;
    QPointer<Downloader> currentDownloader_;
    QString currentModelKey_;  // the model being downloaded or installed
    // Which download the references belong to: a late end of an older one clears nothing.
    quint64 generation_ = 0;
    bool installing_ = false;
    bool installCancelled_ = false;
    double timeoutInterval_ = 60;
};

}  // namespace corvane
