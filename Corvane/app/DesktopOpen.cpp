/*
 * Hands paths and addresses to the desktop through tessel::Workspace and turns a refusal into
 * words the user can read. The methods that alert check the target first, so a missing path gets a
 * different sentence from one nothing can open. Their failures end in explain(), which logs the
 * sentence and then runs a modal alert, so a caller that gets false has nothing more to tell. The
 * quiet variant logs too, but leaves the sentence to its caller.
 */
#include "app/DesktopOpen.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// Not a plain test: on failure it has already shown the alert, so callers just return false. An
// empty path counts as missing.
bool exists(const QString& path) {
    if (!path.isEmpty() && QFileInfo::exists(path))
        return true;
    DesktopOpen::explain(AppText::textPathDoesNotExist().arg(path), path);
    return false;
}

}  // namespace

void DesktopOpen::explain(const QString& sentence, const QString& path) {
    // Logged before the alert, so the line is written even while the modal alert still waits for
    // an answer.
    LogMan::shared().warn(sentence);
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    spec.messageText = sentence;
    spec.buttons = {tessel::MText::sysOK()};
    // Without a path there is nothing to copy: OK stays the only button, and the second-button
    // answer below can't be chosen.
    if (!path.isEmpty())
        spec.buttons << AppText::textCopyPath();
    tessel::MacOSKit::applyThemeAppearance(spec);
    if (tessel::MacOSKit::alertPresenter().runModal(spec).response == tessel::ModalResponse::secondButton)
        QGuiApplication::clipboard()->setText(path);
}

bool DesktopOpen::openPath(const QString& path) {
    if (!exists(path))
        return false;
    if (tessel::Workspace::shared().openUrl(QUrl::fromLocalFile(path)))
        return true;
    explain(AppText::textNoApplicationOpens().arg(path), path);
    return false;
}

bool DesktopOpen::showInFolder(const QString& path) {
    if (!exists(path))
        return false;
    const QFileInfo info(path);
    // A folder is opened itself; a file is shown as an item inside its folder.
    const bool shown = info.isDir() ? tessel::Workspace::shared().showFolder(path)
                                    : tessel::Workspace::shared().showItems({QUrl::fromLocalFile(path)});
    if (shown)
        return true;
    // The alert names the folder that could not be shown: for the file /v/a.mp4 that is /v, for
    // the folder /v it is /v itself.
    explain(AppText::textFileManagerCantShow().arg(info.isDir() ? path : info.absolutePath()),
            info.isDir() ? path : info.absolutePath());
    return false;
}

bool DesktopOpen::showInFolder(const QStringList& paths) {
    // A single path takes the other overload, which opens a folder itself instead of showing it as
    // an item.
    if (paths.size() == 1)
        return showInFolder(paths.front());
    QList<QUrl> items;
    for (const QString& p : paths) {
        // The first missing path ends the call after its alert, and nothing is shown, not even the
        // files before it.
        if (!exists(p))
            return false;
        items << QUrl::fromLocalFile(p);
    }
    // An empty list counts as success. This test must stay ahead of paths.front() below, which
    // needs at least one element.
    if (items.isEmpty() || tessel::Workspace::shared().showItems(items))
        return true;
    const QString folder = QFileInfo(paths.front()).absolutePath();
    explain(AppText::textFileManagerCantShow().arg(folder), folder);
    return false;
}

// Missing files are left out without a word; when none remain the result is true. `why` is written
// only on failure and must then point to a string.
bool DesktopOpen::showInFolderQuietly(const QStringList& paths, QString* why) {
    QList<QUrl> items;
    for (const QString& p : paths)
        if (QFileInfo::exists(p))
            items << QUrl::fromLocalFile(p);
    // The workspace asks the file manager first, then the folder's default handler (xdg-open).
    if (items.isEmpty() || tessel::Workspace::shared().showItems(items))
        return true;
    *why = AppText::textFileManagerCantShow().arg(QFileInfo(paths.front()).absolutePath());
    LogMan::shared().warn(*why);
    return false;
}

bool DesktopOpen::openAddress(const QUrl& address) {
    if (address.isEmpty() || !address.isValid()) {
        explain(AppText::textNoAddressSet(), {});
        return false;
    }
    if (tessel::Workspace::shared().openUrl(address))
        return true;
    // For a mailto address only the path is shown and copied: the bare mail address, without the
    // scheme or a query such as a subject.
    const QString text = address.scheme() == QLatin1String("mailto") ? address.path() : address.toString();
    explain(AppText::textNoApplicationOpens().arg(text), text);
    return false;
}

}  // namespace corvane
