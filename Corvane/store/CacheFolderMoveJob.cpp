/*
 * Carries a change of the cache folder from the request through to the new setting. A move begins
 * either with a request, which is checked, planned and written to a journal, or with a journal
 * left by an earlier run; both then take the same path through a worker thread. The worker handles
 * files only and posts its progress and result back to the job, which brings stored paths, setting
 * and journal into line. The journal is written before the first folder moves, and after a run it
 * is removed only when no folder is stranded.
 */
#include "store/CacheFolderMoveJob.h"

#include "TesselKit/foundation/MainThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/MacOSKit.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/MSandbox.h"
#include "texts/AppText.h"

namespace corvane {

CacheFolderMoveJob& CacheFolderMoveJob::shared() {
    // Held by pointer and never deleted, so no static destructor takes the job away at exit while
    // a worker may still refer to it.
    static CacheFolderMoveJob* job = [] {
        auto* j = new CacheFolderMoveJob();
        // The first call may come from another thread, and a QObject belongs to the thread that
        // creates it, so it is handed to the application's thread.
        if (QCoreApplication::instance())
            j->moveToThread(QCoreApplication::instance()->thread());
        return j;
    }();
    return *job;
}

QString CacheFolderMoveJob::journalPath() const {
    return QFileInfo(MDBHelper::shared().fileURL()).path() + QStringLiteral("/cache-folder-move.json");
}

bool CacheFolderMoveJob::writeJournal(const CacheFolderMove::Plan& plan) const {
    QJsonObject o;
    o.insert(QStringLiteral("from"), plan.from);
    o.insert(QStringLiteral("to"), plan.to);
    o.insert(QStringLiteral("pids"), QJsonArray::fromStringList(plan.pids));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a kill never leaves
    // half a journal. A failed write also makes commit return false, which is why write itself is
    // not checked.
    QSaveFile f(journalPath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(o).toJson());
    return f.commit();
}

std::optional<CacheFolderMove::Plan> CacheFolderMoveJob::readJournal() const {
    QFile f(journalPath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Text that isn't valid JSON gives an empty object here, and so ends at the check for empty
    // paths below.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    CacheFolderMove::Plan plan;
    plan.from = o.value(QLatin1String("from")).toString();
    plan.to = o.value(QLatin1String("to")).toString();
    // The entries name folders to be moved, so one that is not a project key is dropped.
    for (const QJsonValue& v : o.value(QLatin1String("pids")).toArray())
        if (isProjectKey(v.toString()))
            plan.pids << v.toString();
    // An empty list of pids is still a valid plan: no folder moves, but the setting must still
    // change.
    if (plan.from.isEmpty() || plan.to.isEmpty())
        return std::nullopt;
    return plan;
}

std::optional<QString> CacheFolderMoveJob::start(const QUrl& from, const QUrl& to) {
    if (running_)
        return AppText::textAlreadyHasRunningTask();
    MSandbox& sandbox = MSandbox::shared();
    if (!sandbox.startAccessing(from))
        return AppText::textCantAccessSelectedVideo() + QLatin1Char(' ') + from.toString();
    if (!sandbox.startAccessing(to))
        return AppText::textCantAccessSelectedVideo() + QLatin1Char(' ') + to.toString();
    if (auto refusal = CacheFolderMove::refusal(from.toLocalFile(), to.toLocalFile()))
        return refusal;
    std::optional<QString> error;
    const CacheFolderMove::Plan plan =
        CacheFolderMove::plan(from.toLocalFile(), to.toLocalFile(), MDBHelper::shared().database().projects(), &error);
    if (error)
        return error;
    // The journal is the last step before the run. Each refusal above returns before it is
    // written, so a refused change leaves nothing for the next start to finish.
    if (!writeJournal(plan))
        return AppText::get(QStringLiteral("textCantCreateFolderAt")).arg(journalPath());
    LogMan::shared().info(
        QStringLiteral("Moving %1 project folder(s) from %2 to %3").arg(plan.pids.size()).arg(plan.from, plan.to));
    run(plan);
    return std::nullopt;
}

bool CacheFolderMoveJob::resumeAtStart() {
    if (running_)
        return true;
    const auto plan = readJournal();
    if (!plan) {
        // A journal that can't be used would be met again at each start, so it goes; when there is
        // none, this does nothing.
        QFile::remove(journalPath());
        return false;
    }
    LogMan::shared().info(
        QStringLiteral("Finishing the move of the cache folder from %1 to %2").arg(plan->from, plan->to));
    run(*plan);
    return true;
}

void CacheFolderMoveJob::run(const CacheFolderMove::Plan& plan) {
    running_ = true;
    doneBytes_ = totalBytes_ = 0;
    QPointer<CacheFolderMoveJob> self(this);
    // Progress goes out at most once per percent; the job lives for the process.
    auto progress = [self, lastPercent = -1](qint64 done, qint64 total) mutable {
        // With 512 of 2048 bytes done this gives 25; with nothing to move it gives 100 and avoids
        // dividing by zero. As lastPercent begins at -1, the first report always goes out.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        tessel::postTo(self, [self, done, total] {
            self->doneBytes_ = done;
            self->totalBytes_ = total;
            emit self->progressChanged(done, total);
        });
    };
    // The plan is captured by value, because run returns, and its reference may end, long before
    // the worker does.
    QThread* worker = QThread::create([self, plan, progress] {
        const CacheFolderMove::Outcome outcome = CacheFolderMove::moveFolders(plan, progress);
        tessel::postTo(self, [self, plan, outcome] { self->complete(plan, outcome); });
    });
    worker->setObjectName(QStringLiteral("cache-folder-move"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void CacheFolderMoveJob::applySetting(const QString& folder) {
    const QUrl url = QUrl::fromLocalFile(folder);
    // The folder is used either way; without a bookmark it is only asked for
    // again should it move.
    if (!tessel::BookmarkManager::shared().saveBookmark(url))
        LogMan::shared().warn(QStringLiteral("can't bookmark the cache folder ") + folder);
    AppSettings::cacheFolder().set(url);
}

void CacheFolderMoveJob::complete(const CacheFolderMove::Plan& plan, const CacheFolderMove::Outcome& outcome) {
    const std::optional<QString>& error = outcome.error;
    if (error) {
        // Whoever asked may be gone (the preferences closed): the job tells the user.
        LogMan::shared().error(QStringLiteral("Cache folder move failed: ") + *error);
        tessel::MacOSKit::showErrorAlert(*error);
    } else {
        // Paths first, then the setting, then the journal: a kill between the
        // steps repeats them at the next start, and each is harmless twice.
        CacheFolderMove::rewriteOutFiles(plan);
        applySetting(plan.to);
        LogMan::shared().info(QStringLiteral("Cache folder moved to ") + plan.to);
    }
    // A folder that could not go back lies in the new place while the setting
    // names the old one: the journal stays, and the next start finishes the move.
    if (outcome.resolved())
        QFile::remove(journalPath());
    else
        LogMan::shared().error(QStringLiteral("Cache folder move unresolved, kept for the next start: ") +
                               outcome.stranded.join(QStringLiteral(", ")));
    // Cleared before finished is emitted, so that a receiver may start another move at once.
    running_ = false;
    MSandbox::shared().restoreCacheFolderAccess();
    emit finished(error.value_or(QString()));
}

}  // namespace corvane
