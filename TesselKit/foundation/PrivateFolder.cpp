#include "TesselKit/foundation/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

}  // namespace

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
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("can't create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (QString why = problem(path); !why.isEmpty())
        return why;
    // Checked above as ours and no link; O_NOFOLLOW keeps it so if it was swapped since.
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("can't open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                    ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0);
    ::close(fd);
    return ok ? QString() : QStringLiteral("can't make %1 private").arg(path);
}

bool PrivateFolder::writableByOthers(const QString& path) {
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool PrivateFolder::restrictFile(const QString& path) {
    // By its path, never through a descriptor: closing one drops every POSIX
    // lock the process holds on the file (SQLite's among them).
    const QByteArray p = native(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(p.constData(), st.st_mode & 0700) == 0;
}

}  // namespace tessel
