/*
 * Runs a model's download from button to usable files and keeps the stored record in step.
 * download() fetches the manifest and the archive, onDownloadEnded() takes the digest from the
 * manifest, startInstall() hands the archive to a pool thread, and onInstalled() writes the final
 * state back on the main thread. The steps are tied together by generation_: a stop raises it, so
 * a late result carrying an older number is cleaned up instead of recorded. State is written to
 * the database, whose modelChanged signal then refreshes the cached rows.
 */
#include "models/ModelConfViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "models/Downloader.h"
#include "models/ModelInstaller.h"
#include "runner/AIKit.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// One write transaction on the stored record; nothing when it is gone.
template <class Change>
void writeModel(qint64 key, Change change) {
    // The change is applied to the record as stored now, not to the caller's copy, so a callback
    // sets just the fields it means to alter. A progress write therefore can't bring back an older
    // state.
    WriteTransaction txn;
    if (auto live = txn.db().model(key)) {
        change(*live);
        txn.update(*live);
    }
}

// A failed removal is logged and swallowed, so a cleanup made of several removals goes on with the
// next path.
void removeQuietly(const QString& path) {
    try {
        AIKit::removeFileIfExists(path);
    } catch (const tessel::TextError& e) {
        LogMan::shared().warn(e.text());
    }
}

// The view model whose download runs, if any. A pane made again (the
// preferences showed another pane meanwhile) has a view model of its own; its
// stop and its next download must still reach the running one, or a second
// download of the same archive could run beside it.
QPointer<ModelConfViewModel>& downloadOwner() {
    // The QPointer turns null when its view model is destroyed, so a closed pane leaves no
    // dangling owner behind.
    static QPointer<ModelConfViewModel> owner;
    return owner;
}

// The caps are 1 MiB for the manifest and 2 GiB for the archive. The latter is shifted as qint64
// because 2 << 30 doesn't fit a 32-bit int.
constexpr qint64 kMaxManifestBytes = 1 << 20;
constexpr qint64 kMaxArchiveBytes = qint64(2) << 30;

// The archive's size as the manifest just fetched lists it; a manifest that
// doesn't list it is refused after the download, which stays within the cap.
qint64 listedArchiveSize(const RModel& model) {
    QFile f(ModelConfViewModel::manifestPath(model));
    const auto manifest = f.open(QIODevice::ReadOnly) ? OriginManifest::parse(f.read(kMaxManifestBytes)) : std::nullopt;
    // Without a manifest the iterator is a default one that must not be compared or dereferenced,
    // hence the manifest test first in the condition below.
    const auto entry =
        manifest ? manifest->entries.constFind(model.modelKey) : QHash<QString, ManifestEntry>::const_iterator();
    // A listed 3 GiB is cut to the 2 GiB cap, a listed 5 MiB is used as it stands, and a size of 0
    // or less counts as not listed.
    if (manifest && entry != manifest->entries.constEnd() && entry->size > 0)
        return std::min(entry->size, kMaxArchiveBytes);
    return kMaxArchiveBytes;
}

void ensureModelsFolder() {
    const QString folder = AIKit::modelsFolderPath();
    if (QFileInfo(folder).isDir())
        return;
    LogMan::shared().info(QStringLiteral("Models directory not exist, auto create now"));
    if (QDir().mkpath(folder))
        LogMan::shared().info(QStringLiteral("Created success"));
    else
        LogMan::shared().error(QStringLiteral("Can't init models directory"));
}

}  // namespace

// The list is filled before the signal is connected, and later changes replace single entries in
// place. Row numbers thus stay valid for the life of the view model.
ModelConfViewModel::ModelConfViewModel(QObject* parent) : QObject(parent) {
    Database& db = MDBHelper::shared().database();
    models_ = db.models(Query().sortBy(QStringLiteral("mOrder")));
    connect(&db, &Database::modelChanged, this, [this, &db](qint64 key) {
        const int r = row(key);
        if (r < 0)
            return;
        // A record that is gone from the database keeps its last cached values and its row.
        if (auto m = db.model(key)) {
            models_[size_t(r)] = *m;
            emit modelChanged(r);
        }
    });
    ensureModelsFolder();
}

