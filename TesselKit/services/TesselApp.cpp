#include "TesselKit/services/TesselApp.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace tessel {

QString TesselApp::dataRoot() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty()) {
        std::fprintf(stderr, "Corvane: the system reports no data folder\n");
        std::abort();
    }
    return root;
}

QString TesselApp::dataFolderURL(const QString& name) { return dataRoot() + QLatin1Char('/') + name; }

QString TesselApp::logsFolder() { return dataFolderURL(QStringLiteral("logs")); }

QString TesselApp::assetFilesFolder() {
    const QString dir = dataFolderURL(QStringLiteral("assetFiles"));
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "Corvane: can't create %s\n", qPrintable(dir));
        std::abort();
    }
    return dir;
}

QString TesselApp::bundleIdentifier() { return QStringLiteral("com.dunmere.corvane"); }

}  // namespace tessel
