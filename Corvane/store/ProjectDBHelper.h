#pragma once
// The project operations that several components share. All run on the main
// thread except nextRunnableProject, which is for the queue thread.

#include <QString>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

#include "store/Database.h"
#include "store/VInfo.h"

namespace corvane {

class ProjectDBHelper {
public:
    ProjectDBHelper() = delete;

    // Probes the media file and stores a new project with key `pid` (a new key
    // when that one is taken). Throws the probe's tessel::TextError; nothing is
    // stored then. Blocks while the probe runs. Returns the stored snapshot.
    static VProject createProject(const QString& pid, const QUrl& mediaUrl);
    // The same without blocking: the probe (up to minutes on a slow disk) runs
    // on a pool thread, the project is stored on the main thread, and `done`
    // gets the snapshot or the probe's error text there, unless `context` is
    // gone by then. `refusal` may refuse the project, set up with the defaults
    // for new projects, before it is stored: its text is then the error.
    using Created = std::function<void(const std::optional<VProject>& project, const QString& error)>;
    using Refusal = std::function<std::optional<QString>(const VProject& project)>;
    static void createProjectInBackground(const QString& pid, const QUrl& mediaUrl, QObject* context, Created done,
                                          Refusal refusal = nullptr);
    // A new project of the probed facts with the defaults for new projects, not stored (main thread).
    static VProject newProject(const QString& pid, const QUrl& mediaUrl, const VInfo& info);
    // Stores a new project of the probed facts (main thread).
    static VProject storeProject(const QString& pid, const QUrl& mediaUrl, const VInfo& info);
    static VProject storeProject(VProject project);

    // From any thread but the main one: asks the main thread for the next
    // project to run, refreshes its `quality` text there and returns a snapshot.
    // Blocks until the main thread answers. (On the main thread it runs directly.)
    static std::optional<VProject> nextRunnableProject();
    // The body run on the main thread for nextRunnableProject.
    static std::optional<VProject> takeFirstRunnable();

    // Runnable states whose model is usable, in queue order.
    static std::vector<VProject> runnableProjects();
    // Every project not deleted, in queue order.
    static std::vector<VProject> allProjects();
    // A live query of allProjects for views.
    static Query allProjectsQuery();

    // Thaws the project and sets its state in a transaction of its own; a
    // project that is gone or marked for removal is left alone.
    static void updateState(const VProject& project, ProjectState state);
    // Inside the caller's transaction: state, group and the state's side
    // effects on `project`, written through `txn`.
    static void setState(WriteTransaction& txn, VProject& project, ProjectState state);
    // The highest order_num of the projects not deleted, 0 when there are none.
    static qint64 maxOrderNum(WriteTransaction& txn);
    static void setOrderNum(WriteTransaction& txn, VProject& project, qint64 number);
    // One above maxOrderNum: the project runs first in its group.
    static void moveToTop(const VProject& project);
    // Stores the cover image path of the project with key `pid`.
    static void updateCover(const QString& pid, const QUrl& imageUrl);
    // quality from ui_quality ("0.8", "0.9", "1.0"; ultra unchanged).
    static void refreshQualityText(VProject& project);

    // Inside the caller's transaction: mark as deleted and hand back snapshots,
    // so the caller can remove the projects' files afterwards.
    static void markFinishedAsDeleted(WriteTransaction& txn, std::vector<VProject>& marked);
    static void markErroredAsDeleted(WriteTransaction& txn, std::vector<VProject>& marked);
    static void markAllAsDeleted(WriteTransaction& txn, std::vector<VProject>& marked);

    // Remove a project's folder in the cache folder, its log folder in "logs"
    // and its cover "<pid>.jpg" in "cover". Each refuses (false, logged) unless
    // `pid` has the form of a project key, so an empty or odd key can never turn
    // a recursive delete on the cache folder or its parent. A missing file or
    // folder counts as removed. The finished videos in the project folder go
    // to the desktop's trash first; when one can't, the folder stays and
    // `error` names the video.
    [[nodiscard]] static bool removeProjectFolder(const VProject& project, QString* error = nullptr);
    // The finished videos that removing the project folder would take: the
    // stored output and any other video at the top of the folder.
    static QStringList outputsInFolder(const VProject& project);
    // Removes the numbered source and converted frames (and their unfinished
    // ".part" writes), the audio ("audio.flac", "audio.aac" of older runs), the
    // frames' timecode and concat lists and the extraction's description of the
    // source's pictures of a project folder; everything else, the
    // output among it, stays. Returns the number of files removed. Any thread.
    static int removeFrameFiles(const QString& folder);
    // Runs `work` (the removal of a folder's frames) on the pool of frame
    // removals, which the quit waits for: a folder left half-cleaned at the end
    // would keep the rest of its frames.
    static void startFrameRemoval(std::function<void()> work);
    // Blocks until every started frame removal has finished.
    static void waitForFrameRemovals();
    // Bytes of the files under `folder` (links not followed). Any thread.
    static qint64 folderSize(const QString& folder);
    [[nodiscard]] static bool removeLogFolder(const VProject& project);
    [[nodiscard]] static bool removeCover(const VProject& project);
};

}  // namespace corvane
