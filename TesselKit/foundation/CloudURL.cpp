/*
 * Handles only the text of cloud names and the refusal of downloads: two functions test or rewrite
 * a URL without touching the disk, the rest refuse by exception, return value or callback.
 */
#include "TesselKit/foundation/CloudURL.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/foundation/TextError.h"

namespace tessel {

namespace {
const QString kMarker = QStringLiteral(".icloud");
}

bool isICloudPlaceholder(const QUrl& url) { return url.fileName(QUrl::FullyDecoded).contains(kMarker); }

QUrl iCloudTargetURL(const QUrl& url) {
    QString name = url.fileName(QUrl::FullyDecoded);
    name.remove(kMarker);
    // Runs after the marker is gone: a name of just ".icloud" is already empty here and stays
    // empty.
    name.remove(0, 1);
    QString path = url.path(QUrl::FullyDecoded);
    path = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + name;
    QUrl out = url;
    // The path was decoded above, so a "%" in it must be taken literally.
    out.setPath(path, QUrl::DecodedMode);
    return out;
}

void downloadFromiCloudIfNeeded(const QUrl& url) {
    throw TextError(QStringLiteral("Cloud downloads are not available: %1").arg(url.toString()));
}

void startDownloadICloudFile(const QUrl&, const std::function<void(bool)>& completion) {
    if (completion)
        completion(false);
}

bool startDownloadICloudFile(const QUrl&) { return false; }

void watchICloudDownload(const QUrl&, std::function<void(bool)> completion) {
    if (!completion)
        return;
    postToMain([completion = std::move(completion)] { completion(false); });
}

}  // namespace tessel
