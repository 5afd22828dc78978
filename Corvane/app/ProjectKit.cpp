/*
 * Changes project records and opens project files, with file-local helpers doing the work behind
 * thin public methods. State marks and clean-ups both ask untouchable first, so the project the
 * queue works on is left alone. A clean-up marks records deleted in one transaction, then removes
 * the folders of just those records. Output and source go through openMedia, which checks
 * location, access and type before the desktop gets the file. Demo creation bookmarks the assets,
 * then makes each project with its cover and options, and refreshes the model last.
 */
#include "app/ProjectKit.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include "TesselKit/foundation/TextError.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/Identifiers.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "app/DesktopOpen.h"
#include "app/GlobalViewModel.h"
#include "app/PlayerWin.h"
#include "store/CacheFolderMoveJob.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/StoreTexts.h"
#include "store/MDBHelper.h"
#include "store/MSandbox.h"
#include "store/ProjectDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

bool untouchable(const VProject& p) {
    // The state alone is not enough: a project can belong to the current run while its record
    // shows another state.
    if (p.state == ProjectState::running)
        return true;
    return GlobalViewModel::exists() && GlobalViewModel::shared().isProjectInCurrentRun(p);
}

void mark(const VProject& project, ProjectState state) {
    Database& db = MDBHelper::shared().database();
    auto live = db.thaw(project);
    // Both copies are checked: a snapshot that says running blocks the write even if the stored
    // record has already moved on.
    if (!live || untouchable(*live) || untouchable(project))
        return;
    WriteTransaction txn(db);
    live->state = state;
    // The group is derived from the state, so the two must change in the same update.
    live->order_group = orderGroup(state);
    txn.update(*live);
}

// Opening a file the database names with its default application: only media,
// so a changed record can never make the desktop run a program.
bool isMedia(const QString& path) {
    // The type decides, not the folder or the record: video/mp4 passes, while
    // application/x-desktop is refused.
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    return type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("audio/"));
}

// Where the desktop has no player for the file, Corvane's own window plays it.
void openMedia(const std::optional<QUrl>& url) {
    if (!url || !url->isLocalFile()) {
        DesktopOpen::explain(AppText::textProjectHasNoResult(), {});
        return;
    }
    const QString path = url->toLocalFile();
    // Existence is tested first, and access is gained before isMedia, because type detection may
    // have to read the file's content.
    if (!QFileInfo::exists(path) || !MSandbox::shared().startAccessing(*url)) {
        DesktopOpen::explain(AppText::textPathDoesNotExist().arg(path), path);
        return;
    }
    if (!isMedia(path)) {
        DesktopOpen::explain(AppText::textNotAMediaFile().arg(path), path);
        return;
    }
    if (!tessel::Workspace::shared().openUrl(*url))
        PlayerWin::play(*url);
}

enum class CleanKind { finished, errored, all };

void clean(CleanKind kind) {
    // The folders are on their way to a new cache folder.
    if (CacheFolderMoveJob::shared().isRunning()) {
        tessel::MacOSKit::showMessageAlert(AppText::textAlreadyHasRunningTask());
        return;
    }
    if (kind == CleanKind::all) {
        tessel::AlertSpec spec;
        spec.style = tessel::AlertStyle::warning;
        spec.messageText = AppText::textAreYouSureRemoveAllProjects();
        spec.informativeText = AppText::textConvertedMediaWillAlsoRemove();
        // The order matters: the check below takes the first button as consent, so any other
        // response, including closing the dialog, removes nothing.
        spec.buttons = {AppText::textRemoveAll(), AppText::textCancel()};
        tessel::MacOSKit::applyThemeAppearance(spec);
        if (tessel::MacOSKit::alertPresenter().runModal(spec).response != tessel::ModalResponse::firstButton)
            return;
    }
    // Unfiltered, this query serves the "all" kind; the other two narrow it to one state.
    Query q = ProjectDBHelper::allProjectsQuery();
    if (kind == CleanKind::finished)
        q.stateIn({ProjectState::finish});
    else if (kind == CleanKind::errored)
        q.stateIn({ProjectState::error});
    std::vector<VProject> marked;
    {
        Database& db = MDBHelper::shared().database();
        WriteTransaction txn(db);
        for (VProject p : db.projects(q)) {
            // The project the queue works on keeps its record and its folder.
            if (untouchable(p))
                continue;
            // Marking comes before deleting files, so a folder that can't be removed still belongs
            // to a project already marked deleted.
            ProjectDBHelper::setState(txn, p, ProjectState::deleted);
            marked.push_back(p);
        }
    }
    if (GlobalViewModel::exists())
        GlobalViewModel::shared().resetSelection();
    // Without a cache folder the records stay marked, and only the folder removal is skipped.
    if (AppSettings::cacheFolderPath().isEmpty())
        return;
    for (const VProject& p : marked) {
        QString why;
        // Removal is tried for each marked project; the model is needed only to report a failure,
        // and one failure doesn't stop the rest.
        if (!ProjectDBHelper::removeProjectFolder(p, &why) && GlobalViewModel::exists()) {
            const QString text = AppText::get(QStringLiteral("textCantRemoveProjectFolder")).arg(p.displayName(), why);
            // Queued, so the alert opens from the event loop after this loop can finish; the text
            // is captured by value to outlive the iteration.
            QMetaObject::invokeMethod(&GlobalViewModel::shared(), [text] { GlobalViewModel::shared().showAlert(text); },
                                      Qt::QueuedConnection);
        }
    }
}

}  // namespace

