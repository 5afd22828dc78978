#pragma once
// The desktop's file manager and default applications. The shared instance
// asks the file manager over D-Bus (org.freedesktop.FileManager1) and falls
// back to opening the folder with QDesktopServices; tests install their own.
// Main thread only; each call says whether the desktop took it.

#include <QList>
#include <QString>
#include <QUrl>

namespace tessel {

class Workspace {
public:
    virtual ~Workspace() = default;

    // A file-manager window that selects these items.
    virtual bool showItems(const QList<QUrl>& items);
    // A file-manager window rooted at the folder, nothing selected.
    virtual bool showFolder(const QString& folderPath);
    // Opens the URL (a file, a folder, a web or mail address) in its default application.
    [[nodiscard]] virtual bool openUrl(const QUrl& url);

    static Workspace& shared();
    // Replaces the shared instance (not owned); nullptr restores the desktop one.
    static void setShared(Workspace* workspace);
};

}  // namespace tessel
