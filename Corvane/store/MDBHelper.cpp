#include "store/MDBHelper.h"

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/foundation/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QPointer>
#include <algorithm>
#include <atomic>

#include "TesselKit/foundation/ResourceLocator.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/ModelDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "store/StoreServices.h"
#include "store/StoreTexts.h"
#include "store/ZipExtractor.h"

namespace corvane {

namespace {

// The thread that compiles the built-in models must end before the program's
// statics go (the inference engine's among them): when the application object
// is destroyed, it stops after the model it is on and is waited for.
std::atomic<bool> gStopInstall{false};
QPointer<QThread> gInstaller;

void endInstaller() {
    gStopInstall = true;
    if (gInstaller)
        gInstaller->wait();
}

std::unique_ptr<Database> openOrDie(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    try {
        auto db = Database::open(path);
        // Readable by this user alone; SQLite gives its journal files the
        // database's own mode.
        for (const char* suffix : {"", "-wal", "-shm"})
            if (QFileInfo::exists(path + QLatin1String(suffix)) &&
                !tessel::PrivateFolder::restrictFile(path + QLatin1String(suffix)))
                LogMan::shared().warn(
                    QStringLiteral("can't close %1 to other users").arg(path + QLatin1String(suffix)));
        return db;
    } catch (const DatabaseError& e) {
        Database::fatal(QString::fromStdString(e.what()));
    }
}

void report(const QString& description) {
    if (const auto& send = StoreServices::shared().reportError)
        send(description);
}

}  // namespace

MDBHelper::MDBHelper() : db_(openOrDie(tessel::TesselApp::dataRoot() + QStringLiteral("/default.sqlite"))) {
    // The database belongs to the main thread, whichever thread used it first.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        moveToThread(app->thread());
        db_->moveToThread(app->thread());
    }
}

MDBHelper& MDBHelper::shared() {
    static MDBHelper* helper = new MDBHelper();
    return *helper;
}

void MDBHelper::useFile(const QString& path) {
    db_.reset();
    db_ = openOrDie(path);
    db_->moveToThread(thread());
}

const QStringList& MDBHelper::embeddedModelKeys() {
    static const QStringList keys{QStringLiteral("Resr"), QStringLiteral("ResrNDN"), QStringLiteral("ResrAni")};
    return keys;
}

bool MDBHelper::isCompiled(const QString& key) {
    return isCompiledFolder(modelsFolder() + QLatin1Char('/') + key + QStringLiteral(".onnxc"));
}

bool MDBHelper::isCompiledFolder(const QString& folder) {
    // A folder cut short by a crash lacks meta.json, which the compiler writes last.
    return QFileInfo(folder + QStringLiteral("/model.onnx")).isFile() &&
           QFileInfo(folder + QStringLiteral("/meta.json")).isFile();
}

void MDBHelper::warmUp() {
    LogMan::shared().info(QStringLiteral("db warmup"));
    fixProjects();
    LogMan::shared().debug(QUrl::fromLocalFile(db_->path()).toString());
    ModelDBHelper::initAIModels();
    ModelDBHelper::updateAIModelSizes();
    ModelDBHelper::repairInterruptedDownloads();

    ModelDBHelper::updateAIModelProcessTypes();
    // False when nothing was started: all compiled, or a failure it has logged
    // and shown; the projects of a missing model wait, so start-up goes on.
    (void)installEmbeddedModels();
    LogMan::shared().info(QStringLiteral("Init on startup task finished"));
}

void MDBHelper::fixProjects() {
    Database& db = *db_;
    Query interrupted;
    interrupted.stateIn({ProjectState::extract, ProjectState::running, ProjectState::framed})
        .sortBy(QStringLiteral("create_time"));
    auto left = db.projects(interrupted);
    if (!left.empty()) {
        WriteTransaction txn(db);
        for (VProject& p : left) {
            // `out_file` is written only once the output has been verified: such
            // a run ended, only its finish was not recorded.
            if (!p.out_file.isEmpty() && QFileInfo(p.out_file).isFile()) {
                ProjectDBHelper::setState(txn, p, ProjectState::finish);
                LogMan::shared().info(QStringLiteral("fixed video %1 state to 'finish'").arg(p.displayName()));
                continue;
            }
            // Nothing runs until the user starts the queue: paused, also when
            // the extraction was cut short (it starts again then).
            ProjectDBHelper::setState(txn, p, ProjectState::pause);
            LogMan::shared().info(QStringLiteral("fixed video %1 state to 'pause'").arg(p.displayName()));
        }
    }
    removeLeftFrames();
    {
        WriteTransaction txn(db);
        for (const VProject& p : db.projects(Query().stateIn({ProjectState::deleted})))
            txn.remove(p);
    }
    Query numbered;
    numbered.stateIn({ProjectState::finish}).filter(QStringLiteral("order_num"), Condition::Op::ne, {0});
    auto finished = db.projects(numbered);
    if (!finished.empty()) {
        WriteTransaction txn(db);
        for (VProject& p : finished)
            ProjectDBHelper::setOrderNum(txn, p, 0);
    }
}

