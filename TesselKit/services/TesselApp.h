#pragma once
// The kit's record of the running application: identity and data folders.
// Static members only; values read once per process.

#include <QString>

namespace tessel {

class TesselApp {
public:
    TesselApp() = delete;

    // The data root: QStandardPaths::AppDataLocation (e.g. ~/.local/share/Corvane).
    static QString dataRoot();
    // The named folder in the data root; not created.
    static QString dataFolderURL(const QString& name);
    // "logs" in the data root; not created (the logger creates it).
    static QString logsFolder();
    // "assetFiles" in the data root, created when missing.
    static QString assetFilesFolder();
    // The application's identifier, used as the prefix of logger labels.
    static QString bundleIdentifier();
};

}  // namespace tessel