void ProjectKit::markStopped(const VProject& project) { mark(project, ProjectState::stop); }
void ProjectKit::markPaused(const VProject& project) { mark(project, ProjectState::pause); }
void ProjectKit::markCreated(const VProject& project) { mark(project, ProjectState::created); }

void ProjectKit::openOutput(const VProject& project) { openMedia(project.outFileURL()); }

void ProjectKit::openSourceVideo(const VProject& project) {
    const QUrl url(project.video_url);
    // An empty or malformed source address does nothing, without the message that a missing output
    // gets.
    if (url.isValid() && !url.isEmpty())
        openMedia(url);
}

void ProjectKit::revealOutput(const VProject& project) {
    const auto url = project.outFileURL();
    if (!url) {
        DesktopOpen::explain(AppText::textProjectHasNoResult(), {});
        return;
    }
    // Showing the folder says itself when the file can't be reached.
    (void)MSandbox::shared().startAccessing(*url);
    DesktopOpen::showInFolder(url->toLocalFile());
}

void ProjectKit::openTaskFolder(const VProject& project) {
    const auto folder = project.cacheFolderURL();
    if (!folder) {
        DesktopOpen::explain(AppText::textNeedFirstSetupCacheFolder(), {});
        return;
    }
    DesktopOpen::openPath(folder->toLocalFile());
}

// Only joins the path: neither the pid nor the folder is checked here, so openProjectLog does
// both.
QString ProjectKit::projectLogFolder(const VProject& project) {
    return tessel::TesselApp::logsFolder() + QLatin1Char('/') + project.pid;
}

void ProjectKit::openProjectLog(const VProject& project) {
    const QString folder = projectLogFolder(project);
    // The pid becomes part of a path, so it must pass isProjectKey before anything is opened.
    if (!isProjectKey(project.pid) || !QFileInfo(folder).isDir())
        throw tessel::TextError(AppText::textProjectLogsFolderNotExist());
    const QString log = folder + QStringLiteral("/app.log");
    if (!QFileInfo::exists(log))
        throw tessel::TextError(AppText::textProjectLogsNotExist());
    DesktopOpen::openPath(log);
}

void ProjectKit::cleanFinished() { clean(CleanKind::finished); }
void ProjectKit::cleanError() { clean(CleanKind::errored); }
void ProjectKit::cleanAll() { clean(CleanKind::all); }

// --- demo projects ------------------------------------------------------------

const QStringList& ProjectKit::demoVideoNames() {
    // The order is a contract with createDemoProjects, which pairs these names with its setups by
    // index.
    static const QStringList names{
        QStringLiteral("Demo-AnimeStyle"),      QStringLiteral("Demo-RemoveBg"),      QStringLiteral("Demo-Sketch-1280x720"),
        QStringLiteral("Demo-Colorizer-426x240"), QStringLiteral("Demo-Anime-854x480"), QStringLiteral("Demo-Movie-600x600")};
    return names;
}

void ProjectKit::createDemoProjects() {
    GlobalViewModel& model = GlobalViewModel::shared();
    // Despite the method's name, the result is used as a plain path, which QUrl::fromLocalFile
    // turns into a URL below.
    const QString background = tessel::TesselApp::assetFileURL(QStringLiteral("maskBG"), QStringLiteral("webp"));
    QStringList files;
    for (const QString& name : demoVideoNames())
        files << tessel::TesselApp::assetFileURL(name, QStringLiteral("mp4"));
    // Added last so that the videos keep indexes 0 to 5, matching setups; the background sits at
    // 6.
    files << background;
    for (const QString& f : files)
        if (QFileInfo::exists(f) && !tessel::BookmarkManager::shared().saveBookmark(QUrl::fromLocalFile(f)))
            LogMan::shared().warn(QStringLiteral("can't bookmark the demo file ") + f);

    Database& db = MDBHelper::shared().database();
    // Each demo's model and options, in the order of demoVideoNames().
    const std::vector<std::pair<RModel, std::function<void(VProject&)>>> setups{
        {model.modelAnimeStyle(), [](VProject& p) { p.ui_cartoonStyle = AnimeStyleModel::a; }},
        {model.modelU2Net(), [background](VProject& p) {
             p.bg_replace = QUrl::fromLocalFile(background).toString();
             p.bg_blur_radius = 15.0f;
         }},
        {model.modelPen(), [](VProject& p) { p.ui_sketch = SketchThicknessMode::auto_; }},
        {model.modelColora(), [](VProject&) {}},
        {model.modelResAni(), [](VProject& p) { p.ui_scale = 4; }},
        {model.modelResr(), [](VProject& p) { p.ui_scale = 4; }},
    };
    // Index i selects the name, file and setup together, so a new demo needs an entry in both
    // lists.
    for (int i = 0; i < demoVideoNames().size(); ++i) {
        const QUrl video = QUrl::fromLocalFile(files[i]);
        VProject created;
        try {
            created = ProjectDBHelper::createProject(tessel::UIDKit::dateId(), video);
        } catch (const std::exception& e) {
            // Demos made in earlier rounds stay, since each has its own transaction.
            model.showAlertAsync(userErrorText(e));
            return;
        }
        model.makeCover(created.pid, video, 1);
        // Read again by pid after makeCover, so the update below starts from the stored record,
        // not from the earlier copy.
        auto live = db.projectByPid(created.pid);
        if (!live)
            return;
        WriteTransaction txn(db);
        live->demo = true;
        live->aiModel = setups[i].first;
        setups[i].second(*live);
        txn.update(*live);
    }
    model.reloadProjects();
    model.resetSelection();
}

}  // namespace corvane
