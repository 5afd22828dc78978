// The project actions of the app-wide model: adding media and covers, the state
// actions of the project menus and keys, and the order of the queue.

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QThread>

#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/Identifiers.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "app/GlobalViewModel.h"
#include "app/MTrack.h"
#include "app/ProjectKit.h"
#include "runner/CorvaneKit.h"
#include "runner/ModelChoice.h"
#include "runner/ProjectRunner.h"
#include "store/AppSettings.h"
#include "store/CacheFolderMoveJob.h"
#include "store/LastFolder.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/MSandbox.h"
#include "store/ProjectDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// Every file chosen, as a drop brings them.
QList<QUrl> pickVideos(QWidget* parent) {
    const QString videoFilter =
        AppText::textFileFilterVideos() +
        QStringLiteral(
            " (*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.wmv *.flv *.mpg *.mpeg *.ts *.mts *.m2ts *.3gp *.ogv)");
    const QList<QUrl> urls =
        QFileDialog::getOpenFileUrls(parent, QString(), QUrl::fromLocalFile(LastFolder::start()), videoFilter);
    if (!urls.isEmpty())
        LastFolder::remember(urls.front().toLocalFile());
    return urls;
}

bool confirmWarning(const QString& message, const QString& informative, const QString& confirm,
                    bool cancelIsDefault = false) {
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    spec.messageText = message;
    spec.informativeText = informative;
    spec.buttons = {confirm, AppText::textCancel()};
    spec.defaultButton = cancelIsDefault ? 1 : 0;
    tessel::MacOSKit::applyThemeAppearance(spec);
    return tessel::MacOSKit::alertPresenter().runModal(spec).response == tessel::ModalResponse::firstButton;
}

}  // namespace

// --- adding media -------------------------------------------------------------

void GlobalViewModel::openMediaPanel() {
    const QList<QUrl> urls = mediaPicker_ ? mediaPicker_(mainWindow_) : pickVideos(mainWindow_);
    if (!urls.isEmpty())
        addUserMedia(urls);
}

// The files of one adding still probing, and those refused so far.
struct GlobalViewModel::AddBatch {
    int pending = 0;
    QStringList refused;  // file names
    QString firstError;
    void refuse(const QString& path, const QString& error);
};

void GlobalViewModel::addUserMedia(const QList<QUrl>& urls) {
    auto batch = std::make_shared<AddBatch>();
    batch->pending = int(urls.size()) + 1;  // the loop's own share ends below
    for (const QUrl& url : urls) {
        // Access only when the bookmark was stored; a refused access is caught by addMedia.
        if (tessel::BookmarkManager::shared().saveBookmark(url))
            (void)MSandbox::shared().startAccessing(url);
        try {
            addMedia(url, batch);
        } catch (const tessel::TextError& e) {
            batch->refuse(url.toLocalFile(), e.text());
            endOfAdding(batch);
        }
    }
    endOfAdding(batch);
}

void GlobalViewModel::AddBatch::refuse(const QString& path, const QString& error) {
    LogMan::shared().warn(QStringLiteral("Not added: %1: %2").arg(path, error));
    refused << QFileInfo(path).fileName();
    if (firstError.isEmpty())
        firstError = error;
}

void GlobalViewModel::endOfAdding(const std::shared_ptr<AddBatch>& batch) {
    if (--batch->pending > 0 || batch->refused.isEmpty())
        return;
    showRefusals(batch->refused, batch->firstError);
}

namespace {

constexpr int namedRefusals = 5;

// A file name short enough for an alert: its start and its end.
QString shortName(const QString& name) {
    constexpr qsizetype most = 48;
    return name.size() <= most ? name : name.left(most / 2) + QChar(0x2026) + name.right(most / 2 - 1);
}

}  // namespace

QString GlobalViewModel::Refusals::text() const {
    // One file: which and why, unless the reason names it already.
    if (count == 1)
        return firstError.contains(names.front())
                   ? firstError
                   : AppText::get(QStringLiteral("textFileNotAdded")).arg(names.front(), firstError);
    QString list = names.join(QStringLiteral(", "));
    if (count > names.size())
        list += QStringLiteral(", …");
    return AppText::get(QStringLiteral("textFilesNotAdded")).arg(count).arg(list);
}

