#pragma once
// Finds the large resources installed beside the program ("the bundle"):
// $CORVANE_RESOURCE_DIR, then <exe>/../share/corvane, then corvane/ in the XDG
// data folders, then (only for a program in the build tree) the build tree's
// resources/ and the source tree's resources/.

#include <QString>

namespace tessel {

class ResourceLocator {
public:
    // Full path of the named resource file, or empty when no folder has it.
    static QString path(const QString& name);
    // The folders searched, in order (those that exist).
    static QStringList searchFolders();
};

}  // namespace tessel
