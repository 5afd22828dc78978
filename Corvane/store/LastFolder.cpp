/*
 * Picks the folder a file dialog starts in and stores the last choice in the shared defaults, both
 * under one key.
 */
#include "store/LastFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "TesselKit/services/Defaults.h"

namespace corvane {

namespace {
const QString key = QStringLiteral("last_open_folder");
}

QString LastFolder::start() {
    const QString last = tessel::Defaults::shared().value(key).toString();
    // A stored folder may since have been deleted or unmounted, so it is checked at each call.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}

void LastFolder::remember(const QString& chosenPath) {
    // Qt's file dialogs return an empty path on cancel; the earlier folder then stays stored.
    if (chosenPath.isEmpty())
        return;
    const QFileInfo info(chosenPath);
    // Choosing /a/b/clip.mp4 stores /a/b, choosing the folder /a/b stores itself; a path that
    // doesn't exist yet counts as a file.
    tessel::Defaults::shared().setValue(key, info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

}  // namespace corvane