ModelConfViewModel::~ModelConfViewModel() = default;

std::optional<RModel> ModelConfViewModel::model(qint64 key) const {
    const int r = row(key);
    return r < 0 ? std::nullopt : std::optional<RModel>(models_[size_t(r)]);
}

// Callers must test for -1 before they index models_, since the cast to size_t would turn it into
// a huge index.
int ModelConfViewModel::row(qint64 key) const {
    for (size_t i = 0; i < models_.size(); ++i)
        if (models_[i].key == key)
            return int(i);
    return -1;
}

// Setting the same key again emits nothing, so a listener that writes the selection back doesn't
// start a loop.
void ModelConfViewModel::setSelection(std::optional<qint64> key) {
    if (selection_ == key)
        return;
    selection_ = key;
    emit selectionChanged();
}

// These names steer both installation and removal: for a key with extra names, the archive must
// hold an .onnx file for each of them, and removeModelFiles() deletes each pair.
QStringList ModelConfViewModel::extraNames(const QString& modelKey) {
    if (isSketchModel(modelKey))
        return {QStringLiteral("pen1_256"), QStringLiteral("pen1_512"), QStringLiteral("pen1_1024")};
    if (isAnimeModel(modelKey))
        return {QStringLiteral("animeganA"),
                QStringLiteral("animeganB"),
                QStringLiteral("animeganC"),
                QStringLiteral("anime_ochre_v2_512_colorful"),
                QStringLiteral("anime_ochre_v2_1024_colorful"),
                QStringLiteral("anime_ochre_v2_1536_colorful"),
                QStringLiteral("anime_Azure_v2_512_colorful"),
                QStringLiteral("anime_Azure_v2_1024_colorful"),
                QStringLiteral("anime_Azure_v2_1536_colorful")};
    return {};
}

QStringList ModelConfViewModel::compileNames(const QString& modelKey) {
    const QStringList extra = extraNames(modelKey);
    return extra.isEmpty() ? QStringList{modelKey} : extra;
}

void ModelConfViewModel::removeModelFilePair(const QString& name) {
    const QString base = AIKit::modelsFolderPath() + QLatin1Char('/') + name;
    removeQuietly(base + QStringLiteral(".onnx"));
    removeQuietly(base + QStringLiteral(".onnxc"));
}

// Each step stands alone, so this also works on a half-finished download or installation. The
// isFile and isDir tests guard the kind of path as well: an empty fileName would yield the models
// folder itself, which isFile rejects.
void ModelConfViewModel::removeModelFiles(const RModel& model) {
    const QString folder = AIKit::modelsFolderPath();
    const QString file = folder + QLatin1Char('/') + model.fileName;
    if (QFileInfo(file).isFile())
        removeQuietly(file);
    if (QFileInfo(model.archivePath()).isFile())
        removeQuietly(model.archivePath());
    removeQuietly(manifestPath(model));
    const QString metadata = folder + QStringLiteral("/__MACOSX");
    if (QFileInfo(metadata).isDir())
        removeQuietly(metadata);
    if (QFileInfo(model.compiledModelPath()).isDir())
        removeQuietly(model.compiledModelPath());
    removeQuietly(ModelInstaller::stagingFolder(folder, model.modelKey));
    for (const QString& name : extraNames(model.modelKey))
        removeModelFilePair(name);
}

void ModelConfViewModel::download(const RModel& model, ModelSource source) {
    const QString base = ModelSources::baseURL(source);
    if (base.isEmpty()) {
        // Only B can be unset: A falls back to the build's model folder.
        tessel::MacOSKit::showErrorAlert(AppText::get(QStringLiteral("textNoSecondModelOrigin")));
        return;
    }
    download(model, base);
}

