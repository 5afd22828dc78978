#pragma once
// Finds the large resources installed beside the program ("the bundle"):
// $CORVANE_RESOURCE_DIR, then <exe>/../share/corvane, then the build tree's
// resources/ (running from build/), then the source tree's resources/.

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
