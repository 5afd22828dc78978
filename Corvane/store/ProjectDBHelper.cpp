/*
 * Creates, stores, queues and re-states project records, and clears up their files on disk. A new
 * project runs from the media probe through newProject, which fills the record, to storeProject,
 * which writes it; background creation moves only the probe off the main thread. The queue thread
 * gets its next project through a call answered on the main thread, because the database is used
 * there. State changes go through setState, except the removal mark, which markWhere sets
 * directly. Removal has two halves: records are marked in the caller's transaction, then the
 * folder, log and cover functions delete the files, each checking the key first.
 */
#include "store/ProjectDBHelper.h"

#include "TesselKit/foundation/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/TesselApp.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/StoreServices.h"
#include "store/VInfo.h"
#include "store/StoreTexts.h"

namespace corvane {

namespace {

Database& database() { return MDBHelper::shared().database(); }

// Compares cleaned absolute paths as text, so ".." parts are folded before the test while links
// are not resolved. The slash added to the parent keeps "/c/ab" from counting as inside "/c/a",
// and the parent itself does not count either.
bool strictlyInside(const QString& parent, const QString& path) {
    const QString p = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    const QString c = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return c.startsWith(p + QLatin1Char('/')) && c.size() > p.size() + 1;
}

// Removes a project's folder; a link in its place is removed, never followed.
// The file system's reason goes to `error` when the removal fails.
bool removeFolder(const QString& parent, const QString& folder, QString* error = nullptr) {
    if (!strictlyInside(parent, folder)) {
        if (error)
            *error = QStringLiteral("%1 lies outside %2").arg(folder, parent);
        return false;
    }
    // The error_code form reports a failure instead of throwing. A folder that does not exist sets
    // no error, so removing it twice still returns true.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                ec);  // a link itself, not its target
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

bool checkedKey(const VProject& project) {
    if (isProjectKey(project.pid))
        return true;
    LogMan::shared().warn(
        QStringLiteral("refusing to remove the files of a project with the key \"%1\"").arg(project.pid));
    return false;
}

// The matching records are read into a list before the first update, so changing the very state
// the query filters on does not disturb the loop. Snapshots are appended to `marked`; what it
// already held stays.
void markWhere(WriteTransaction& txn, const Query& query, std::vector<VProject>& marked) {
    for (VProject& p : txn.db().projects(query)) {
        p.state = ProjectState::deleted;  // the group stays: such records are removed at the next start
        txn.update(p);
        marked.push_back(p);
    }
}

}  // namespace

VProject ProjectDBHelper::createProject(const QString& pid, const QUrl& mediaUrl) {
    const auto& probe = StoreServices::shared().readMediaInfo;
    if (!probe)
        throw tessel::TextError(QStringLiteral("The media probe is not available."));
    // The probe gets a plain path for a local file and the whole URL text for anything else.
    const QString path = mediaUrl.isLocalFile() ? mediaUrl.toLocalFile() : mediaUrl.toString();
    return storeProject(pid, mediaUrl, probe(path));
}

void ProjectDBHelper::createProjectInBackground(const QString& pid, const QUrl& mediaUrl, QObject* context,
                                                Created done, Refusal refusal) {
    // A copy, not the reference createProject uses: the job runs later on another thread and must
    // own what it calls.
    const auto probe = StoreServices::shared().readMediaInfo;
    const QString path = mediaUrl.isLocalFile() ? mediaUrl.toLocalFile() : mediaUrl.toString();
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([probe, path, pid, mediaUrl, guard, done, refusal] {
        std::optional<VInfo> info;
        QString error;
        try {
            if (!probe)
                throw tessel::TextError(QStringLiteral("The media probe is not available."));
            info = probe(path);
        } catch (const std::exception& e) {
            // The exception must not leave the pool's job, so it travels to the main thread as
            // text, with `info` left empty as the sign of failure.
            error = userErrorText(e);  // logs what a TextError doesn't say to the user
        }
        // The application outlives the pool's jobs; `context` is checked on its own thread.
        tessel::postToMain([guard, pid, mediaUrl, info, error, done, refusal] {
            if (!guard)
                return;
            if (!info)
                return done(std::nullopt, error);
            // Built here rather than in the job because newProject reads the settings and the
            // database. The refusal sees the same record that is stored afterwards, defaults
            // included; without a refusal function the project is simply stored.
            VProject project = newProject(pid, mediaUrl, *info);
            if (const auto refused = refusal ? refusal(project) : std::nullopt)
                return done(std::nullopt, *refused);
            done(storeProject(std::move(project)), QString());
        });
    });
}

VProject ProjectDBHelper::storeProject(const QString& pid, const QUrl& mediaUrl, const VInfo& info) {
    return storeProject(newProject(pid, mediaUrl, info));
}

VProject ProjectDBHelper::newProject(const QString& pid, const QUrl& mediaUrl, const VInfo& info) {
    const QString path = mediaUrl.isLocalFile() ? mediaUrl.toLocalFile() : mediaUrl.toString();
    VProject p;
    p.pid = pid;
    p.video_url = mediaUrl.toString(QUrl::FullyEncoded);
    // Anything that is not a plain file on disk, such as a remote URL, gets size 0.
    p.video_size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    p.rate = info.avg_frame_rate;
    p.codec_tag = info.codec_tag;
    p.codec_name = info.codec_name;
    p.pix_fmt = info.pix_fmt;
    p.width = info.width;
    p.height = info.height;
    p.total_frames = info.frames;
    p.start_time = QDateTime::currentDateTimeUtc();
    p.duration = info.duration;
    p.finish_frames = 0;
    p.audio = info.audio;
    p.ui_quality = AppSettings::newprojQuality().get();
    // The stored setting can hold a number that matches no quality. It becomes normal here, as
    // refreshQualityText has no case for such a value and would leave the text unset.
    if (!fromRaw<ImageQuality>(rawValue(p.ui_quality)))
        p.ui_quality = ImageQuality::normal;
    p.ui_noise = AppSettings::newprojNoise().get();
    p.ui_scale = AppSettings::newprojScale().get();
    p.aiModel = database().modelByKey(AppSettings::newprojModelKey().get());
    p.audio_codec_name = info.audio_codec_name;
    p.audio_fmt = info.audio_fmt;
    p.audio_rate = info.audio_rate;
    p.video_aspect_ratio = info.video_aspect_ratio;
    return p;
}

VProject ProjectDBHelper::storeProject(VProject p) {
    Database& db = database();
    {
        // The inner scope commits before the path is logged and the record is read back, so the
        // caller gets what the database holds. The local copy is returned only when that read
        // finds nothing.
        WriteTransaction txn(db);
        txn.add(p);
    }
    LogMan::shared().trace(QUrl::fromLocalFile(db.path()).toString());
    return db.project(p.key).value_or(p);
}

std::optional<VProject> ProjectDBHelper::nextRunnableProject() {
    if (!QCoreApplication::instance())
        return std::nullopt;
    // Waiting for the main thread from the main thread itself would never end, so the work is done
    // directly.
    if (tessel::isMainThread())
        return takeFirstRunnable();
    std::optional<VProject> answer;
    // `answer` can be captured by reference because this call does not return before the lambda
    // has run.
    tessel::runOnMainAndWait([&answer] {
        try {
            answer = takeFirstRunnable();
        } catch (const std::exception& e) {
            // An exception stops here instead of passing into the main thread's event handling.
            // The caller then gets no project, the same answer as for an empty queue.
            LogMan::shared().error(QStringLiteral("can't find the next project: %1").arg(QString::fromUtf8(e.what())));
        }
    });
    return answer;
}

std::optional<VProject> ProjectDBHelper::takeFirstRunnable() {
    auto list = runnableProjects();
    // A built-in model is usable only once its installation at start-up has
    // compiled it; until then its projects wait.
    std::erase_if(list, [](const VProject& p) {
        // Only built-in models are checked for their compiled form; projects without a model or
        // with a model in another state stay in the list.
        return p.aiModel && p.aiModel->state == ModelState::embed && !MDBHelper::isCompiled(p.aiModel->modelKey);
    });
    if (list.empty())
        return std::nullopt;
    VProject first = list.front();
    Database& db = database();
    {
        // The quality text is derived from ui_quality at the moment the project is picked and
        // committed before the read below, so the run's snapshot already carries it.
        WriteTransaction txn(db);
        refreshQualityText(first);
        txn.update(first);
    }
    return db.project(first.key);
}

std::vector<VProject> ProjectDBHelper::runnableProjects() { return database().projects(Query::runnable()); }

Query ProjectDBHelper::allProjectsQuery() {
    Query q = Query::queueOrder();
    q.stateNot(ProjectState::deleted);
    return q;
}

std::vector<VProject> ProjectDBHelper::allProjects() { return database().projects(allProjectsQuery()); }

void ProjectDBHelper::refreshQualityText(VProject& project) {
    switch (project.ui_quality) {
        case ImageQuality::normal:
            project.quality = QStringLiteral("0.8");
            break;
        case ImageQuality::hight:
            project.quality = QStringLiteral("0.9");
            break;
        case ImageQuality::max:
            project.quality = QStringLiteral("1.0");
            break;
        case ImageQuality::ultra:
            break;
    }
}

// Sets state and group together, so one update writes both. Going back to created clears progress,
// times and cache size, so the project starts from zero; other states leave those counters as they
// are.
void ProjectDBHelper::setState(WriteTransaction& txn, VProject& p, ProjectState state) {
    p.state = state;
    p.order_group = orderGroup(state);
    if (state == ProjectState::created) {
        p.finish_frames = 0;
        p.avg_conv_time = 0;
        p.used_time = 0;
        p.estimate_time.clear();
        p.real_frames = 0;
        p.extract_frames = 0;
        p.combine_frames = 0;
        p.cache_size = 0;
    } else if (state == ProjectState::finish) {
        p.finish_time = QDateTime::currentDateTimeUtc();
        // A finished project gives up its place, so its number no longer raises maxOrderNum. If it
        // held 7 and the next highest is 3, the following moveToTop assigns 4.
        p.order_num = 0;
    }
    txn.update(p);
}

void ProjectDBHelper::updateState(const VProject& project, ProjectState state) {
    Database& db = database();
    // The change is made on the record as it is now, not on the caller's snapshot, whose older
    // counters would otherwise overwrite newer ones.
    auto live = db.thaw(project);
    // A project marked for removal counts as gone: a late write of its run must
    // not bring it back while its files are being removed.
    if (!live || live->state == ProjectState::deleted)
        return;
    WriteTransaction txn(db);
    setState(txn, *live, state);
}

qint64 ProjectDBHelper::maxOrderNum(WriteTransaction& txn) {
    Query q;
    q.stateNot(ProjectState::deleted).sortBy(QStringLiteral("order_num"), false);
    const auto list = txn.db().projects(q);
    // The sort is descending, so the first record holds the highest number.
    return list.empty() ? 0 : list.front().order_num;
}

void ProjectDBHelper::setOrderNum(WriteTransaction& txn, VProject& project, qint64 number) {
    project.order_num = number;
    txn.update(project);
}

void ProjectDBHelper::moveToTop(const VProject& project) {
    Database& db = database();
    auto live = db.thaw(project);
    if (!live)
        return;
    qint64 top = 0;
    {
        // maxOrderNum needs a transaction even to read. The inner scope ends this one before the
        // writing one opens; with numbers 0, 2 and 5 the project then gets 6.
        WriteTransaction txn(db);
        top = maxOrderNum(txn);
    }
    WriteTransaction txn(db);
    setOrderNum(txn, *live, top + 1);
}

void ProjectDBHelper::updateCover(const QString& pid, const QUrl& imageUrl) {
    Database& db = database();
    auto live = db.projectByPid(pid);
    if (!live) {
        std::printf("can't find project %s\n", qPrintable(pid));
        std::fflush(stdout);
        return;
    }
    WriteTransaction txn(db);
    // For a URL that is not a local file only its path part is kept, without scheme or host.
    live->cover = imageUrl.isLocalFile() ? imageUrl.toLocalFile() : imageUrl.path();
    txn.update(*live);
}

void ProjectDBHelper::markFinishedAsDeleted(WriteTransaction& txn, std::vector<VProject>& marked) {
    markWhere(txn, Query().stateIn({ProjectState::finish}), marked);
}

void ProjectDBHelper::markErroredAsDeleted(WriteTransaction& txn, std::vector<VProject>& marked) {
    markWhere(txn, Query().stateIn({ProjectState::error}), marked);
}

void ProjectDBHelper::markAllAsDeleted(WriteTransaction& txn, std::vector<VProject>& marked) {
    // Projects already marked are left out, so they are not handed back for a second removal.
    markWhere(txn, Query().stateNot(ProjectState::deleted), marked);
}

QStringList ProjectDBHelper::outputsInFolder(const VProject& project) {
    QStringList outputs;
    const QString cache = AppSettings::cacheFolderPath();
    if (cache.isEmpty() || !isProjectKey(project.pid))
        return outputs;
    const QString folder = QDir(cache).filePath(project.pid);
    // A link in the folder's place is removed, never followed: it takes no video.
    if (QFileInfo(folder).isSymLink())
        return outputs;
    const QFileInfo stored(project.out_file);
    // An output stored outside the project folder is not listed, since removing the folder would
    // not touch it. One in a subfolder is found only here, because the scan below reads just the
    // top level.
    if (!project.out_file.isEmpty() && stored.isFile() && strictlyInside(folder, stored.absoluteFilePath()))
        outputs << stored.absoluteFilePath();
    // A video the run wrote but did not record yet is the user's as well.
    const QStringList videos = QDir(folder).entryList({QStringLiteral("*.mp4"), QStringLiteral("*.mov")}, QDir::Files);
    for (const QString& name : videos) {
        const QString path = QFileInfo(QDir(folder).filePath(name)).absoluteFilePath();
        // The scan usually meets the recorded output again; comparing absolute paths keeps it from
        // being listed twice.
        if (!outputs.contains(path))
            outputs << path;
    }
    return outputs;
}

// The order matters: the key is checked before any path is built from it, and the videos leave for
// the trash before the recursive delete, which would destroy them for good.
bool ProjectDBHelper::removeProjectFolder(const VProject& project, QString* error) {
    if (!checkedKey(project)) {
        if (error)
            *error = QStringLiteral("not a project key: \"%1\"").arg(project.pid);
        return false;
    }
    const QString cache = AppSettings::cacheFolderPath();
    // Without a cache folder there is no project folder to remove, which counts as success.
    if (cache.isEmpty())
        return true;
    for (const QString& video : outputsInFolder(project)) {
        if (!QFile::moveToTrash(video)) {
            LogMan::shared().error(QStringLiteral("Can't move %1 to the trash; the project folder stays").arg(video));
            if (error)
                *error = storeText("textCantMoveVideoToTrash").arg(video);
            // The first failure ends the removal. Videos moved before it stay in the trash, and
            // the rest of the folder is untouched.
            return false;
        }
        LogMan::shared().info(QStringLiteral("Moved %1 to the trash").arg(video));
    }
    return removeFolder(cache, QDir(cache).filePath(project.pid), error);
}

int ProjectDBHelper::removeFrameFiles(const QString& folder) {
    // Only in a folder of this user's own: through a planted link the same
    // names would be someone else's files.
    if (const QString why = tessel::PrivateFolder::problem(folder); !why.isEmpty()) {
        // A folder that is simply missing is passed over in silence. The link test is needed as
        // well because exists() follows links and answers false for a dangling one.
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            LogMan::shared().warn(QStringLiteral("frames not removed: ") + why);
        return 0;
    }
    // Only our own numbered files: a user's picture in the folder stays.
    static const QRegularExpression ours(QStringLiteral("^[0-9]+_?\\.(jpg|png)(\\.part)?$"));
    QDir dir(folder);
    int removed = 0;
    // "*.part" is listed separately because an unfinished "12.jpg.part" does not end in ".jpg".
    const auto names =
        dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.part")}, QDir::Files);
    // "12.jpg", "12_.png" and "12.jpg.part" are removed; "photo.jpg" and "12a.jpg" stay. Files
    // that could not be removed are not counted.
    for (const QString& name : names)
        if (ours.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
            ++removed;
    for (const char* file : {"audio.flac", "audio.aac", "frames.txt", "frames.ffconcat", "picture.json"})
        if (QFile::remove(dir.filePath(QLatin1String(file))))
            ++removed;
    return removed;
}

namespace {
// One thread: removals are bound by the disk, and the order of their results
// is the order they were started in.
QThreadPool* frameRemovals() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // lives to the process's end, as the tasks it may still hold
        p->setObjectName(QStringLiteral("frame removal"));
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}
}  // namespace

void ProjectDBHelper::startFrameRemoval(std::function<void()> work) { frameRemovals()->start(std::move(work)); }

void ProjectDBHelper::waitForFrameRemovals() { frameRemovals()->waitForDone(); }

qint64 ProjectDBHelper::folderSize(const QString& folder) {
    qint64 size = 0;
    // Hidden files count and subfolders are entered, but links are neither counted nor followed. A
    // missing folder gives 0.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        size += it.fileInfo().size();
    }
    return size;
}

bool ProjectDBHelper::removeLogFolder(const VProject& project) {
    if (!checkedKey(project))
        return false;
    const QString logs = tessel::TesselApp::logsFolder();
    // Goes through the same containment check as the project folder, but nothing is moved to the
    // trash first.
    return removeFolder(logs, QDir(logs).filePath(project.pid));
}

bool ProjectDBHelper::removeCover(const VProject& project) {
    if (!checkedKey(project))
        return false;
    const QString cover =
        QDir(tessel::TesselApp::dataFolderURL(QStringLiteral("cover"))).filePath(project.pid + QStringLiteral(".jpg"));
    // A dangling link looks missing to exists(), so it is tested for separately; remove() then
    // deletes the link itself. With nothing there at all the answer is true.
    return !QFileInfo(cover).exists() && !QFileInfo(cover).isSymLink() ? true : QFile::remove(cover);
}

}  // namespace corvane
