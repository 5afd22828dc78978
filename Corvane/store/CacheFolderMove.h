#pragma once
// Moving the project folders when the cache folder changes. Only folders named
// after a stored project key move; a project marked deleted, or whose folder is
// missing, is skipped; everything else in the old folder stays. A move across
// file systems copies into a hidden folder beside the target, renames it into
// place and only then removes the source, keeping relative links relative and
// every mode as it was. A source is removed only once its copy is on the disk
// (synced), also when a resumed move finds the copy in place already.
// When one project cannot be moved, the ones moved so far go back, so no
// project is left split or lost; one that can't go back is reported, and the
// caller keeps its journal so that the next start finishes the move.
//
// The file work runs on any thread; the plan and the output paths are the
// database's, on the main thread.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "store/VProject.h"

namespace corvane {

class CacheFolderMove {
public:
    CacheFolderMove() = delete;

    // A reason to refuse the change: the new folder lies inside the old one or
    // the old one inside the new (project folders would be moved into
    // themselves or out of reach). None when the change may go ahead.
    [[nodiscard]] static std::optional<QString> refusal(const QString& oldFolder, const QString& newFolder);

    struct Plan {
        QString from;
        QString to;
        QStringList pids;     // the folders to move, in order
        QStringList skipped;  // not moved: no folder, deleted, or not a project key
    };
    // Which project folders move; `error` when a folder of that name is in the
    // way in the new folder (then nothing may move).
    static Plan plan(const QString& oldFolder, const QString& newFolder, const std::vector<VProject>& projects,
                     std::optional<QString>* error);

    // Bytes done and bytes in all, as the folders move.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    struct Outcome {
        std::optional<QString> error;  // the first failure; the folders moved so far went back
        QStringList stranded;          // moved folders that could not go back
        // Every project folder is in one place, old or new: nothing to finish later.
        bool resolved() const { return stranded.isEmpty(); }
    };
    // Moves the planned folders (any thread, files only). A folder found moved
    // already (a move that was interrupted) counts as moved. On a failure the
    // moved ones go back; those that can't are reported stranded.
    [[nodiscard]] static Outcome moveFolders(const Plan& plan, const Progress& progress = {});
    // Main thread: rewrites the stored output path of each moved project that
    // pointed into its old folder.
    static void rewriteOutFiles(const Plan& plan);

    // One folder, by rename or by copy and removal; false with `error` set when
    // a step fails (a partial copy is removed). `done` grows by the bytes moved.
    [[nodiscard]] static bool moveFolder(const QString& from, const QString& to, QString* error,
                                         const std::function<void(qint64 bytes)>& moved = {});
};

}  // namespace corvane