void GlobalViewModel::showRefusals(const QStringList& names, const QString& firstError) {
    const bool joining = refusals_.open;
    if (!joining)
        refusals_ = Refusals{true, 0, {}, firstError};
    refusals_.count += names.size();
    for (const QString& name : names) {
        if (refusals_.names.size() >= namedRefusals)
            break;
        refusals_.names << shortName(name);
    }
    if (joining) {
        // The alert asked for earlier names them, open or about to open.
        emit refusalAlertChanged(refusals_.text());
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            alertJoinsRefusals_ = true;
            showAlert(refusals_.text());
        },
        Qt::QueuedConnection);
}

void GlobalViewModel::addMedia(const QUrl& url) { addMedia(url, nullptr); }

void GlobalViewModel::addMedia(const QUrl& url, const std::shared_ptr<AddBatch>& batch) {
    if (!MSandbox::shared().startAccessing(url))
        throw tessel::TextError(AppText::textCantAccessSelectedVideo() + QLatin1Char(' ') + url.toString());
    const QString pid = tessel::UIDKit::dateId();
    // A row that says "probing" until the probe, off the main thread, is done.
    VProject probing;
    probing.key = -(++probingKeys_);
    probing.pid = pid;
    probing.video_url = url.toString(QUrl::FullyEncoded);
    probing_.push_back(probing);
    reloadProjects();
    const qint64 key = probing.key;
    ProjectDBHelper::createProjectInBackground(
        pid, url, this,
        [this, key, url, batch](const std::optional<VProject>& created, const QString& error) {
            std::erase_if(probing_, [key](const VProject& p) { return p.key == key; });
            reloadProjects();
            if (!created && batch) {
                batch->refuse(url.toLocalFile(), error);
            } else if (!created) {
                showAlertAsync(error);
            }
            if (batch)
                endOfAdding(batch);
            if (!created)
                return;
            selectProject(project(created->id()).value_or(*created));
            makeCover(created->pid, url, created->duration > 60 ? 15 : 1);
            setScrollToProject(*created);
        },
        // Set up with the defaults for new projects at a size no encoder takes:
        // refused now, as such a scale is when it is chosen, not once the run starts.
        [](const VProject& p) { return ProjectRunner::outputRefusal(p); });
}

void GlobalViewModel::makeCover(const QString& pid, const QUrl& videoUrl, int second) {
    const QString folder = tessel::TesselApp::dataFolderURL(QStringLiteral("cover"));
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        showAlertAsync(AppText::get(QStringLiteral("textCantCreateFolder")).arg(folder));
        return;
    }
    const QString target = folder + QLatin1Char('/') + pid + QStringLiteral(".jpg");
    QPointer<GlobalViewModel> self(this);
    CorvaneKit::extractCover(videoUrl.toLocalFile(), target, second, 15, [self, pid, target](const JobOutcome& out) {
        if (!self)
            return;
        if (!out.ok) {
            MErr::report(out.error);
            self->showAlertAsync(AppText::get(QStringLiteral("textCantMakeCover")).arg(out.error));
            return;
        }
        if (QFileInfo::exists(target))
            ProjectDBHelper::updateCover(pid, QUrl::fromLocalFile(target));
    });
}

QSize GlobalViewModel::enhanceAgainSize(const VProject& project) {
    // The result's size, then the new project's: the super-resolution models
    // multiply by the scale a new project starts with.
    const bool scales = project.aiModel && isSuperResolutionModel(project.aiModel->modelKey);
    const qint64 resultScale = scales ? project.ui_scale : 1;
    const QString nextKey = AppSettings::newprojModelKey().get();
    const bool nextScales = isSuperResolutionModel(nextKey);
    const qint64 nextScale = nextScales ? AppSettings::newprojScale().get() : 1;
    return QSize(int(project.width * resultScale * nextScale), int(project.height * resultScale * nextScale));
}

QSize GlobalViewModel::runOutputSize(const VProject& project) {
    const bool scales = project.aiModel && isSuperResolutionModel(project.aiModel->modelKey);
    const qint64 scale = scales ? std::max<qint64>(1, project.ui_scale) : 1;
    return QSize(int(project.width * scale), int(project.height * scale));
}

