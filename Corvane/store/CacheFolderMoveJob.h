#pragma once
// The move of the project folders to a new cache folder, as one job of the
// application: it outlives the preferences pane that asked for it, runs its
// file work on a thread of its own with progress, and changes the setting
// "cache_folder" only once every project folder has moved. A journal beside
// the database records the move while it runs; a start that finds one (the
// program was killed or quit mid-move) finishes that move, so no project is
// left split between the folders or with a stale output path.

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "store/CacheFolderMove.h"

namespace corvane {

class CacheFolderMoveJob : public QObject {
    Q_OBJECT
public:
    // Lives on the main thread for the whole process.
    static CacheFolderMoveJob& shared();

    bool isRunning() const { return running_; }
    qint64 doneBytes() const { return doneBytes_; }
    qint64 totalBytes() const { return totalBytes_; }

    // Main thread: moves the project folders from `from` to `to`, then sets
    // "cache_folder" (and its bookmark) to `to`. A refusal (nested folders, a
    // folder in the way, a move already running) is returned and nothing starts.
    [[nodiscard]] std::optional<QString> start(const QUrl& from, const QUrl& to);
    // At start-up, before the projects are read: finishes a move a journal
    // says was under way. Returns whether one was.
    bool resumeAtStart();

    QString journalPath() const;

signals:
    void progressChanged(qint64 done, qint64 total);
    // The move ended: `error` is empty when every folder moved and the
    // setting changed; otherwise the folders are where they were.
    void finished(const QString& error);

private:
    CacheFolderMoveJob() = default;
    [[nodiscard]] bool writeJournal(const CacheFolderMove::Plan& plan) const;
    std::optional<CacheFolderMove::Plan> readJournal() const;
    void run(const CacheFolderMove::Plan& plan);
    void complete(const CacheFolderMove::Plan& plan, const CacheFolderMove::Outcome& outcome);
    static void applySetting(const QString& folder);

    bool running_ = false;
    qint64 doneBytes_ = 0;
    qint64 totalBytes_ = 0;
};

}  // namespace corvane
