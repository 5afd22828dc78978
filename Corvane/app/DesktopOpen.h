#pragma once
// Opening files, folders and addresses with the desktop, never silently: when
// the desktop can't, an alert says why in one sentence, naming the path, with a
// button that copies it.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvane {

class DesktopOpen {
public:
    DesktopOpen() = delete;

    // The file or folder in its default application. False (after the alert)
    // when it does not exist or nothing opened it.
    static bool openPath(const QString& path);
    // A file-manager window showing the item (selected where the file manager can).
    static bool showInFolder(const QString& path);
    // Several files of one folder, selected together.
    static bool showInFolder(const QStringList& paths);
    // After work that succeeded: the files shown as above, but a desktop that
    // can't show them (no file manager answers, and no default handler opens
    // their folder) is only described in `why`, without an alert.
    static bool showInFolderQuietly(const QStringList& paths, QString* why);
    // A web or mail address; an empty one says that no address is set.
    static bool openAddress(const QUrl& address);
    // The alert itself: the sentence, OK and "Copy Path" (which puts `path` on the clipboard).
    static void explain(const QString& sentence, const QString& path);
};

}  // namespace corvane
