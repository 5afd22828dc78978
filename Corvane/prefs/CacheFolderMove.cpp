/*
 * Moves project folders from one cache folder to another, all of them or, as far as the way back
 * succeeds, none. move cleans both paths, has moveFolder shift the folders one after another, and
 * on the first failure sends the finished ones back the same way. The database is touched last,
 * once the folders are in place, so a failed move leaves the stored output paths as they were.
 * refusal is a separate check that move does not call itself.
 */
#include "prefs/CacheFolderMove.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "TesselKit/foundation/FileURL.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

QString appText(const char* key) { return AppText::get(QString::fromLatin1(key)); }

QString canonical(const QString& path) { return tessel::resolvedFileURL(path); }

// Copies the tree parents first, keeping relative paths: /a/p/sub/f goes to /b/p/sub/f. It stops
// at the first failure and leaves the partial copy for moveFolder to remove.
bool copyTree(const QString& from, const QString& to, QString* error) {
    if (!QDir().mkpath(to)) {
        *error = appText("textCantCreateFolderAt").arg(to);
        return false;
    }
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(path);
        // Tested before isDir, which looks through a link and would turn a linked folder into an
        // empty real one.
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target)) {
                *error = appText("textCantCopyLinkAt").arg(path);
                return false;
            }
        } else if (info.isDir()) {
            if (!QDir().mkpath(target)) {
                *error = appText("textCantCreateFolderAt").arg(target);
                return false;
            }
        } else if (!QFile::copy(path, target) || QFileInfo(target).size() != info.size()) {
            *error = appText("textCantCopyFileTo").arg(path, target);
            return false;
        }
    }
    return true;
}

// The output path of a moved project, when it pointed into its old folder.
std::optional<QString> movedOutFile(const QString& outFile, const QString& oldDir, const QString& newDir) {
    if (outFile.isEmpty())
        return std::nullopt;
    // The closing slash keeps neighbours apart: /c/p1/ is no prefix of /c/p10/out.mp4, while
    // /c/p1/out.mp4 becomes /d/p1/out.mp4.
    const QString prefix = oldDir + QLatin1Char('/');
    if (!QDir::cleanPath(outFile).startsWith(prefix))
        return std::nullopt;
    return newDir + QLatin1Char('/') + QDir::cleanPath(outFile).mid(prefix.size());
}

void rewriteOutFiles(const QString& oldFolder, const QString& newFolder, const std::vector<VProject>& projects,
                     const QStringList& moved) {
    Database& db = MDBHelper::shared().database();
    WriteTransaction txn(db);
    for (const VProject& snapshot : projects) {
        if (!moved.contains(snapshot.pid))
            continue;
        // The path is read from the thawed object, not from the snapshot, and a project that thaw
        // does not give back is passed over.
        auto project = db.thaw(snapshot);
        if (!project)
            continue;
        const auto out = movedOutFile(project->out_file, oldFolder + QLatin1Char('/') + project->pid,
                                      newFolder + QLatin1Char('/') + project->pid);
        if (out) {
            project->out_file = *out;
            txn.update(*project);
        }
    }
}

}  // namespace

std::optional<QString> CacheFolderMove::refusal(const QString& oldFolder, const QString& newFolder) {
    const QString from = canonical(oldFolder);
    const QString to = canonical(newFolder);
    if (from == to)
        return std::nullopt;
    if (tessel::isInside(to, from) || tessel::isInside(from, to))
        return appText("textCacheFolderInsideOther")
            .arg(newFolder);
    return std::nullopt;
}

bool CacheFolderMove::moveFolder(const QString& from, const QString& to, QString* error) {
    // This must come first: the copy would otherwise merge into a folder already there, and the
    // cleanup after a failed copy would delete it whole.
    if (QFileInfo::exists(to)) {
        *error = appText("textFolderExistsAlready").arg(to);
        return false;
    }
    if (QDir().rename(from, to))
        return true;
    // Another file system: copy, and only then remove the source.
    if (!copyTree(from, to, error)) {
        QDir(to).removeRecursively();
        return false;
    }
    // The copy is complete at this point, so leftovers in the source are logged and the move still
    // counts as done.
    if (!QDir(from).removeRecursively()) {
        LogMan::shared().warn(QStringLiteral("Moved %1 to %2 but could not remove all of the source").arg(from, to));
    }
    return true;
}

CacheFolderMove::Result CacheFolderMove::move(const QString& oldFolder, const QString& newFolder,
                                              const std::vector<VProject>& projects) {
    Result result;
    const QString from = QDir::cleanPath(oldFolder);
    const QString to = QDir::cleanPath(newFolder);
    for (const VProject& project : projects) {
        const QString source = from + QLatin1Char('/') + project.pid;
        // isDir is also true for a link to a folder, so links are ruled out separately. A project
        // skipped here does not stop the others.
        if (project.state == ProjectState::deleted || !isProjectKey(project.pid) || !QFileInfo(source).isDir() ||
            QFileInfo(source).isSymLink()) {
            result.skipped << project.pid;
            continue;
        }
        QString error;
        if (!moveFolder(source, to + QLatin1Char('/') + project.pid, &error)) {
            result.error = error;
            break;
        }
        LogMan::shared().info(QStringLiteral("Moved project folder %1 to %2").arg(project.pid, to));
        result.moved << project.pid;
    }
    // The project that failed is not in moved, so only finished ones go back: if p3 fails, p1 and
    // p2 return. A failure on the way back is logged and the rest are still tried.
    if (result.error) {
        for (const QString& pid : result.moved) {
            QString back;
            if (!moveFolder(to + QLatin1Char('/') + pid, from + QLatin1Char('/') + pid, &back))
                LogMan::shared().error(QStringLiteral("Could not move %1 back: %2").arg(pid, back));
        }
        result.moved.clear();
        return result;
    }
    rewriteOutFiles(from, to, projects, result.moved);
    return result;
}

}  // namespace corvane