// The key is part of the name, so manifests of different models don't collide: key "abc" gives
// "/.abc.manifest.json" in the models folder.
QString ModelConfViewModel::manifestPath(const RModel& model) {
    return AIKit::modelsFolderPath() + QStringLiteral("/.") + model.modelKey + QStringLiteral(".manifest.json");
}

// Consumes the manifest: the file is removed once read, whatever the outcome. A nullopt result
// comes with a non-empty text in *error, which onDownloadEnded() relies on.
std::optional<QString> ModelConfViewModel::digestFromManifest(const RModel& model, const QString& baseURL,
                                                              QString* error) {
    QFile f(manifestPath(model));
    // A file that can't be opened gives empty bytes and is left for the parser to refuse.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    removeQuietly(manifestPath(model));
    QString why;
    const auto manifest = OriginManifest::parse(bytes, &why);
    if (!manifest) {
        *error = QStringLiteral("The download origin's manifest can't be read: %1.").arg(why);
        return std::nullopt;
    }
    // Noted before the entry is looked up, so a readable manifest counts for its origin even when
    // it doesn't offer this model.
    ModelSources::noteManifest(baseURL, *manifest);
    const auto it = manifest->entries.constFind(model.modelKey);
    if (it == manifest->entries.constEnd() || it->file != model.fileName + QStringLiteral(".zip")) {
        *error = QStringLiteral("The download origin doesn't offer %1: its manifest lists no %2.zip.")
                     .arg(model.modelKey, model.fileName);
        return std::nullopt;
    }
    return it->sha256;
}

// The owner stays registered after its work ends, so isBusy() decides whether anything is running.
ModelConfViewModel* ModelConfViewModel::runningDownload() {
    ModelConfViewModel* owner = downloadOwner();
    return owner && owner->isBusy() ? owner : nullptr;
}

void ModelConfViewModel::download(const RModel& model, const QString& baseURL) {
    // The first test covers this view model, the second one that another pane created.
    if (isBusy() || runningDownload()) {
        tessel::MacOSKit::showErrorAlert(AppText::textCurrentHasUnfinishDownl());
        return;
    }
    // Checked before anything is removed or written, so a bad address leaves the installed files
    // and the record as they were.
    const QUrl url = model.downloadURL(baseURL);
    if (!url.isValid()) {
        tessel::MacOSKit::showErrorAlert(QStringLiteral("The download address \"%1\" is no valid URL.").arg(baseURL));
        return;
    }
    // Whatever an earlier download left goes first, so it can't mix with this one.
    removeModelFiles(model);
    const QString destination = model.archivePath();
    LogMan::shared().info(QStringLiteral("Model web: ") + url.toString());
    LogMan::shared().info(QStringLiteral("Model dest: ") + destination);
    writeModel(model.key, [](RModel& m) {
        m.progress = 0;
        m.state = ModelState::downloading;
    });

    // The origin's manifest first: it gives the digest and the size the archive must have.
    const QUrl manifestUrl(ModelSources::manifestURL(baseURL));
    // The order of the items matters: the size limits below address them by index, 0 for the
    // manifest and 1 for the archive. The manifest skips the local cache so that an old digest
    // isn't held against a newer archive.
    auto* downloader = new Downloader(
        {Downloader::Item{
             manifestUrl, manifestPath(model), Downloader::CachePolicy::reloadIgnoringLocalCacheData, std::nullopt, {}},
         Downloader::Item{url, destination, std::nullopt, std::nullopt, {}}},
        true, Downloader::CachePolicy::returnCacheDataIfUnmodifiedElseLoad, timeoutInterval_, {}, this);
    downloader->setSizeLimit(0, [] { return std::optional<qint64>(kMaxManifestBytes); });
    // Passed as a function because the manifest isn't on disk yet; its listed size can be read
    // only once item 0 has arrived.
    downloader->setSizeLimit(1, [model] { return std::optional<qint64>(listedArchiveSize(model)); });
    const qint64 key = model.key;
    downloader->onFractionProgress(
        [key](float fraction) { writeModel(key, [fraction](RModel& m) { m.progress = fraction; }); });
    // Example: the first download takes 1, a stop raises the counter to 2, and the next download
    // takes 3. When the end of the first arrives with 1, it no longer matches.
    const quint64 generation = ++generation_;
    QPointer<Downloader> finished(downloader);
    downloader->completion([this, generation, model, finished, baseURL](const Downloader::Result& result) {
        const bool cancelled = result && result->kind == DownloadingError::Kind::cancelled;
        const QString error = result ? result->describe() : QString();
        // Leaves the downloader's own completion before anything is torn down.
        QMetaObject::invokeMethod(
            this,
            [this, generation, model, finished, baseURL, cancelled, error] {
                // The call is queued, so the downloader may already be destroyed by now; the
                // QPointer tells.
                if (finished)
                    finished->deleteLater();
                onDownloadEnded(generation, model, baseURL, cancelled, error);
            },
            Qt::QueuedConnection);
    });
    // From here isBusy() is true. The signal comes last, so its listeners already find the owner
    // and the model key in place.
    currentDownloader_ = downloader;
    currentModelKey_ = model.modelKey;
    downloadOwner() = this;
    emit downloadStarted(model.modelKey);
}

