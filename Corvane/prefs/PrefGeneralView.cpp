/*
 * Builds the general settings pane and carries out a change of the cache folder. The thread
 * buttons and the switches are filled from their settings, write back on input and observe them
 * for changes from elsewhere. changeCacheFolder() checks and asks first, then either stores the
 * folder or hands the move to CacheFolderMoveJob, whose signals watchMove() turns into HUD text
 * and a refreshed row. The path on screen comes from cachePath_, a string kept beside the setting.
 * The folder picker and the run probe are shared by all panes of the process and can be replaced.
 */
#include "prefs/PrefGeneralView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/foundation/PrivateFolder.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/ui/HUDManager.h"
#include "TesselKit/ui/LineSpacing.h"
#include "app/DesktopOpen.h"
#include "app/GlobalViewModel.h"
#include "store/CacheFolderMove.h"
#include "store/CacheFolderMoveJob.h"
#include "prefs/PrefIcons.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/MSandbox.h"
#include "texts/AppText.h"
#include "texts/MLang.h"

namespace corvane {

namespace {

// Starts empty, in which case changeCacheFolder() uses runFolderPanel(); setFolderPicker() with an
// empty function brings that back.
PrefGeneralView::FolderPicker& folderPicker() {
    static PrefGeneralView::FolderPicker picker;
    return picker;
}

std::function<bool()>& runActiveProbe() {
    static std::function<bool()> probe;
    return probe;
}

// A folder move in progress counts as a run, whatever the probe says; the probe stands in for the
// global view model alone.
bool isRunActive() {
    if (CacheFolderMoveJob::shared().isRunning())
        return true;
    return runActiveProbe() ? runActiveProbe()() : GlobalViewModel::shared().isGlobalRunning();
}

// Multiplies before dividing, because done / total in integers would be 0 until the end: 3 of 8
// bytes gives 300 / 8 = 37. The fraction is cut off, and a total of zero gives 0 percent.
QString moveProgressText(qint64 done, qint64 total) {
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    return AppText::get(QStringLiteral("textMovingProjectFolders")).arg(percent);
}

std::optional<QUrl> runFolderPanel(QWidget* parent) {
    const QString dir =
        QFileDialog::getExistingDirectory(parent, AppText::textCache(), QDir::homePath(), QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(dir);
}

// An empty result stands for "no folder", which is what refreshCacheRow() tests.
QString displayPath(const std::optional<QUrl>& folder) {
    return folder ? tessel::abbreviatedPath(folder->toLocalFile()) : QString();
}

tessel::HUDOptions paneHudOptions() {
    tessel::HUDOptions o = tessel::HUDOptions::standard();
    o.showsProgressView = true;
    o.progressViewForegroundColor = Qt::white;
    QFont footnote;
    footnote.setPointSizeF(10);
    o.font = footnote;
    o.foregroundColor = Qt::white;
    o.backgroundColor = Qt::black;
    o.verticalPadding = 6;
    o.horizontalPadding = 6;
    o.hudHorizontalPadding = 6;
    o.cornerRadius = 12;
    // QColor takes alpha from 0 to 255: the 0.2 gives 51 here, and the 0.06 of the content cover
    // below gives 15.
    o.shadowColor = QColor(142, 142, 147, int(0.2 * 255));
    o.shadowRadius = 4;
    o.shadowOffset = QSizeF(0, 2);
    o.slideDownOffset = 200;
    o.hidesOnTap = false;
    o.animated = false;
    o.isVertical = false;
    o.disablesContent = true;
    o.contentCoverColor = QColor(142, 142, 147, int(0.06 * 255));
    o.blurRadius = 0.3;
    return o;
}

QLabel* header(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(PrefGeneralView::headerFont());
    return label;
}

QHBoxLayout* toggleRow(QVBoxLayout* into, const QString& title, QCheckBox* toggle, QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->addWidget(header(title, parent));
    row->addStretch();
    row->addWidget(toggle);
    into->addLayout(row);
    return row;
}

// Ties a check box and a boolean setting together both ways. A click writes the key and the key's
// observer sets the box; setChecked() with the state the box already has emits nothing, so the
// round trip ends.
QCheckBox* boundSwitch(const tessel::DefaultsKey<bool>& key, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setChecked(key.get());
    // The comparison keeps a change that came from the setting from being written back to it. The
    // key is captured by copy because the lambda outlives this call.
    QObject::connect(box, &QCheckBox::toggled, parent, [key](bool on) {
        if (key.get() != on)
            key.set(on);
    });
    key.observe(box, [box](bool on) { box->setChecked(on); });
    return box;
}

}  // namespace

void PrefGeneralView::setFolderPicker(FolderPicker picker) { folderPicker() = std::move(picker); }

void PrefGeneralView::setRunActiveProbe(std::function<bool()> probe) { runActiveProbe() = std::move(probe); }

QFont PrefGeneralView::headerFont() {
    QFont f;
    f.setPointSizeF(12);
    f.setBold(true);
    return f;
}

QLabel* PrefGeneralView::descText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f;
    f.setPointSizeF(12);
    label->setFont(f);
    // The theme's secondary text: readable on either side, and it follows a switch.
    label->setForegroundRole(QPalette::PlaceholderText);
    tessel::sysLineSpacing(label, 3, 5);
    return label;
}

PrefGeneralView::PrefGeneralView(PrefViewModel* prefViewModel, QWidget* parent)
    : QWidget(parent),
      prefViewModel_(prefViewModel),
      cachePath_(displayPath(AppSettings::cacheFolder().get())),
      hud_(new tessel::HUDManager(this)) {
    setObjectName(QStringLiteral("prefGeneralView"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(10);

    auto* groups = new QWidget(this);
    auto* gv = new QVBoxLayout(groups);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->setSpacing(10);
    gv->addWidget(buildCacheGroup());
    gv->addWidget(buildThreadsGroup());
    auto* container = new tessel::MSysRoundedContainerView(false, 16, this);
    container->stack()->addWidget(groups);
    v->addWidget(container);
    v->addSpacing(10);
    v->addWidget(buildLanguageRow());
    v->addWidget(buildToggles());
    v->addStretch();

    tessel::hud(this, hud_, paneHudOptions());
    // The row's widgets come from buildCacheGroup(), so observing and refreshing start after the
    // build. watchMove() comes last, since it may show the HUD at once.
    AppSettings::cacheFolder().observe(this, [this](std::optional<QUrl>) { refreshCacheRow(); });
    refreshCacheRow();
    watchMove();
}

// The move belongs to the application; a pane made while it runs shows it too.
void PrefGeneralView::watchMove() {
    // The pane is the context object of both connections, so they end with it; the job itself runs
    // on.
    CacheFolderMoveJob& job = CacheFolderMoveJob::shared();
    connect(&job, &CacheFolderMoveJob::progressChanged, this,
            [this](qint64 done, qint64 total) { hud_->show(moveProgressText(done, total)); });
    connect(&job, &CacheFolderMoveJob::finished, this, [this](const QString&) {
        // Read again from the setting and not taken from the folder that was chosen: if the move
        // did not change the setting, the row shows the old path again.
        cachePath_ = displayPath(AppSettings::cacheFolder().get());
        refreshCacheRow();
        hud_->hide();
    });
    // Shows the present state without waiting for the next progressChanged, so a pane opened in
    // mid-move has its progress from the start.
    if (job.isRunning())
        hud_->show(moveProgressText(job.doneBytes(), job.totalBytes()));
}

QWidget* PrefGeneralView::buildCacheGroup() {
    auto* group = new QWidget(this);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto* row = new QHBoxLayout();
    auto* icon = new QLabel(group);
    icon->setPixmap(PrefIcons::icon(QStringLiteral("folder")).pixmap(14, 14));
    row->addWidget(icon);
    row->addWidget(header(AppText::textCache(), group));
    row->addStretch();
    pointer_ = new QLabel(QStringLiteral("\U0001F449"), group);
    row->addWidget(pointer_);
    cacheButton_ = new QPushButton(group);
    cacheButton_->setObjectName(QStringLiteral("cacheButton"));
    cacheButton_->setDefault(true);
    connect(cacheButton_, &QPushButton::clicked, this, &PrefGeneralView::changeCacheFolder);
    row->addWidget(cacheButton_);
    v->addLayout(row);

    v->addWidget(descText(AppText::textAppWillExtractMovieFramesToProcess(), group));

    auto* pathRow = new QHBoxLayout();
    pathRow->addWidget(new QLabel(AppText::textLabelWithColon().arg(tessel::MText::sysPath()), group));
    pathLabel_ = new QLabel(group);
    pathLabel_->setObjectName(QStringLiteral("cachePath"));
    pathLabel_->setForegroundRole(QPalette::PlaceholderText);
    pathRow->addWidget(pathLabel_, 1);
    openFolder_ = new QToolButton(group);
    openFolder_->setObjectName(QStringLiteral("openCacheFolder"));
    openFolder_->setAutoRaise(true);
    openFolder_->setIcon(PrefIcons::icon(QStringLiteral("folder")));
    openFolder_->setToolTip(AppText::textOpenFolderInFinder());
    connect(openFolder_, &QToolButton::clicked, this, [] {
        // The path is read at the click, so a folder changed since the pane was built is the one
        // opened. An empty path gets the set-up hint instead.
        const QString folder = AppSettings::cacheFolderPath();
        if (folder.isEmpty())
            DesktopOpen::explain(AppText::textNeedFirstSetupCacheFolder(), {});
        else
            DesktopOpen::showInFolder(folder);
    });
    pathRow->addWidget(openFolder_);
    v->addLayout(pathRow);
    return group;
}

QWidget* PrefGeneralView::buildThreadsGroup() {
    auto* group = new QWidget(this);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    row->addWidget(header(tessel::MText::sysThreads(), group));
    row->addStretch();
    threads_ = new QButtonGroup(group);
    threads_->setExclusive(true);
    // Button ids equal the thread counts, so idClicked hands over the very value to store and
    // button(value) finds the segment, with no table between.
    for (int n = 1; n <= 5; ++n) {
        auto* segment = new QPushButton(QString::number(n), group);
        segment->setObjectName(QStringLiteral("threads%1").arg(n));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setFixedWidth(32);
        threads_->addButton(segment, n);
        row->addWidget(segment);
    }
    // A stored count outside 1 to 5, such as 8, has no button: button(8) is null, the segments
    // stay as they are and the setting is left alone.
    auto sync = [this](qint64 value) {
        if (QAbstractButton* b = threads_->button(int(value)))
            b->setChecked(true);
    };
    sync(AppSettings::runnerThreads().get());
    // idClicked follows user clicks and not setChecked(), so sync does not write the setting
    // again.
    connect(threads_, &QButtonGroup::idClicked, this, [](int id) { AppSettings::runnerThreads().set(id); });
    AppSettings::runnerThreads().observe(this, sync);
    v->addLayout(row);
    v->addWidget(descText(AppText::textThreadTips(), group));
    return group;
}

QWidget* PrefGeneralView::buildLanguageRow() {
    auto* rowWidget = new QWidget(this);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(header(AppText::textLanguage(), rowWidget));
    row->addStretch();
    language_ = new QComboBox(rowWidget);
    language_->setObjectName(QStringLiteral("languagePicker"));
    // Items are added in the order of allCases(), and the row index is later used to look the
    // language up there. Sorting the box or inserting another item would select the wrong
    // language.
    for (MLang lang : mlang::allCases())
        language_->addItem(mlang::description(lang), mlang::rawValue(lang));
    // A stored value that matches no language is shown as the system choice. Picking that entry
    // still counts as a change below, because the comparison is with the stored value.
    const auto current = mlang::fromRawValue(AppSettings::appCustomLanguage().get()).value_or(MLang::system);
    language_->setCurrentIndex(int(mlang::allCases().indexOf(current)));
    // Picking the language already set changes nothing, so asks for no restart.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        if (mlang::rawValue(mlang::allCases().value(index, MLang::system)) != AppSettings::appCustomLanguage().get())
            languageChanged(index);
    });
    row->addWidget(language_);
    return rowWidget;
}

QWidget* PrefGeneralView::buildToggles() {
    auto* group = new QWidget(this);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(0, 0, 0, 0);
    floating_ = boundSwitch(AppSettings::appFloating(), QStringLiteral("floatingSwitch"), group);
    toggleRow(v, AppText::textStayOnTop(), floating_, group);
    statusBar_ = boundSwitch(AppSettings::showStatusbarIcon(), QStringLiteral("statusBarSwitch"), group);
    toggleRow(v, AppText::textStatusbarIcon(), statusBar_, group);
    v->addWidget(descText(AppText::textStatusbarCanShowTaskPercent(), group));
    lightTheme_ = boundSwitch(tessel::KitKeys::colorSchemeLight(), QStringLiteral("lightThemeSwitch"), group);
    toggleRow(v, AppText::textLightTheme(), lightTheme_, group);
    return group;
}

// The texts and the pointing hand follow cachePath_, the open button follows the setting. This has
// to run again after cachePath_ changes, since nothing watches that string.
void PrefGeneralView::refreshCacheRow() {
    const bool unset = cachePath_.isEmpty();
    pointer_->setVisible(unset);
    cacheButton_->setText(unset ? AppText::textSetupNow() : AppText::textChange());
    pathLabel_->setText(unset ? tessel::MText::sysUnset() : cachePath_);
    openFolder_->setVisible(AppSettings::cacheFolder().get().has_value());
}

// Changes the cache folder in steps that can each end it: running work, the user's answer, the
// picker, the access check and the rules for a move. Ending at one of these leaves the bookmark
// and the setting untouched. The first set-up skips the run check, the warning and the move, as
// there is no earlier folder to move from.
void PrefGeneralView::changeCacheFolder() {
    const std::optional<QUrl> previous = AppSettings::cacheFolder().get();
    if (previous) {
        // Project folders are in use while the queue runs.
        if (isRunActive()) {
            tessel::MacOSKit::showMessageAlert(AppText::textAlreadyHasRunningTask());
            return;
        }
        tessel::AlertSpec spec;
        spec.style = tessel::AlertStyle::warning;
        spec.messageText = AppText::textTips();
        spec.informativeText = AppText::textChangeCacheFolderNeedTimes();
        spec.buttons = {AppText::textOKIKnowed(), AppText::textCancel()};
        tessel::MacOSKit::applyThemeAppearance(spec);
        // The confirming button has to stay first in spec.buttons; another answer stops here,
        // before the picker opens.
        if (tessel::MacOSKit::alertPresenter().runModal(spec).response != tessel::ModalResponse::firstButton)
            return;
    }
    const std::optional<QUrl> chosen = folderPicker() ? folderPicker()(this) : runFolderPanel(this);
    if (!chosen)
        return;
    // Where others may rename what is in it, no project can run: refused at once.
    if (const QString open = tessel::PrivateFolder::openToOthers(chosen->toLocalFile()); !open.isEmpty()) {
        const QString text =
            AppText::get(QStringLiteral("textCacheFolderOpenToOthers")).arg(chosen->toLocalFile(), open);
        LogMan::shared().error(text);
        tessel::MacOSKit::showMessageAlert(text);
        return;
    }
    // Others could plant a link under a project's name there: said once, at the choice.
    if (tessel::PrivateFolder::writableByOthers(chosen->toLocalFile()))
        tessel::MacOSKit::showMessageAlert(
            AppText::get(QStringLiteral("textCacheFolderSharedWarning")).arg(chosen->toLocalFile()));
    // Asked before the bookmark is saved, so a refused pair of folders leaves no bookmark behind.
    if (previous) {
        if (const auto refusal = CacheFolderMove::refusal(previous->toLocalFile(), chosen->toLocalFile())) {
            LogMan::shared().error(*refusal);
            tessel::MacOSKit::showErrorAlert(*refusal);
            return;
        }
    }
    // A failed bookmark is logged and does not end the change here. On the direct path below the
    // folder is stored all the same; with a move, resolveBookmark() has the last word.
    if (!tessel::BookmarkManager::shared().saveBookmark(*chosen))
        LogMan::shared().warn(QStringLiteral("can't bookmark the cache folder ") + chosen->toString());
    // First set-up or the same folder again: nothing has to be moved, so the setting is written at
    // once.
    if (!previous || previous->toString() == chosen->toString()) {
        AppSettings::cacheFolder().set(*chosen);
        cachePath_ = displayPath(chosen);
        refreshCacheRow();
        return;
    }
    // With projects to move, the setting changes once every folder has moved.
    const std::optional<QUrl> resolved = tessel::BookmarkManager::shared().resolveBookmark(*chosen).url;
    if (!resolved) {
        hud_->hide();
        LogMan::shared().error(AppText::textNoPermissionToAccessFolder());
        tessel::MacOSKit::showErrorAlert(AppText::textNoPermissionToAccessFolder());
        return;
    }
    hud_->show(AppText::textStoppingTaskPleaseWait());
    // start() returns a reason when it refuses, and the HUD is then taken down here. Otherwise
    // this method leaves the setting unwritten; watchMove() keeps the HUD current and refreshes
    // the row when the job finishes.
    if (const auto refusal = CacheFolderMoveJob::shared().start(*previous, *resolved)) {
        hud_->hide();
        LogMan::shared().error(QStringLiteral("Cache folder move failed: ") + *refusal);
        tessel::MacOSKit::showErrorAlert(*refusal);
    }
}

// Stores first, then asks: Cancel skips the relaunch, and the chosen language stays stored. An
// index outside the list gives MLang::system.
void PrefGeneralView::languageChanged(int index) {
    const MLang lang = mlang::allCases().value(index, MLang::system);
    AppSettings::appCustomLanguage().set(mlang::rawValue(lang));
    // AppleLanguages is the preference macOS reads at launch to pick an application's languages,
    // hence the question about a restart. sync() stands before that question, so it has run by the
    // time relaunch() can be called.
    tessel::Defaults::shared().setValue(QStringLiteral("AppleLanguages"), mlang::languageList(lang));
    tessel::Defaults::shared().sync();
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    spec.messageText = AppText::textAreYouSure();
    spec.informativeText = AppText::textSwitchLanguageNeedRestart();
    spec.buttons = {AppText::textRestart(), AppText::textCancel()};
    tessel::MacOSKit::applyThemeAppearance(spec);
    if (tessel::MacOSKit::alertPresenter().runModal(spec).response == tessel::ModalResponse::firstButton)
        tessel::MacOSKit::relaunch();
}

}  // namespace corvane
