#pragma once
// The project file actions: state marks, opening and revealing the output, the
// source, the project folder and the log, the clean-ups, and the demo projects.
// Static members only; main thread.

#include <QString>
#include <QUrl>
#include <optional>

#include "store/VProject.h"

namespace corvane {

class ProjectKit {
public:
    ProjectKit() = delete;

    // Each leaves a project that is running (or the queue's current one) alone,
    // resolves the snapshot and writes state and group in one transaction.
    static void markStopped(const VProject& project);
    static void markPaused(const VProject& project);
    static void markCreated(const VProject& project);

    static void openOutput(const VProject& project);
    static void openSourceVideo(const VProject& project);
    static void revealOutput(const VProject& project);
    static void openTaskFolder(const VProject& project);
    // Throws tessel::TextError (textProjectLogsFolderNotExist, textProjectLogsNotExist).
    static void openProjectLog(const VProject& project);
    // "<logs>/<pid>"
    static QString projectLogFolder(const VProject& project);

    static void cleanFinished();
    static void cleanError();
    // Asks first (textAreYouSureRemoveAllProjects).
    static void cleanAll();

    // The six demo projects from the media in "assetFiles".
    static void createDemoProjects();
    // The demo videos in creation order, without extension.
    static const QStringList& demoVideoNames();
};

}  // namespace corvane