namespace {

double outputPixels(const VProject& p) {
    const QSize out = GlobalViewModel::runOutputSize(p);
    return double(out.width()) * double(out.height());
}

bool wasMeasured(const VProject& p) { return p.aiModel && p.avg_conv_time > 0 && outputPixels(p) > 0; }

// Multiply-adds per second over every measured run of a model with a count;
// 0 before the first.
double machineRate(const std::vector<VProject>& measured, const GlobalViewModel::WorkOf& workOf) {
    QHash<QString, double> perPixel;  // by the compiled model a run used
    double macs = 0;
    double seconds = 0;
    for (const VProject& p : measured) {
        if (!wasMeasured(p))
            continue;
        const QString key = compiledModelName(p);
        if (!perPixel.contains(key)) {
            const std::optional<ModelWork> work = workOf(p);
            perPixel.insert(key, work ? work->macsPerPixel : 0);
        }
        if (perPixel.value(key) > 0) {
            macs += perPixel.value(key) * outputPixels(p);
            seconds += p.avg_conv_time;
        }
    }
    return seconds > 0 ? macs / seconds : 0;
}

// Seconds per output pixel, the mean over the measured runs of the model `key`.
std::optional<double> ownSpeed(const QString& key, const std::vector<VProject>& measured) {
    double sum = 0;
    int runs = 0;
    for (const VProject& p : measured) {
        if (!wasMeasured(p) || p.aiModel->modelKey != key)
            continue;
        sum += p.avg_conv_time / outputPixels(p);
        ++runs;
    }
    return runs > 0 ? std::optional<double>(sum / runs) : std::nullopt;
}

}  // namespace

std::optional<double> GlobalViewModel::runSecondsEstimate(const VProject& project,
                                                          const std::vector<VProject>& measured, const WorkOf& workOf) {
    if (!project.aiModel)
        return std::nullopt;
    const double frames =
        double(std::max<qint64>(0, std::max(project.total_frames, project.real_frames) - project.finish_frames));
    const double pixels = outputPixels(project) * frames;
    // A model's count and the machine's rate are stable, where one run's speed
    // swings with the machine's load: the same job gets the same answer until
    // another run is stored.
    if (const std::optional<ModelWork> work = workOf(project); work && work->macsPerPixel > 0) {
        const double measuredRate = machineRate(measured, workOf);
        // Before the first run, the compiler's probe: one single-thread
        // session, where a run has one on every core.
        const double probed = work->probeRate * std::max(1, QThread::idealThreadCount());
        const double rate = measuredRate > 0 ? measuredRate : probed;
        if (rate > 0)
            return work->macsPerPixel * pixels / rate;
    }
    if (const std::optional<double> speed = ownSpeed(project.aiModel->modelKey, measured))
        return *speed * pixels;
    return std::nullopt;
}

std::optional<int> GlobalViewModel::askLargeRun(const VProject& p, const std::vector<VProject>& measured) {
    const QSize out = runOutputSize(p);
    const bool above4K = qint64(out.width()) * out.height() > 3840LL * 2160;
    const std::optional<double> seconds = runSecondsEstimate(p, measured);
    const bool anHourOrMore = seconds && *seconds >= 3600;
    if (!above4K && !anHourOrMore)
        return std::nullopt;
    largeRunsAsked_.insert(p.pid);
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    spec.messageText =
        AppText::get(QStringLiteral("textLargeRunMakes")).arg(p.displayName()).arg(out.width()).arg(out.height());
    QStringList info;
    if (seconds)
        info << AppText::get(QStringLiteral("textLargeRunTakesAbout"))
                    .arg(tessel::durationText(*seconds, tessel::UnitsStyle::Abbreviated));
    info << AppText::get(QStringLiteral("textLargeRunSmallerScale"));
    spec.informativeText = info.join(QLatin1Char(' '));
    spec.buttons = {AppText::textStart(), AppText::get(QStringLiteral("textChangeScale")), AppText::textCancel()};
    tessel::MacOSKit::applyThemeAppearance(spec);
    const int response = tessel::MacOSKit::alertPresenter().runModal(spec).response;
    if (response == tessel::ModalResponse::secondButton) {
        // The detail panel of the project, where its scale is chosen.
        setProjectSelections({p.id()});
        selectProject(p);
    }
    return response;
}

bool GlobalViewModel::confirmLargeRuns() {
    const std::vector<VProject> all = ProjectDBHelper::allProjects();
    for (const VProject& p : ProjectDBHelper::runnableProjects()) {
        if (largeRunsAsked_.contains(p.pid))
            continue;
        const std::optional<int> response = askLargeRun(p, all);
        if (response && *response != tessel::ModalResponse::firstButton)
            return false;
    }
    return true;
}

