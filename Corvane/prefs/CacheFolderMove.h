#pragma once
// Moving the project folders when the cache folder changes. Only folders named
// after a stored project key move; a project marked deleted, or whose folder is
// missing, is skipped; everything else in the old folder stays. A move across
// file systems copies and then removes the source. When one project cannot be
// moved, the ones moved so far go back, so no project is left split or lost.

#include <QString>
#include <QStringList>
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
    static std::optional<QString> refusal(const QString& oldFolder, const QString& newFolder);

    struct Result {
        QStringList moved;    // keys of the projects whose folder now lies in the new folder
        QStringList skipped;  // not moved: no folder, deleted, or not a project key
        std::optional<QString> error;  // the first failure; the moved ones were put back
    };
    // Moves the folder of each project; rewrites the stored output path of a
    // moved project that pointed into its old folder.
    static Result move(const QString& oldFolder, const QString& newFolder, const std::vector<VProject>& projects);

    // One folder, by rename or by copy and removal; false with `error` set when
    // the destination exists or any step fails (a partial copy is removed).
    static bool moveFolder(const QString& from, const QString& to, QString* error);
};

}  // namespace corvane
