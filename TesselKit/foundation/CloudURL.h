#pragma once
// Cloud-drive placeholders: the naming rules of a file kept only in the
// cloud (".<name>.icloud" beside where the file belongs). No cloud drive
// exists on this platform, so a download request is refused at once: the
// raising form throws TextError, the reporting forms report false, and no
// wait is ever left running.

#include <QUrl>
#include <functional>

namespace tessel {

// The last path component contains ".icloud".
bool isICloudPlaceholder(const QUrl& url);
// The placeholder's folder with every ".icloud" and then the first character
// removed from its name (".report.pdf.icloud" gives "report.pdf").
QUrl iCloudTargetURL(const QUrl& url);

// Throws TextError ("not available").
void downloadFromiCloudIfNeeded(const QUrl& url);
// Calls `completion` once, at once, with false.
void startDownloadICloudFile(const QUrl& url, const std::function<void(bool)>& completion);
// The awaitable form: false.
[[nodiscard]] bool startDownloadICloudFile(const QUrl& url);
// The status can never be read here: `completion` gets one false, on the main
// thread at its next turn, and the watch ends.
void watchICloudDownload(const QUrl& url, std::function<void(bool)> completion);

}  // namespace tessel