RunnerHost::StartAnswer GlobalViewModel::confirmProjectStart(const VProject& project) {
    // Projects added to a running queue, or changed since Start, are told here.
    if (largeRunsAsked_.contains(project.pid))
        return StartAnswer::start;
    const std::optional<int> response = askLargeRun(project, ProjectDBHelper::allProjects());
    // A quit closes the question unanswered: the project stays as it was.
    if (quitComing_)
        return StartAnswer::notNow;
    return !response || *response == tessel::ModalResponse::firstButton ? StartAnswer::start : StartAnswer::leaveOut;
}

void GlobalViewModel::reuseOutputAsMedia(const VProject& project) {
    const auto out = project.outFileURL();
    if (!out)
        return;
    // Above 8K (7680 x 4320) the H.264 encoder refuses the frames: say so before the run.
    const QSize next = enhanceAgainSize(project);
    if ((next.width() > 7680 || next.height() > 4320 || qint64(next.width()) * next.height() > 7680LL * 4320) &&
        !confirmWarning(AppText::textEnhanceAgainTooLarge().arg(next.width()).arg(next.height()),
                        AppText::textEnhanceAgainTooLargeInfo(), AppText::textEnhanceRepeat()))
        return;
    addUserMedia({*out});
}

void GlobalViewModel::duplicateProject(const VProject& project) {
    const QUrl url(project.video_url);
    if (!url.isValid() || url.isEmpty())
        return;
    try {
        addMedia(url);
    } catch (const tessel::TextError& e) {
        tessel::MacOSKit::showAlert(QString(), e.text());
    }
}

// --- state actions ------------------------------------------------------------

std::vector<VProject> GlobalViewModel::targets(const std::optional<VProject>& project) const {
    if (project)
        return {*project};
    return selectedProjects();
}

// As the interface language lists things; past a few names, the count of the rest.
QString GlobalViewModel::joinedNames(const std::vector<VProject>& targets) {
    constexpr qsizetype named = 4;
    QStringList names;
    for (const VProject& p : targets) {
        // Decoded once: a "%" of the file's own name stays as it is.
        const QString shown = p.displayName();
        names << QFileInfo(shown.isEmpty() ? QUrl(p.video_url).fileName() : shown).completeBaseName();
    }
    if (names.size() > named) {
        const qsizetype rest = names.size() - (named - 1);
        names.resize(named - 1);
        names << AppText::get(QStringLiteral("textCountMore")).arg(rest);
    }
    return QLocale().createSeparatedList(names);
}

void GlobalViewModel::restoreSelection(const QSet<qint64>& ids) {
    for (qint64 id : ids)
        projectSelections_.insert(id);
    emit projectSelectionsChanged();
}

void GlobalViewModel::applyStateAction(const std::optional<VProject>& project, ProjectState state) {
    const QSet<qint64> remembered = projectSelections_;
    for (const VProject& p : targets(project)) {
        switch (state) {
            case ProjectState::pause:
                ProjectKit::markPaused(p);
                break;
            case ProjectState::created:
                ProjectKit::markCreated(p);
                break;
            default:
                if (p.state != ProjectState::finish)
                    ProjectKit::markStopped(p);
                break;
        }
    }
    reloadProjects();
    restoreSelection(remembered);
}

void GlobalViewModel::markProjectsPaused(const std::optional<VProject>& project) {
    applyStateAction(project, ProjectState::pause);
}

void GlobalViewModel::markProjectsCreated(const std::optional<VProject>& project) {
    applyStateAction(project, ProjectState::created);
}

void GlobalViewModel::markProjectsStopped(const std::optional<VProject>& project) {
    applyStateAction(project, ProjectState::stop);
}

void GlobalViewModel::toggleStopSelected() {
    const QSet<qint64> remembered = projectSelections_;
    const auto list = selectedProjects();
    const bool allStopped =
        std::all_of(list.begin(), list.end(), [](const VProject& p) { return p.state == ProjectState::stop; });
    for (const VProject& p : list) {
        if (allStopped)
            ProjectKit::markCreated(p);
        else
            ProjectKit::markStopped(p);
    }
    reloadProjects();
    restoreSelection(remembered);
}

