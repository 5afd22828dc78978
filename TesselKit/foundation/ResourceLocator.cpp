/*
 * Looks a resource up by building the candidate folders, keeping those that exist and probing them
 * in order. The first folder that has the name wins, so the candidate order is the precedence.
 * Nothing is cached, so each lookup checks the disk again.
 */
#include "TesselKit/foundation/ResourceLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessel {

QStringList ResourceLocator::searchFolders() {
    QStringList candidates;
    const QString env = qEnvironmentVariable("CORVANE_RESOURCE_DIR");
    if (!env.isEmpty())
        candidates << env;
    // An installed program finds its own prefix first, then the XDG data
    // folders; only a program run from the build tree looks into the trees.
    bool inBuildTree = true;
    // The program's folder is known only once the application object exists; without one,
    // inBuildTree stays true and the trees are searched.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        candidates << exeDir + QStringLiteral("/../share/corvane");
        const QString buildDir = QDir(QStringLiteral(CORVANE_BUILD_DIR)).canonicalPath();
        // canonicalPath is empty for a missing folder, and every path starts with an empty string,
        // hence the emptiness test.
        inBuildTree = !buildDir.isEmpty() && QDir(exeDir).canonicalPath().startsWith(buildDir);
    }
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates << data + QStringLiteral("/corvane");
    if (inBuildTree)
        candidates << QStringLiteral(CORVANE_BUILD_DIR "/resources") << QStringLiteral(CORVANE_SOURCE_DIR "/resources");
    QStringList found;
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir())
            found << QDir(c).canonicalPath();
    // Canonical paths make two routes to one folder equal; the earlier one keeps its place.
    found.removeDuplicates();
    return found;
}

QString ResourceLocator::path(const QString& name) {
    for (const QString& folder : searchFolders()) {
        const QString p = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

}  // namespace tessel
