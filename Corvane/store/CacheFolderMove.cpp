#include "store/CacheFolderMove.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TesselKit/foundation/FileURL.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

QString appText(const char* key) { return AppText::get(QString::fromLatin1(key)); }

QString canonical(const QString& path) { return tessel::resolvedFileURL(path); }

// The mode bits of a path itself (a link is not followed).
std::optional<mode_t> modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

qint64 treeSize(const QString& folder) {
    qint64 size = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink())
            size += it.fileInfo().size();
    }
    return size;
}

// A link is copied as the text it holds, so a relative link stays relative.
bool copyLink(const QString& from, const QString& to) {
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(from).constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size())
        return false;
    target.truncate(n);
    return ::symlink(target.constData(), QFile::encodeName(to).constData()) == 0;
}

bool copyFile(const QString& from, const QString& to) {
    if (!QFile::copy(from, to) || QFileInfo(to).size() != QFileInfo(from).size())
        return false;
    const auto mode = modeOf(from);
    return mode && ::chmod(QFile::encodeName(to).constData(), *mode) == 0;
}

bool copyTree(const QString& from, const QString& to, QString* error, const std::function<void(qint64)>& moved) {
    if (!QDir().mkpath(to)) {
        *error = appText("textCantCreateFolderAt").arg(to);
        return false;
    }
    // Folder modes are set last, deepest first: a read-only folder must take
    // its files before it becomes read-only.
    std::vector<std::pair<QString, mode_t>> folders;
    if (const auto mode = modeOf(from))
        folders.emplace_back(to, *mode);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(path);
        if (info.isSymLink()) {
            if (!copyLink(path, target)) {
                *error = appText("textCantCopyLinkAt").arg(path);
                return false;
            }
        } else if (info.isDir()) {
            if (!QDir().mkpath(target)) {
                *error = appText("textCantCreateFolderAt").arg(target);
                return false;
            }
            if (const auto mode = modeOf(path))
                folders.emplace_back(target, *mode);
        } else {
            if (!copyFile(path, target)) {
                *error = appText("textCantCopyFileTo").arg(path, target);
                return false;
            }
            if (moved)
                moved(info.size());
        }
    }
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        ::chmod(QFile::encodeName(f->first).constData(), f->second);
    return true;
}

// Puts what was written below `path` on the disk: the whole file system's
// dirty data (one call for every file and folder of a copied tree), then the
// folder holding `path`, which records a rename into it.
bool syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int parent =
        ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::syncfs(fd) == 0 && parent >= 0 && ::fsync(parent) == 0;
    if (fd >= 0)
        ::close(fd);
    if (parent >= 0)
        ::close(parent);
    return ok;
}

// Removes a copied tree even when the copy made some of its folders read-only.
void removeTree(const QString& folder) {
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chmod(QFile::encodeName(it.next()).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QDir(folder).removeRecursively();
}

// The output path of a moved project, when it pointed into its old folder.
std::optional<QString> movedOutFile(const QString& outFile, const QString& oldDir, const QString& newDir) {
    if (outFile.isEmpty())
        return std::nullopt;
    const QString prefix = oldDir + QLatin1Char('/');
    if (!QDir::cleanPath(outFile).startsWith(prefix))
        return std::nullopt;
    return newDir + QLatin1Char('/') + QDir::cleanPath(outFile).mid(prefix.size());
}

}  // namespace

std::optional<QString> CacheFolderMove::refusal(const QString& oldFolder, const QString& newFolder) {
    const QString from = canonical(oldFolder);
    const QString to = canonical(newFolder);
    if (from == to)
        return std::nullopt;
    if (tessel::isInside(to, from) || tessel::isInside(from, to))
        return appText("textCacheFolderInsideOther").arg(newFolder);
    return std::nullopt;
}