// Sets each target's state (skipping the untouchable ones) and removes its
// project folder; a folder that can't be removed ends the loop with an alert.
bool GlobalViewModel::removeProjectFolders(const std::vector<VProject>& list, ProjectState state) {
    Database& db = MDBHelper::shared().database();
    for (const VProject& p : list) {
        auto live = db.thaw(p);
        if (isUntouchable(live.value_or(p)))
            continue;
        if (live) {
            WriteTransaction txn(db);
            ProjectDBHelper::setState(txn, *live, state);
        }
        if (AppSettings::cacheFolderPath().isEmpty())
            continue;
        QString error;
        if (!ProjectDBHelper::removeProjectFolder(p, &error)) {
            showAlertAsync(AppText::get(QStringLiteral("textCantRemoveProjectFolder")).arg(p.displayName(), error));
            return false;
        }
    }
    return true;
}

// The project folders are on their way to a new cache folder: none may go now.
static bool refusedWhileFoldersMove(GlobalViewModel& model) {
    if (!CacheFolderMoveJob::shared().isRunning())
        return false;
    model.showAlertAsync(AppText::textAlreadyHasRunningTask());
    return true;
}

// What reset and delete may change: the targets but a running one, which is
// left as it is (the question says so, and that Stop comes first). Nothing to
// change and the user has been told why, if there was anything to say.
std::vector<VProject> GlobalViewModel::removableTargets(const std::optional<VProject>& project,
                                                        std::optional<QString>* runningNote) {
    std::vector<VProject> list;
    if (refusedWhileFoldersMove(*this))
        return list;
    std::vector<VProject> running;
    for (const VProject& p : targets(project))
        (isUntouchable(p) ? running : list).push_back(p);
    if (!running.empty())
        *runningNote = AppText::get(QStringLiteral("textRunningProjectLeftAsIs")).arg(joinedNames(running));
    if (list.empty() && *runningNote)
        showAlertAsync(**runningNote);
    return list;
}

void GlobalViewModel::resetProjects(const std::optional<VProject>& project) {
    std::optional<QString> running;
    const std::vector<VProject> list = removableTargets(project, &running);
    if (list.empty())
        return;
    QString informative = AppText::textResetProjectSToInitState() + QLatin1Char(' ') + joinedNames(list);
    if (running)
        informative += QStringLiteral("\n\n") + *running;
    if (!confirmWarning(AppText::textAreYouSure(), informative, tessel::MText::sysReset()))
        return;
    (void)removeProjectFolders(list, ProjectState::created);  // a failure is shown; the list shows what was done
    const QSet<qint64> remembered = projectSelections_;
    reloadProjects();
    restoreSelection(remembered);
}

void GlobalViewModel::deleteProjects(const std::optional<VProject>& project) {
    std::optional<QString> running;
    const std::vector<VProject> list = removableTargets(project, &running);
    if (list.empty())
        return;
    QString informative =
        AppText::textDeleteNamedProjects().arg(joinedNames(list)) + QLatin1Char(' ') + AppText::textDeleteProject();
    // The finished video is often the only copy: the question names it.
    QStringList videos;
    for (const VProject& p : list)
        for (const QString& v : ProjectDBHelper::outputsInFolder(p))
            videos << QFileInfo(v).fileName();
    if (!videos.isEmpty())
        informative +=
            QStringLiteral("\n\n") +
            AppText::get(QStringLiteral("textDeleteMovesVideoToTrash")).arg(QLocale().createSeparatedList(videos));
    if (running)
        informative += QStringLiteral("\n\n") + *running;
    if (!confirmWarning(AppText::textAreYouSure(), informative, AppText::textDelete(), true))
        return;
    (void)removeProjectFolders(list, ProjectState::deleted);  // a failure is shown; the list shows what was done
    reloadProjects();
    resetSelection();
}

// --- selection and order --------------------------------------------------------

void GlobalViewModel::selectAllProjects() {
    QSet<qint64> all;
    for (const VProject& p : projects_)
        all.insert(p.id());
    if (projectSelections_ == all) {
        resetSelection();
        return;
    }
    setProjectSelections(all);
}

void GlobalViewModel::moveSelectedToTop() {
    const QSet<qint64> remembered = projectSelections_;
    const auto list = selectedProjects();
    Database& db = MDBHelper::shared().database();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (auto live = db.thaw(*it))
            ProjectDBHelper::moveToTop(*live);
    reloadProjects();
    restoreSelection(remembered);
}

void GlobalViewModel::moveProjectToTop(const VProject& project) {
    const QSet<qint64> remembered = projectSelections_;
    ProjectDBHelper::moveToTop(project);
    reloadProjects();
    restoreSelection(remembered);
}

}  // namespace corvane
