/*
 * Feeds queued projects one at a time through a loop on its own thread, while folder setup, runner
 * start, host calls and state writes happen on the main thread. For each project the loop checks
 * the model, asks the host, opens a log, enters the group, posts startProject() and blocks until
 * the group is left; then it reads the runner's outcome or the stored error and fetches the next
 * project. mutex_ guards the current log, runner, start error, end flag and stop waiters, which
 * both threads use. A stop sets the atomic state and interrupts the current runner; the loop sees
 * it between projects, and finishLoop() then calls the waiters.
 */
#include "runner/GlobalRunnerThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/foundation/PrivateFolder.h"
#include "TesselKit/foundation/TextError.h"
#include "runner/ProjectRunner.h"
#include "runner/RunnerHost.h"
#include "runner/RunnerTexts.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "store/StoreTexts.h"

namespace corvane {

namespace {

// The queue's own write of a project's state, before or without its runner: a
// project deleted or changed meanwhile keeps its state.
void writeStateIfRunnable(const VProject& project, ProjectState state) {
    Database& db = MDBHelper::shared().database();
    auto live = db.thaw(project);
    // The live state is tested, not the one in `project`: that snapshot may date from before the
    // user changed or deleted the project.
    if (!live || !isRunnable(live->state))
        return;
    WriteTransaction txn(db);
    ProjectDBHelper::setState(txn, *live, state);
}

// Asked on the main thread: a failure of a run whose project was deleted or
// reset meanwhile is no failure of that project.
bool ownedByRunner(const std::shared_ptr<ProjectRunner>& runner) {
    bool owns = false;
    // Capturing a local by reference works because the call returns after the lambda has run; a
    // posted lambda would write to a dead variable.
    tessel::runOnMainAndWait([&] { owns = runner->ownsProject(); });
    return owns;
}

// Asked on the main thread before a project starts, wherever it joined the
// queue: a project left out is stopped, out of this run, and the queue goes on.
RunnerHost::StartAnswer answerOfHost(RunnerHost* host, const VProject& project) {
    // Without a host there is nobody to ask, so the project starts.
    RunnerHost::StartAnswer answer = RunnerHost::StartAnswer::start;
    tessel::runOnMainAndWait([&] {
        if (host)
            answer = host->confirmProjectStart(project);
        // Written inside the wait, not posted, so the stop is stored before run() asks for the
        // next runnable project.
        if (answer == RunnerHost::StartAnswer::leaveOut)
            writeStateIfRunnable(project, ProjectState::stop);
    });
    return answer;
}

}  // namespace

GlobalRunnerThread::GlobalRunnerThread(RunnerHost* host, QObject* parent) : QThread(parent), host_(host) {
    setObjectName(QStringLiteral("GlobalRunner"));
}

GlobalRunnerThread::~GlobalRunnerThread() {
    // The loop uses this object's mutex, state and waiters, so the thread must have ended before
    // they are destroyed.
    wait();
    LogMan::shared().info(QStringLiteral("-- GlobalRunnerThread deinited"));
}

std::shared_ptr<ProjectRunner> GlobalRunnerThread::currentRunner() const {
    // The caller gets a shared pointer of its own, so the runner stays alive for it even when the
    // loop moves on and drops this one.
    std::lock_guard lock(mutex_);
    return currentPRunner_;
}

void GlobalRunnerThread::alertOnMain(const QString& error) {
    tessel::postToMain([this, error] {
        LogMan::shared().error(error);
        if (host_)
            host_->showAlertAsync(error);
    });
}

void GlobalRunnerThread::stopTask(std::function<void()> done) {
    std::shared_ptr<LogMan> log;
    std::shared_ptr<ProjectRunner> runner;
    {
        std::lock_guard lock(mutex_);
        if (loopEnded_) {
            // The loop is over already: nothing to wait for.
            if (done)
                done();
            return;
        }
        // Registered under the same lock in which the loop sets loopEnded_ and takes the list. A
        // callback is therefore either run at once above or found in the list, and is not lost
        // between the two.
        if (done)
            stopWaiters_.push_back(std::move(done));
        log = projectLogman_;
        runner = currentPRunner_;
    }
    if (log)
        log->info(QStringLiteral("stopTask start to invoke"));
    // Set even when there is no runner yet: the loop tests it before each project, and
    // startProject() tests it after creating the runner, so a stop that falls between the two
    // still takes effect.
    globaRunnerState_ = GlobalRunnerState::interrupt;
    if (runner)
        runner->interrupt();
}

std::shared_ptr<ProjectRunner> GlobalRunnerThread::initProjectContext(const VProject& project,
                                                                      const QString& cacheFolder,
                                                                      const std::shared_ptr<LogMan>& logman,
                                                                      const std::shared_ptr<RunGroup>& group) {
    // With the cache folder /data/c and the key ab12 this gives /data/c/ab12. The caller must have
    // checked the key first, since a slash in it would lead elsewhere.
    const QString folder = cacheFolder + QLatin1Char('/') + project.pid;
    // A project folder is checked once and then used by its path: where another
    // user may rename entries on the way to it, they could swap it for a link
    // once the run has begun. Sticky shared folders (/tmp) keep entries to their owners.
    if (const QString open = tessel::PrivateFolder::openToOthers(cacheFolder); !open.isEmpty()) {
        logman->error(QStringLiteral("the cache folder %1 is open to other users at %2").arg(cacheFolder, open));
        throw tessel::TextError(tr_("textCacheFolderOpenToOthers").arg(cacheFolder, open));
    }
    // A folder that passed the check above may still be writable by others, as a sticky one is.
    // That earns a warning; whether the run goes on depends on the project folder's own check
    // below.
    if (tessel::PrivateFolder::writableByOthers(cacheFolder))
        logman->warn(QStringLiteral("the cache folder %1 is writable by other users").arg(cacheFolder));
    // The project key is no secret: in a folder others can write to, a link
    // or a folder of theirs may wait under its name. Frames, audio and the
    // output go only into a folder of this user's own, closed to others.
    const bool existed = QFileInfo::exists(folder) || QFileInfo(folder).isSymLink();
    // `existed` has to be read before this call, which may create the folder. It selects the
    // message: something already under that name is reported as not the user's own, otherwise
    // creation failed. The separate link test matters because exists() is false for a link whose
    // target is missing.
    if (const QString why = tessel::PrivateFolder::ensure(folder); !why.isEmpty()) {
        logman->error(QStringLiteral("project folder refused: ") + why);
        throw tessel::TextError(existed ? tr_("textProjectFolderNotOwn").arg(folder)
                                        : tr_("textCantCreateProjectCacheFolder") + QLatin1Char(' ') + folder);
    }
    if (!existed)
        logman->info(QStringLiteral("cache folder inited success"));
    // Released on the main thread, where its queued work runs, whichever thread drops it last.
    std::shared_ptr<ProjectRunner> runner(new ProjectRunner(project, logman, cacheFolder, folder, group, host_),
                                          [](ProjectRunner* r) { r->deleteLater(); });
    logman->info(QStringLiteral("project context inited"));
    return runner;
}

void GlobalRunnerThread::startProject(const VProject& project, const std::shared_ptr<LogMan>& logman,
                                      const std::shared_ptr<RunGroup>& group) {
    // The queue thread is blocked on the group meanwhile, so each failure must be caught here and
    // leave the group, or the queue would wait forever. When the start succeeds nothing here
    // leaves it: the group was handed to the runner.
    try {
        logman->info(QStringLiteral("Start to run project"));
        const QString cacheFolder = AppSettings::cacheFolderPath();
        if (cacheFolder.isEmpty())
            throw tessel::TextError(tr_("textPleaseSetupCacheFolderFirst"));
        // A project key with a slash would put the folder elsewhere.
        if (!isProjectKey(project.pid))
            throw tessel::TextError(tr_("textCantCreateProjectCacheFolder"));
        auto runner = initProjectContext(project, cacheFolder, logman, group);
        {
            // Published before run(), so stopTask() can reach it. It also tells the loop how far a
            // failed start got: an error without a runner means setup failed, an error with one
            // means run() threw.
            std::lock_guard lock(mutex_);
            currentPRunner_ = runner;
        }
        // A stop that came before the runner was published found nothing to interrupt, so it is
        // passed on here, ahead of run().
        if (globaRunnerState_.load() == GlobalRunnerState::interrupt)
            runner->interrupt();
        runner->run();
    } catch (const tessel::TextError& e) {
        // The text is stored before the group is left, because the queue thread reads it as soon
        // as it wakes.
        std::lock_guard lock(mutex_);
        taskError_ = e.text();
        group->leave();
    } catch (const std::exception& e) {
        const QString text = userErrorText(e);
        std::lock_guard lock(mutex_);
        taskError_ = text;
        group->leave();
    }
}

// Reports the failure and returns the project to continue with, so one bad project doesn't end the
// queue. `writeState` is false when a runner exists, as the loop has then already set the error
// state through it.
std::optional<VProject> GlobalRunnerThread::failProject(const VProject& project, const QString& error,
                                                        bool writeState) {
    std::shared_ptr<LogMan> log;
    {
        std::lock_guard lock(mutex_);
        log = projectLogman_;
    }
    // Null when the project failed before its log was opened, for example with no model set; the
    // error then goes to the shared log alone.
    if (log)
        log->error(error);
    LogMan::shared().error(error);
    if (writeState)
        tessel::postToMain([project] { writeStateIfRunnable(project, ProjectState::error); });
    alertOnMain(error);
    return ProjectDBHelper::nextRunnableProject();
}

void GlobalRunnerThread::run() {
    std::optional<VProject> next = ProjectDBHelper::nextRunnableProject();
    // An empty queue ends here and not in finishLoop(): no activity was begun on the host, so none
    // may be ended.
    if (!next) {
        alertOnMain(tr_("textNoConvertProjectToRunOrProj"));
        // A stop asked before the queue was found empty must still return.
        std::vector<std::function<void()>> waiters;
        {
            std::lock_guard lock(mutex_);
            loopEnded_ = true;
            globaRunnerState_ = GlobalRunnerState::finish;
            waiters.swap(stopWaiters_);
        }
        tessel::postToMain([this, waiters] {
            if (host_)
                host_->runFinished();
            for (const auto& w : waiters)
                w();
        });
        return;
    }
    tessel::postToMain([this] {
        if (host_) {
            host_->beginActivity(QStringLiteral("Continue To Corvane Process"));
            host_->setGlobalRunning(true);
        }
    });
    // One group serves all projects: each round enters it once and waits until it has been left.
    auto group = std::make_shared<RunGroup>();
    // Only numbers the log lines, and counts projects that failed or were declined too. With three
    // projects of which the second fails, the third is logged as finish 3.
    int counter = 0;
    while (next) {
        if (globaRunnerState_.load() == GlobalRunnerState::interrupt) {
            LogMan::shared().info(QStringLiteral("Batch task state change to interrupt. exit now"));
            break;
        }
        // A copy, because `next` is reassigned below while this project is still in use and
        // captured by posted work.
        const VProject project = *next;
        {
            // Cleared for every project. If the next start fails before it has a runner, a
            // leftover one would pass off the previous project's outcome as this one's.
            std::lock_guard lock(mutex_);
            projectLogman_.reset();
            currentPRunner_.reset();
            taskError_.reset();
        }
        // The model is checked before the host is asked, so nobody has to confirm a project that
        // can't run.
        if (!project.aiModel) {
            next = failProject(project, tr_("textAiModelNotSet"));
        } else if (!project.aiModel->isAvailable()) {
            next = failProject(project, tr_("textAiModelIsNotReadyToUsePleas"));
        } else if (const RunnerHost::StartAnswer answer = answerOfHost(host_, project);
                   answer == RunnerHost::StartAnswer::notNow) {
            // Ends the whole loop, unlike a declined project, and leaves the project's state as it
            // was.
            LogMan::shared().info(QStringLiteral("project %1 not started: the program quits").arg(project.pid));
            break;
        } else if (answer == RunnerHost::StartAnswer::leaveOut) {
            LogMan::shared().info(QStringLiteral("project %1 not started: declined").arg(project.pid));
            next = ProjectDBHelper::nextRunnableProject();
        } else {
            const QString modelKey = project.aiModel->modelKey;
            std::shared_ptr<LogMan> log;
            try {
                log = std::make_shared<LogMan>(project.pid);
            } catch (const std::exception& e) {
                LogMan::shared().error(QStringLiteral("can't open the project's log: ") + QString::fromUtf8(e.what()));
                next = failProject(project, tr_("textCantInitLogFramework"));
                // `continue` skips the count at the end of the loop, so it is done here.
                if (next)
                    ++counter;
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                projectLogman_ = log;
            }
            // Entered before the post; otherwise wait() could find the group empty and return
            // before startProject() has run.
            group->enter();
            tessel::postToMain([this, project, log, group] { startProject(project, log, group); });
            group->wait();

            std::shared_ptr<ProjectRunner> runner;
            std::optional<QString> taskError;
            {
                std::lock_guard lock(mutex_);
                runner = currentPRunner_;
                taskError = taskError_;
            }
            // No runner means the start failed before one was published, which counts as a failed
            // run.
            const RunOutcome outcome = runner ? runner->outcome() : RunOutcome::failed;
            // A finished video is recorded even when a stop came during the combination.
            if (!taskError && outcome == RunOutcome::finished) {
                // The runner wrote the finish with the output, in one transaction.
                log->info(project.pid + QStringLiteral(" success finish"));
                tessel::postToMain([this, project, modelKey] {
                    if (!host_)
                        return;
                    host_->track(QStringLiteral("Task Finished"), {{QStringLiteral("MAIModel"), modelKey}});
                    host_->projectFinishedInRun();
                    host_->sendNotification(tr_("textProject"),
                                            project.displayName() + QLatin1Char(' ') + tr_("textConvertFinished"));
                });
                next = ProjectDBHelper::nextRunnableProject();
                LogMan::shared().info(QStringLiteral("Project finish %1 try next : %2")
                                          .arg(counter + 1)
                                          .arg(next ? next->pid : QString()));
            } else if ((taskError || outcome == RunOutcome::failed) && (!runner || ownedByRunner(runner))) {
                // An error from the start takes precedence; the runner's own last error is used
                // when the start went through and the run failed later.
                const QString error = taskError ? *taskError : runner->lastError();
                if (runner)
                    runner->setProjectState(ProjectState::error);
                next = failProject(project, error, !runner);
            } else {
                // Neither finished nor a failure that still belongs to the project: the queue goes
                // on with no alert and no state written here.
                if (outcome == RunOutcome::abandoned)
                    log->info(QStringLiteral("project was changed outside the run, not finished"));
                next = ProjectDBHelper::nextRunnableProject();
            }
            // Tested after the outcome has been handled, so a stop doesn't lose the result of the
            // project that just ended.
            if (globaRunnerState_.load() == GlobalRunnerState::interrupt) {
                LogMan::shared().info(
                    QStringLiteral("Batch thread loop break cause running state changed to interrupt"));
                break;
            }
        }
        if (next)
            ++counter;
    }
    finishLoop();
}

void GlobalRunnerThread::finishLoop() {
    LogMan::shared().info(QStringLiteral("All task run finish"));
    std::vector<std::function<void()>> waiters;
    // Remembered now because the state is overwritten below, while the posted work still has to
    // know: after a stop the host gets no runFinished().
    const bool interrupted = globaRunnerState_.load() == GlobalRunnerState::interrupt;
    {
        std::lock_guard lock(mutex_);
        loopEnded_ = true;
        globaRunnerState_ = interrupted ? GlobalRunnerState::interruptFinish : GlobalRunnerState::finish;
        waiters.swap(stopWaiters_);
        currentPRunner_.reset();
        projectLogman_.reset();
    }
    tessel::postToMain([this, interrupted, waiters] {
        if (host_) {
            host_->endActivity();
            if (!interrupted)
                host_->runFinished();
        }
        if (interrupted)
            LogMan::shared().info(QStringLiteral("Batch thread interrupt finish"));
        // Called last, on the main thread and outside the lock, once the loop's state is final and
        // the host's activity has ended.
        for (const auto& w : waiters)
            w();
    });
}

}  // namespace corvane
