#include "TesselKit/foundation/ResourceLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessel {

QStringList ResourceLocator::searchFolders() {
    QStringList candidates;
    const QString env = qEnvironmentVariable("CORVANE_RESOURCE_DIR");
    if (!env.isEmpty())
        candidates << env;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/corvane");
    candidates << QStringLiteral(CORVANE_BUILD_DIR "/resources") << QStringLiteral(CORVANE_SOURCE_DIR "/resources");
    QStringList found;
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir())
            found << QDir(c).canonicalPath();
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