void ModelConfViewModel::onDownloadEnded(quint64 generation, const RModel& model, const QString& baseURL,
                                         bool cancelled, const QString& error) {
    // Only this download's own references: a newer one may have started since.
    const bool current = generation == generation_;
    if (current)
        currentDownloader_ = nullptr;
    // A stopped or outdated download leaves the record alone, since cancelDownload() has already
    // written its state.
    if (cancelled || !current) {
        // The manifest may have arrived before the stop; a newer download of the same model keeps its own.
        if (!(isBusy() && currentModelKey_ == model.modelKey))
            removeQuietly(manifestPath(model));
        LogMan::shared().info(QStringLiteral("Model download task cancelled"));
        emit downloadEnded(model.modelKey);
        return;
    }
    QString failure = error;
    std::optional<QString> digest;
    // The manifest is read only after an error-free transfer; its own failure lands in the same
    // variable, so both kinds share the branch below.
    if (failure.isEmpty())
        digest = digestFromManifest(model, baseURL, &failure);
    if (!failure.isEmpty()) {
        removeQuietly(manifestPath(model));
        removeQuietly(model.archivePath());
        failDownload(model, ModelState::notDownload, failure);
        emit downloadEnded(model.modelKey);
        return;
    }
    // The digest has a value here, because a missing one would have set failure. downloadEnded
    // isn't emitted yet; onInstalled() does that.
    startInstall(generation, model, *digest);
}

void ModelConfViewModel::startInstall(quint64 generation, const RModel& model, const QString& digest) {
    // Set in the same main-thread call that cleared currentDownloader_, so no event in between can
    // see the view model idle and start a second download.
    installing_ = true;
    const InstallPlan plan{model.modelKey, model.archivePath(), AIKit::modelsFolderPath(), compileNames(model.modelKey),
                           digest};
    // The pool thread just carries this pointer along; it is tested and used on the main thread,
    // where the view model lives.
    QPointer<ModelConfViewModel> self(this);
    QThreadPool::globalInstance()->start([self, plan, generation, model] {
        const InstallOutcome outcome = ModelInstaller::install(plan);
        // To the main thread, not to the model: a model gone by then still has files to clean up.
        tessel::postToMain([self, generation, model, outcome] {
            if (self)
                self->onInstalled(generation, model, outcome);
            else if (!outcome.ok())
                removeModelFiles(model);
        });
    });
}

