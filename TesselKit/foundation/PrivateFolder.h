#pragma once
// Folders that belong to this user alone: the data folder, the project folders
// in the cache folder, the instance socket's folder. A folder another local
// user can write into lets them plant a link where a folder of ours is
// expected; these checks look at the entry itself (lstat), never through a link.

#include <QString>

namespace tessel {

class PrivateFolder {
public:
    PrivateFolder() = delete;

    // Creates `path` with mode 0700 when it is missing (its parents with the
    // umask), takes group and others' rights from a folder of ours, and checks
    // it as problem() does. Returns why it can't be used, empty when it can.
    [[nodiscard]] static QString ensure(const QString& path);
    // Why `path` is no folder of this user: missing, a link, not a folder, or
    // owned by someone else. Empty when it is one.
    [[nodiscard]] static QString problem(const QString& path);
    // True when users other than the owner may create entries in the folder.
    static bool writableByOthers(const QString& path);
    // The first folder on the way to `path` (itself or one it lies in, as
    // written and with its links resolved) in which another user may rename
    // or replace what this user put there: one others may write to that lacks
    // the sticky bit, or one another user (not root) owns. Empty when there is none.
    [[nodiscard]] static QString openToOthers(const QString& path);
    // Takes group and others' rights from a file of ours (0600 for a regular
    // file); false when it is a link, not ours, or can't be changed. The file
    // is never opened, so the process's locks on it stay.
    [[nodiscard]] static bool restrictFile(const QString& path);
};

}  // namespace tessel
