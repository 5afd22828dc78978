#pragma once
// Brings cloud-drive placeholders below granted folders onto the disk, one
// file after another. This platform has no cloud drive, so every download
// request is refused (reported as false) through the foundation's layer; the
// walk, the naming rule, the order of the callbacks and the progress figure
// are kept so callers behave the same.

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

namespace tessel {

class CloudFileKit {
public:
    CloudFileKit() = delete;

    // Every placeholder below the folders, folder by folder; empty when access
    // to any folder is refused ("can't access" on standard output).
    static QList<QUrl> iCloudPlaceholderFiles(const QList<QUrl>& folders);

    // Downloads each placeholder's file: onFile(target name), then
    // onProgress(arrived, handled / counted). Blocking: run it off the main thread.
    static void startDownloadICloudFiles(const QList<QUrl>& folders, const std::function<void(const QString&)>& onFile,
                                         const std::function<void(bool, float)>& onProgress);

    // Stand-in for the platform's download request of one file (tests replace it).
    static void setDownloadRequest(std::function<bool(const QUrl& target)> request);
};

}  // namespace tessel
