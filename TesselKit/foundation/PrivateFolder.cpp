/*
 * Creates and checks folders that only the current user may use. ensure() makes the folder if
 * needed, has problem() judge the entry, then removes the rights of group and others through an
 * open descriptor. openToOthers() instead looks at the whole way up to the root, since whoever can
 * rename a parent's entries can swap what lies below. Texts returned are reasons or folder paths,
 * and empty means nothing was found.
 */
#include "TesselKit/foundation/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A group others belong to; a user's own group (named after them, their
// primary group, no other member) is not, as a umask of 002 makes folders
// group-writable for it.
bool groupHasOthers(gid_t gid) {
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* me = nullptr;
    // A failed lookup, or a group that isn't the user's primary one, counts as shared, so doubt
    // leads to the stricter answer.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &me) != 0 || !me || me->pw_gid != gid)
        return true;
    const std::string name = me->pw_name;
    std::vector<char> groupBuffer(65536);
    struct group gr {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &gr, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found || found->gr_name != name)
        return true;
    // The member list ends with a null pointer; the user's own name in it does no harm.
    for (char** member = found->gr_mem; member && *member; ++member)
        if (*member != name)
            return true;
    return false;
}

// Whether another user may rename or replace entries of this folder.
bool folderOpenToOthers(const struct stat& st) {
    // The owner can change the mode whenever they like, so a foreign owner counts whatever the
    // bits say; root is accepted.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return true;
    // With the sticky bit, as on /tmp, users can't rename or delete each other's entries even if
    // all may write.
    if (st.st_mode & S_ISVTX)
        return false;
    return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && groupHasOthers(st.st_gid));
}

}  // namespace

QString PrivateFolder::openToOthers(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    // Both ways are walked because a link on the written path may lead through quite different
    // folders. The resolved one is empty when the path doesn't exist.
    for (const QString& start : {absolute, resolved}) {
        if (start.isEmpty())
            continue;
        for (QString folder = start;; folder = QFileInfo(folder).path()) {
            struct stat st {};
            if (::stat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && folderOpenToOthers(st))
                return folder;
            // The root is its own parent, so the climb has to end here; it has already been
            // checked by then.
            if (folder == QLatin1String("/") || QFileInfo(folder).path() == folder)
                break;
        }
    }
    return {};
}

QString PrivateFolder::problem(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(path);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is no folder").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (%2)").arg(path).arg(st.st_uid);
    return {};
}

QString PrivateFolder::ensure(const QString& path) {
    const QByteArray p = native(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0) {
        const QString parent = QFileInfo(path).path();
        if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
            return QStringLiteral("can't create %1").arg(parent);
        // Something may have appeared since the lstat; EEXIST is therefore no failure, and
        // problem() decides whether the entry will do.
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("can't create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (QString why = problem(path); !why.isEmpty())
        return why;
    // Checked above as ours and no link; O_NOFOLLOW keeps it so if it was swapped since.
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("can't open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Owner and mode are read again from the opened folder itself. The mask only takes rights
    // away: 0755 becomes 0700.
    const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                    ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0);
    ::close(fd);
    return ok ? QString() : QStringLiteral("can't make %1 private").arg(path);
}

bool PrivateFolder::writableByOthers(const QString& path) {
    struct stat st {};
    // Follows links and looks at the mode bits alone; a path that can't be read gives false.
    return ::stat(native(path).constData(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool PrivateFolder::restrictFile(const QString& path) {
    // By its path, never through a descriptor: closing one drops every POSIX
    // lock the process holds on the file (SQLite's among them).
    const QByteArray p = native(path);
    struct stat st {};
    // chmod follows links, so a link has to be turned away before the mode is changed.
    if (::lstat(p.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(p.constData(), st.st_mode & 0700) == 0;
}

}  // namespace tessel