CacheFolderMove::Plan CacheFolderMove::plan(const QString& oldFolder, const QString& newFolder,
                                            const std::vector<VProject>& projects, std::optional<QString>* error) {
    Plan plan{QDir::cleanPath(oldFolder), QDir::cleanPath(newFolder), {}, {}};
    for (const VProject& project : projects) {
        const QFileInfo source(plan.from + QLatin1Char('/') + project.pid);
        if (project.state == ProjectState::deleted || !isProjectKey(project.pid) || !source.isDir() ||
            source.isSymLink()) {
            plan.skipped << project.pid;
            continue;
        }
        const QString target = plan.to + QLatin1Char('/') + project.pid;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            *error = appText("textFolderExistsAlready").arg(target);
            return plan;
        }
        plan.pids << project.pid;
    }
    return plan;
}

bool CacheFolderMove::moveFolder(const QString& from, const QString& to, QString* error,
                                 const std::function<void(qint64)>& moved) {
    const bool sourceThere = QFileInfo::exists(from);
    // The target appears only by a rename, whole: a target that is there is
    // complete, but a kill right after that rename may have left its copy in
    // the page cache. The source goes only once the target is on the disk.
    if (QFileInfo(to).isDir()) {
        if (!sourceThere || QFileInfo(from).isSymLink())
            return true;
        if (!syncToDisk(to)) {
            *error = appText("textCantCopyFileTo").arg(from, to);
            return false;
        }
        removeTree(from);
        return true;
    }
    if (!sourceThere) {
        *error = appText("textCantCopyFileTo").arg(from, to);
        return false;
    }
    if (QDir().rename(from, to)) {
        if (moved)
            moved(treeSize(to));
        return true;
    }
    // Another file system: copy beside the target, then rename it into place.
    const QString partial =
        QFileInfo(to).path() + QStringLiteral("/.") + QFileInfo(to).fileName() + QStringLiteral(".moving");
    if (QFileInfo::exists(partial))
        removeTree(partial);
    if (!copyTree(from, partial, error, moved)) {
        removeTree(partial);
        return false;
    }
    // The source goes only once its copy is on the disk: a power cut after the
    // removal must not find the copy's blocks still in the page cache.
    if (!QDir().rename(partial, to)) {
        *error = appText("textCantCopyFileTo").arg(from, to);
        removeTree(partial);
        return false;
    }
    if (!syncToDisk(to)) {
        *error = appText("textCantCopyFileTo").arg(from, to);
        removeTree(to);
        return false;
    }
    removeTree(from);
    if (QFileInfo::exists(from))
        LogMan::shared().warn(QStringLiteral("Moved %1 to %2 but could not remove all of the source").arg(from, to));
    return true;
}

CacheFolderMove::Outcome CacheFolderMove::moveFolders(const Plan& plan, const Progress& progress) {
    qint64 total = 0;
    for (const QString& pid : plan.pids)
        total += treeSize(plan.from + QLatin1Char('/') + pid);
    qint64 done = 0;
    auto moved = [&](qint64 bytes) {
        done += bytes;
        if (progress)
            progress(std::min(done, total), total);
    };
    if (progress)
        progress(0, total);
    QStringList movedPids;
    std::optional<QString> failure;
    for (const QString& pid : plan.pids) {
        QString error;
        if (!moveFolder(plan.from + QLatin1Char('/') + pid, plan.to + QLatin1Char('/') + pid, &error, moved)) {
            failure = error;
            break;
        }
        LogMan::shared().info(QStringLiteral("Moved project folder %1 to %2").arg(pid, plan.to));
        movedPids << pid;
    }
    Outcome outcome{failure, {}};
    if (!failure)
        return outcome;
    for (const QString& pid : movedPids) {
        QString back;
        if (!moveFolder(plan.to + QLatin1Char('/') + pid, plan.from + QLatin1Char('/') + pid, &back)) {
            LogMan::shared().error(QStringLiteral("Could not move %1 back: %2").arg(pid, back));
            outcome.stranded << pid;
        }
    }
    return outcome;
}

void CacheFolderMove::rewriteOutFiles(const Plan& plan) {
    Database& db = MDBHelper::shared().database();
    WriteTransaction txn(db);
    for (const QString& pid : plan.pids) {
        auto project = db.projectByPid(pid);
        if (!project)
            continue;
        const auto out =
            movedOutFile(project->out_file, plan.from + QLatin1Char('/') + pid, plan.to + QLatin1Char('/') + pid);
        if (out) {
            project->out_file = *out;
            txn.update(*project);
        }
    }
}

}  // namespace corvane