void ModelConfViewModel::onInstalled(quint64 generation, const RModel& model, const InstallOutcome& outcome) {
    installing_ = false;
    // installing_ kept new downloads out until now, so the removal can't hit files of a newer one.
    if (generation != generation_) {
        // Stopped while unpacking or compiling: the record stays paused, nothing stays installed.
        removeModelFiles(model);
        LogMan::shared().info(QStringLiteral("Model download task cancelled"));
        emit downloadEnded(model.modelKey);
        return;
    }
    if (!outcome.ok()) {
        removeModelFiles(model);
        // A compile failure marks the record as error, so its cell shows the message. Failures of
        // the other stages return it to notDownload.
        const bool compileFailed = outcome.failedAt == InstallOutcome::Stage::compile;
        // The engine's reason for refusing a model is for the log; the user
        // reads a sentence of the text table.
        if (compileFailed)
            LogMan::shared().error(outcome.message);
        failDownload(model, compileFailed ? ModelState::error : ModelState::notDownload,
                     compileFailed ? AppText::textCantInitAIModel() : outcome.message);
        emit downloadEnded(model.modelKey);
        return;
    }
    writeModel(model.key, [](RModel& m) {
        m.progress = 1.0f;
        m.state = ModelState::downloaded;
    });
    tessel::MacOSKit::sendNotification(
        model.modelKey + QLatin1Char(' ') + AppText::textDownloadComplete() + QLatin1Char('!'), QString());
    emit downloadEnded(model.modelKey);
}

void ModelConfViewModel::failDownload(const RModel& model, ModelState state, const QString& message) {
    LogMan::shared().error(message);
    writeModel(model.key, [state, message](RModel& m) {
        m.state = state;
        m.errorMsg = message;
    });
    tessel::MacOSKit::showErrorAlert(message);
}

void ModelConfViewModel::cancelDownload(const RModel& model) {
    // The stop is passed on only if the other view model is working on this very model. There the
    // owner is `this`, so the call doesn't forward again.
    if (ModelConfViewModel* owner = runningDownload(); owner && owner != this) {
        if (owner->currentModelKey_ == model.modelKey)
            return owner->cancelDownload(model);
    }
    if (isBusy() && currentModelKey_ == model.modelKey) {
        if (currentDownloader_)
            currentDownloader_->cancel();
        // This is what stops an installation, which has no downloader to cancel: the pool task
        // runs to its end, and onInstalled() then discards the result.
        ++generation_;  // the running task now ends as cancelled
        currentDownloader_ = nullptr;
    }
    writeModel(model.key, [](RModel& m) { m.state = ModelState::pause; });
}

void ModelConfViewModel::deleteModel(const RModel& record) {
    // The caller's copy may be out of date, so the state is judged by the stored record; the copy
    // serves if that is gone.
    const RModel model = MDBHelper::shared().database().model(record.key).value_or(record);
    if (model.state == ModelState::embed) {
        tessel::MacOSKit::showAlert(QString(), AppText::textAppEmbedModelCantDelete());
        return;
    }
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    spec.messageText = tessel::MText::sysAreYouSure();
    spec.informativeText = tessel::MText::sysDelete() + QLatin1Char(' ') + model.modelKey;
    // The order counts: the response test below takes the second button as Cancel.
    spec.buttons = {tessel::MText::sysDelete(), tessel::MText::sysCancel()};
    tessel::MacOSKit::applyThemeAppearance(spec);
    if (tessel::MacOSKit::alertPresenter().runModal(spec).response == tessel::ModalResponse::secondButton)
        return;
    // Stopped before the files go, or the running task could still mark the model as downloaded
    // afterwards. The pause state this writes is replaced by notDownload below.
    if (const ModelConfViewModel* owner = runningDownload(); owner && owner->currentModelKey_ == model.modelKey)
        cancelDownload(model);
    removeModelFiles(model);
    writeModel(model.key, [](RModel& m) {
        m.state = ModelState::notDownload;
        m.progress = 0;
    });
}

}  // namespace corvane
