#include "models/ModelConfViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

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
template <class Change> void writeModel(qint64 key, Change change) {
    WriteTransaction txn;
    if (auto live = txn.db().model(key)) {
        change(*live);
        txn.update(*live);
    }
}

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
    static QPointer<ModelConfViewModel> owner;
    return owner;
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

ModelConfViewModel::ModelConfViewModel(QObject* parent) : QObject(parent) {
    Database& db = MDBHelper::shared().database();
    models_ = db.models(Query().sortBy(QStringLiteral("mOrder")));
    connect(&db, &Database::modelChanged, this, [this, &db](qint64 key) {
        const int r = row(key);
        if (r < 0)
            return;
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

int ModelConfViewModel::row(qint64 key) const {
    for (size_t i = 0; i < models_.size(); ++i)
        if (models_[i].key == key)
            return int(i);
    return -1;
}

void ModelConfViewModel::setSelection(std::optional<qint64> key) {
    if (selection_ == key)
        return;
    selection_ = key;
    emit selectionChanged();
}

QStringList ModelConfViewModel::extraNames(const QString& modelKey) {
    if (modelKey == QLatin1String("pen1"))
        return {QStringLiteral("pen1_256"), QStringLiteral("pen1_512"), QStringLiteral("pen1_1024")};
    if (modelKey == QLatin1String("animegan"))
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

void ModelConfViewModel::removeModelFiles(const RModel& model) {
    const QString folder = AIKit::modelsFolderPath();
    const QString file = folder + QLatin1Char('/') + model.fileName;
    if (QFileInfo(file).isFile())
        removeQuietly(file);
    if (QFileInfo(model.archivePath()).isFile())
        removeQuietly(model.archivePath());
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
        const QString setting = source == ModelSource::a ? ModelSources::serverA().name() : ModelSources::serverB().name();
        tessel::MacOSKit::showErrorAlert(
            QStringLiteral("No download server is set for this source: set \"%1\" to its https address in the settings.")
                .arg(setting));
        return;
    }
    download(model, base);
}

ModelConfViewModel* ModelConfViewModel::runningDownload() {
    ModelConfViewModel* owner = downloadOwner();
    return owner && owner->isBusy() ? owner : nullptr;
}

void ModelConfViewModel::download(const RModel& model, const QString& baseURL) {
    if (isBusy() || runningDownload()) {
        tessel::MacOSKit::showErrorAlert(AppText::textCurrentHasUnfinishDownl());
        return;
    }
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

    auto* downloader = new Downloader({Downloader::Item{url, destination, std::nullopt, std::nullopt, {}}}, true,
                                      Downloader::CachePolicy::returnCacheDataIfUnmodifiedElseLoad, timeoutInterval_,
                                      {}, this);
    const qint64 key = model.key;
    downloader->onFractionProgress([key](float fraction) { writeModel(key, [fraction](RModel& m) { m.progress = fraction; }); });
    const quint64 generation = ++generation_;
    QPointer<Downloader> finished(downloader);
    downloader->completion([this, generation, model, finished](const Downloader::Result& result) {
        const bool cancelled = result && result->kind == DownloadingError::Kind::cancelled;
        const QString error = result ? result->describe() : QString();
        // Leaves the downloader's own completion before anything is torn down.
        QMetaObject::invokeMethod(
            this,
            [this, generation, model, finished, cancelled, error] {
                if (finished)
                    finished->deleteLater();
                onDownloadEnded(generation, model, cancelled, error);
            },
            Qt::QueuedConnection);
    });
    currentDownloader_ = downloader;
    currentModelKey_ = model.modelKey;
    downloadOwner() = this;
}

void ModelConfViewModel::onDownloadEnded(quint64 generation, const RModel& model, bool cancelled, const QString& error) {
    // Only this download's own references: a newer one may have started since.
    const bool current = generation == generation_;
    if (current)
        currentDownloader_ = nullptr;
    if (cancelled || !current) {
        LogMan::shared().info(QStringLiteral("Model download task cancelled"));
        emit downloadEnded(model.modelKey);
        return;
    }
    if (!error.isEmpty()) {
        failDownload(model, ModelState::notDownload, error);
        emit downloadEnded(model.modelKey);
        return;
    }
    startInstall(generation, model);
}

void ModelConfViewModel::startInstall(quint64 generation, const RModel& model) {
    installing_ = true;
    const InstallPlan plan{model.modelKey, model.archivePath(), AIKit::modelsFolderPath(), compileNames(model.modelKey),
                           ModelSources::expectedSha256(model.modelKey)};
    QPointer<ModelConfViewModel> self(this);
    QThreadPool::globalInstance()->start([self, plan, generation, model] {
        const InstallOutcome outcome = ModelInstaller::install(plan);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, model, outcome] {
                if (self)
                    self->onInstalled(generation, model, outcome);
                else if (!outcome.ok())
                    removeModelFiles(model);
            },
            Qt::QueuedConnection);
    });
}

void ModelConfViewModel::onInstalled(quint64 generation, const RModel& model, const InstallOutcome& outcome) {
    installing_ = false;
    if (generation != generation_) {
        // Stopped while unpacking or compiling: the record stays paused, nothing stays installed.
        removeModelFiles(model);
        LogMan::shared().info(QStringLiteral("Model download task cancelled"));
        emit downloadEnded(model.modelKey);
        return;
    }
    if (!outcome.ok()) {
        removeModelFiles(model);
        const bool compileFailed = outcome.failedAt == InstallOutcome::Stage::compile;
        failDownload(model, compileFailed ? ModelState::error : ModelState::notDownload, outcome.message);
        emit downloadEnded(model.modelKey);
        return;
    }
    writeModel(model.key, [](RModel& m) {
        m.progress = 1.0f;
        m.state = ModelState::downloaded;
    });
    tessel::MacOSKit::sendNotification(model.modelKey + QLatin1Char(' ') + AppText::textDownloadComplete() + QLatin1Char('!'),
                                       QString());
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
    if (ModelConfViewModel* owner = runningDownload(); owner && owner != this) {
        if (owner->currentModelKey_ == model.modelKey)
            return owner->cancelDownload(model);
    }
    if (isBusy() && currentModelKey_ == model.modelKey) {
        if (currentDownloader_)
            currentDownloader_->cancel();
        ++generation_;  // the running task now ends as cancelled
        currentDownloader_ = nullptr;
    }
    writeModel(model.key, [](RModel& m) { m.state = ModelState::pause; });
}

void ModelConfViewModel::deleteModel(const RModel& record) {
    const RModel model = MDBHelper::shared().database().model(record.key).value_or(record);
    if (model.state == ModelState::embed) {
        tessel::MacOSKit::showAlert(QString(), AppText::textAppEmbedModelCantDelete());
        return;
    }
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    spec.messageText = tessel::MText::sysAreYouSure();
    spec.informativeText = tessel::MText::sysDelete() + QLatin1Char(' ') + model.modelKey;
    spec.buttons = {tessel::MText::sysDelete(), tessel::MText::sysCancel()};
    tessel::MacOSKit::applyThemeAppearance(spec);
    if (tessel::MacOSKit::alertPresenter().runModal(spec).response == tessel::ModalResponse::secondButton)
        return;
    if (const ModelConfViewModel* owner = runningDownload(); owner && owner->currentModelKey_ == model.modelKey)
        cancelDownload(model);
    removeModelFiles(model);
    writeModel(model.key, [](RModel& m) {
        m.state = ModelState::notDownload;
        m.progress = 0;
    });
}

}  // namespace corvane