void MDBHelper::removeLeftFrames() {
    const QString cache = AppSettings::cacheFolderPath();
    if (cache.isEmpty())
        return;
    std::vector<std::pair<qint64, QString>> folders;
    for (const VProject& p : db_->projects(Query().stateIn({ProjectState::finish})))
        if (isProjectKey(p.pid))
            folders.emplace_back(p.key, QDir(cache).filePath(p.pid));
    if (folders.empty())
        return;
    // A run killed while it removed its frames: tens of thousands of files, off
    // the main thread; the sizes are written back there.
    ProjectDBHelper::startFrameRemoval([this, folders] {
        for (const auto& [key, folder] : folders) {
            if (ProjectDBHelper::removeFrameFiles(folder) == 0)
                continue;
            const qint64 size = ProjectDBHelper::folderSize(folder);
            tessel::postTo(this, [this, key = key, size] {
                auto live = db_->project(key);
                if (!live || live->state != ProjectState::finish)
                    return;
                WriteTransaction txn(*db_);
                live->cache_size = size;
                txn.update(*live);
            });
        }
    });
}

bool MDBHelper::installEmbeddedModels() {
    return installEmbeddedModels(tessel::ResourceLocator::path(QStringLiteral("embed.models.zip")));
}

bool MDBHelper::installEmbeddedModels(const QString& archive) {
    auto& log = LogMan::shared();
    const QStringList& keys = embeddedModelKeys();
    const bool complete = std::all_of(keys.begin(), keys.end(), &MDBHelper::isCompiled);
    if (complete) {
        log.info(QStringLiteral("System embed ai model exist. Skip init"));
        return false;
    }
    log.info(QStringLiteral("System embed AI model not exist. Start init"));
    if (archive.isEmpty() || !QFileInfo(archive).isFile()) {
        log.info(QStringLiteral("Embed embed.models.zip not exist.Please reinstall app"));
        tessel::MacOSKit::showAlert(QString(),
                                    QStringLiteral("Embed AI models not exist. Please upgrade to new version."));
        return false;
    }
    const QString folder = modelsFolder();
    if (const QString why = ZipExtractor::unzip(archive, folder); !why.isEmpty()) {
        log.error(why);
        report(why);
        return false;
    }
    QStringList missing;
    for (const QString& key : keys) {
        if (isCompiled(key))
            QFile::remove(folder + QLatin1Char('/') + key + QStringLiteral(".onnx"));  // keep the compiled one
        else
            missing << key;
    }
    const auto compile = StoreServices::shared().compileModel;
    QThread* worker = QThread::create([this, missing, compile] {
        for (const QString& key : missing) {
            if (gStopInstall)
                return;
            const QString why = compile ? compile(key) : QStringLiteral("model compilation is not available");
            if (!why.isEmpty()) {
                LogMan::shared().error(QStringLiteral("can't compile the built-in model %1: %2").arg(key, why));
                report(why);
            }
        }
        tessel::postTo(this, [this] { finishInstall(); });
    });
    worker->setObjectName(QStringLiteral("embed-models"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    static const bool waitAtExit = [] {
        qAddPostRoutine(endInstaller);
        return true;
    }();
    (void)waitAtExit;
    gStopInstall = false;
    gInstaller = worker;
    worker->start();
    return true;
}

void MDBHelper::finishInstall() {
    const QStringList& keys = embeddedModelKeys();
    const bool ok = std::all_of(keys.begin(), keys.end(), &MDBHelper::isCompiled);
    if (ok) {
        LogMan::shared().info(QStringLiteral("Init system model finished"));
        QDir(modelsFolder() + QStringLiteral("/__MACOSX")).removeRecursively();
    } else {
        LogMan::shared().info(QStringLiteral("Init system model fail"));
        report(QStringLiteral("Init system model fail"));
    }
    emit embeddedModelsInstalled(ok);
}

}  // namespace corvane
