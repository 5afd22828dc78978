// The preferences window and its panes: toolbar, tab switching, closing
// without a cache folder, the cache-folder change with its project move, the
// language, the About pane's developer mode, the first-run guide and the
// other-applications view.

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <sys/stat.h>

#include "TesselKit/services/MText.h"
#include "TesselKit/ui/HUDManager.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include "PrefsTestSupport.h"
#include "TesselKit/services/Identifiers.h"
#include "TesselKit/ui/DunmereAppsView.h"
#include "store/CacheFolderMove.h"
#include "store/CacheFolderMoveJob.h"
#include "prefs/FirstGuideView.h"
#include "prefs/MUpdaterViewModel.h"
#include "prefs/LicencesDialog.h"
#include "prefs/PrefAboutView.h"
#include "prefs/PrefMyAppsView.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefWin.h"
#include "store/Database.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

// Drives the preferences window, its panes and the cache-folder move as live objects, then reads
// back the settings, the database, the disk and the alerts. Tests that expect a question put the
// answer into alerts_ before the call that asks, and then look at what was shown. addProject
// supplies the stored projects and folders that the move tests work on. The folder picker, the
// running probe and the relaunch hooks are set statically and refer to locals of a test, so a test
// that sets them clears them before it ends.
TEST_F(PrefsTest, ToolbarHasFourItemsAndTabSwitchRefreshes) {
    PrefWin win;
    QStringList ids;
    for (QAction* a : win.toolbar()->actions())
        ids << a->objectName();
    EXPECT_EQ(ids, QStringList({"prefGenerate", "prefModels", "prefMyApps", "prefAbout"}));
    EXPECT_EQ(win.selectedItemIdentifier(), "prefGenerate");
    EXPECT_FALSE(PrefWin::itemHasToolTip("prefModels"));
    // QAction gives its text as the tool tip when none is set, so equal strings mean the item adds
    // nothing of its own.
    EXPECT_EQ(win.item("prefAbout")->toolTip(), win.item("prefAbout")->text());
    EXPECT_EQ(win.itemForIdentifier("prefOther"), nullptr);
    EXPECT_NE(qobject_cast<PrefGeneralView*>(win.container()->pane()), nullptr);

    int refreshes = 0;
    QObject::connect(win.prefViewModel(), &PrefViewModel::refreshMarkChanged, [&] { ++refreshes; });
    win.switchTab("prefModels", QStringLiteral("Resr"));
    // The repeat is deliberate: asking for the tab and model already chosen must still announce a
    // refresh, so the count goes 0, 1, 2.
    win.switchTab("prefModels", QStringLiteral("Resr"));
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(win.prefViewModel()->navToModel(), QStringLiteral("Resr"));
    EXPECT_EQ(win.selectedItemIdentifier(), "prefModels");

    win.item("prefAbout")->trigger();
    EXPECT_EQ(win.prefViewModel()->selectedTab(), "prefAbout");
    // The selected tab changes at once, while the pane is looked at only after pending events have
    // run.
    QCoreApplication::processEvents();
    EXPECT_NE(qobject_cast<PrefAboutView*>(win.container()->pane()), nullptr);
}

// The catalogue holds only Corvane itself: the pane says there is nothing to show and its tab is hidden.
TEST_F(PrefsTest, AnEmptyCatalogueHidesTheMyAppsTab) {
    tessel::TesselApp::setup(tessel::MyAppsId::corvane, tessel::ReleaseChannel::direct);  // as at launch
    ASSERT_TRUE(PrefMyAppsView::showApps().isEmpty());
    PrefWin win;
    win.show();
    ASSERT_NE(win.item("prefMyApps"), nullptr);
    EXPECT_FALSE(win.item("prefMyApps")->isVisible());
    QWidget* tab = win.toolbar()->widgetForAction(win.item("prefMyApps"));
    // Either result counts as hidden: the toolbar has no widget for the action, or has one that is
    // not visible. The check on prefAbout below shows that the toolbar itself is on screen, so an
    // unshown window can't make this pass.
    EXPECT_TRUE(tab == nullptr || !tab->isVisible());
    EXPECT_TRUE(win.toolbar()->widgetForAction(win.item("prefAbout"))->isVisible());
    PrefViewModel model;
    PrefMyAppsView pane(&model);
    EXPECT_EQ(pane.appsView(), nullptr);
    ASSERT_NE(pane.emptyNote(), nullptr);
    EXPECT_EQ(pane.emptyNote()->text(), AppText::get("textNoOtherApps"));
}

TEST_F(PrefsTest, CloseWithoutCacheFolderAsksFirst) {
    PrefWin win;
    win.show();
    // The answer has to be ready before close(), because the alert is put up and answered within
    // that call. The first button stands for setting up now, which keeps the window open.
    alerts_.answers = {tessel::ModalResponse::firstButton};
    win.close();
    EXPECT_TRUE(win.isVisible());
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].buttons, QStringList({AppText::textOKSetupNow(), AppText::textQuitApp()}));
    // The sentence names the program itself: nothing is put before it.
    EXPECT_EQ(alerts_.shown[0].messageText, AppText::textCantRunWithoutAnCacheFolder());
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(path("c")));
    win.close();
    EXPECT_FALSE(win.isVisible());
    // Still the one alert from the first attempt: with a folder set, closing asks nothing.
    EXPECT_EQ(alerts_.shown.size(), 1u);
}

// A project stored in the database and, optionally, its folder in `cache`.
VProject addProject(const QString& cache, ProjectState state, bool withFolder) {
    VProject p;
    p.pid = tessel::UIDKit::dateId();
    p.state = state;
    if (withFolder) {
        QDir().mkpath(cache + "/" + p.pid);
        QFile f(cache + "/" + p.pid + "/out.mp4");
        f.open(QIODevice::WriteOnly);
        f.write("video");
        // A full path inside the cache folder, so it goes stale when the folder moves. The move
        // has to rewrite it, from old/<pid>/out.mp4 to new/<pid>/out.mp4. Without a folder it
        // stays unset.
        p.out_file = cache + "/" + p.pid + "/out.mp4";
    }
    // There is no commit call: the record is expected to be in the database once txn goes out of
    // scope on return.
    WriteTransaction txn;
    txn.add(p);
    return p;
}

// Four kinds of content meet one move. A finished project's folder goes along, a project without a
// folder is passed over without an alert, and both a deleted project's folder and a folder that
// belongs to no project stay behind.
TEST_F(PrefsTest, MoveTakesProjectFoldersOnlyAndRewritesOutputs) {
    const QString from = path("old"), to = path("new");
    QDir().mkpath(from + "/quickcut-media");
    QDir().mkpath(to);
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(from));
    const VProject moved = addProject(from, ProjectState::finish, true);
    const VProject missing = addProject(from, ProjectState::created, false);
    const VProject deleted = addProject(from, ProjectState::deleted, true);

    CacheFolderMoveJob& job = CacheFolderMoveJob::shared();
    // start() hands back a sentence when it refuses and nothing when the move has begun. The work
    // then goes on after the call returns, hence the wait before anything on disk is checked.
    const auto refusal = job.start(QUrl::fromLocalFile(from), QUrl::fromLocalFile(to));
    ASSERT_FALSE(refusal.has_value()) << refusal->toStdString();
    ASSERT_TRUE(waitUntil([&] { return !job.isRunning(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(alerts_.shown.empty()) << alerts_.texts().join("\n").toStdString();
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(to));
    EXPECT_TRUE(QFile::exists(to + "/" + moved.pid + "/out.mp4"));
    EXPECT_FALSE(QFileInfo::exists(to + "/" + missing.pid));
    // Both sides are checked, since a copy left in the old folder and another made in the new one
    // would satisfy only one of them.
    EXPECT_TRUE(QDir(from + "/" + deleted.pid).exists());
    EXPECT_FALSE(QFileInfo::exists(to + "/" + deleted.pid));
    EXPECT_TRUE(QDir(from + "/quickcut-media").exists());
    EXPECT_EQ(MDBHelper::shared().database().projectByPid(moved.pid)->out_file, to + "/" + moved.pid + "/out.mp4");
    // The journal belongs to a move under way and must be gone once the move has finished.
    EXPECT_FALSE(QFileInfo::exists(job.journalPath()));
}

// Two projects are used so that one has a free target and the other does not. If folders were
// checked one by one while moving, the first could already be in the new place when the second
// failed. Every target therefore has to be checked before anything moves.
TEST_F(PrefsTest, AFolderInTheWayMovesNothing) {
    const QString from = path("old"), to = path("new");
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(from));
    const VProject first = addProject(from, ProjectState::finish, true);
    const VProject second = addProject(from, ProjectState::finish, true);
    QDir().mkpath(to + "/" + second.pid);  // in the way: the move is refused before it starts
    CacheFolderMoveJob& job = CacheFolderMoveJob::shared();
    const auto refusal = job.start(QUrl::fromLocalFile(from), QUrl::fromLocalFile(to));
    ASSERT_TRUE(refusal.has_value());
    // The refusal names the folder in the way, so the user can tell which one to clear.
    EXPECT_TRUE(refusal->contains(to + "/" + second.pid)) << refusal->toStdString();
    EXPECT_FALSE(job.isRunning());
    EXPECT_TRUE(QFile::exists(from + "/" + first.pid + "/out.mp4"));
    EXPECT_TRUE(QFile::exists(from + "/" + second.pid + "/out.mp4"));
    EXPECT_FALSE(QDir(to + "/" + first.pid).exists());
    // The setting, both project folders and the journal have to look as if start() had not been
    // called.
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(from));
    EXPECT_FALSE(QFileInfo::exists(job.journalPath()));
}

TEST_F(PrefsTest, NestedFoldersAreRefused) {
    QDir().mkpath(path("a/b"));
    // Nesting is refused in both directions, whether the new folder lies in the old one or the old
    // one in the new.
    EXPECT_TRUE(CacheFolderMove::refusal(path("a"), path("a/b")).has_value());
    EXPECT_TRUE(CacheFolderMove::refusal(path("a/b"), path("a")).has_value());
    // The same folder is not counted as nested, so a plain prefix comparison of the two paths
    // would be too strict here.
    EXPECT_FALSE(CacheFolderMove::refusal(path("a"), path("a")).has_value());
    QDir().mkpath(path("c"));
    EXPECT_FALSE(CacheFolderMove::refusal(path("a"), path("c")).has_value());
}

// Walks one pane through five calls of changeCacheFolder() in a fixed order: first set-up, refused
// during a run, warning declined, picker cancelled, real move. Each step relies on the folder and
// the picks left by the one before, so steps can't be swapped or dropped alone.
TEST_F(PrefsTest, GeneralPaneSetsUpChangesAndMovesCacheFolder) {
    QDir().mkpath(path("first"));
    QDir().mkpath(path("second"));
    // One entry for each time the picker should open: a folder, a cancel (nullopt), then another
    // folder. An extra opening would use up an entry meant for a later step.
    std::deque<std::optional<QUrl>> picks{QUrl::fromLocalFile(path("first")), std::nullopt,
                                          QUrl::fromLocalFile(path("second"))};
    PrefGeneralView::setFolderPicker([&](QWidget*) {
        auto p = picks.front();
        picks.pop_front();
        return p;
    });
    bool running = false;
    PrefGeneralView::setRunActiveProbe([&] { return running; });
    PrefViewModel model;
    PrefGeneralView pane(&model);
    EXPECT_EQ(pane.pathLabel()->text(), tessel::MText::sysUnset());
    EXPECT_TRUE(pane.openFolderButton()->isHidden());
    EXPECT_EQ(pane.cacheButton()->text(), AppText::textSetupNow());

    pane.changeCacheFolder();  // no folder yet: no question first
    EXPECT_TRUE(alerts_.shown.empty());
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(path("first")));
    EXPECT_EQ(pane.cacheButton()->text(), AppText::textChange());

    // Gives the last step a folder to move, so that changing the setting alone would not be enough
    // to pass.
    const VProject p = addProject(path("first"), ProjectState::finish, true);
    running = true;  // folders in use: refused before anything is asked
    pane.changeCacheFolder();
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].messageText, AppText::textAlreadyHasRunningTask());
    running = false;
    alerts_.answers = {tessel::ModalResponse::secondButton};  // cancel the warning
    pane.changeCacheFolder();
    // Three picks less the one used at set-up leaves two: neither the refusal during a run nor the
    // declined warning opened the picker.
    EXPECT_EQ(picks.size(), 2u);
    alerts_.answers = {tessel::ModalResponse::firstButton};
    pane.changeCacheFolder();  // cancelled panel
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(path("first")));
    alerts_.answers = {tessel::ModalResponse::firstButton};
    pane.changeCacheFolder();
    // changeCacheFolder() returns while the move is still going on. Until it is done the HUD stays
    // up and the setting keeps the old folder.
    EXPECT_TRUE(pane.hudManager()->isPresented());
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(path("first"))) << "not before the folders moved";
    ASSERT_TRUE(waitUntil([&] { return !pane.hudManager()->isPresented(); }));
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(path("second")));
    EXPECT_TRUE(QDir(path("second") + "/" + p.pid).exists());
    // The picker and the probe hold references to picks and running, which end with this test, so
    // they must not stay installed.
    PrefGeneralView::setFolderPicker({});
    PrefGeneralView::setRunActiveProbe({});
}

// A cache folder others may rename in can't hold a run: refused when chosen,
// with the sentence a run would give; a sticky shared one is taken with a warning.
TEST_F(PrefsTest, ACacheFolderOthersMayRenameInIsRefusedWhenChosen) {
    for (const char* name : {"open", "sticky"})
        QDir().mkpath(path(name));
    // chmod sets the mode exactly, whereas the mode of a newly made folder is cut down by the
    // umask. With 0777 any user may rename entries; the sticky bit in 01777 limits that to the
    // owner of the entry or of the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(path("open")).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("sticky")).constData(), 01777), 0);
    std::deque<QUrl> picks{QUrl::fromLocalFile(path("open")), QUrl::fromLocalFile(path("sticky"))};
    PrefGeneralView::setFolderPicker([&](QWidget*) {
        auto p = picks.front();
        picks.pop_front();
        return std::optional<QUrl>(p);
    });
    PrefViewModel model;
    PrefGeneralView pane(&model);
    pane.changeCacheFolder();
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].messageText,
              AppText::get(QStringLiteral("textCacheFolderOpenToOthers")).arg(path("open"), path("open")));
    // The refused folder is not stored. The next call is therefore a first set-up again and asks
    // no question beforehand, which is why the count below goes from one to two with the
    // shared-folder warning alone.
    EXPECT_FALSE(AppSettings::cacheFolder().get().has_value());
    pane.changeCacheFolder();
    ASSERT_EQ(alerts_.shown.size(), 2u);
    EXPECT_EQ(alerts_.shown[1].messageText,
              AppText::get(QStringLiteral("textCacheFolderSharedWarning")).arg(path("sticky")));
    EXPECT_EQ(AppSettings::cacheFolder().get(), QUrl::fromLocalFile(path("sticky")));
    PrefGeneralView::setFolderPicker({});
}

TEST_F(PrefsTest, GeneralPaneThreadsAndLanguage) {
    PrefViewModel model;
    PrefGeneralView pane(&model);
    EXPECT_EQ(pane.threadsPicker()->buttons().size(), 5);
    // The button group looks buttons up by id, not by position, and the id is the number of
    // threads stored: button 4 gives 4.
    pane.threadsPicker()->button(4)->click();
    EXPECT_EQ(AppSettings::runnerThreads().get(), 4);

    QStringList started;
    // These hooks take the place of the real relaunch. The first records the program and reports
    // success, the second does nothing, so the test process carries on and relaunches can be
    // counted.
    tessel::MacOSKit::setRelaunchHooks({[&](const QString& program, const QStringList&, QString*) {
                                            started << program;
                                            return true;
                                        },
                                        [](int) {}});
    struct Case {
        int index;
        QStringList list;
        int answer;
        int relaunches;
    };
    // The first case picks index 0 and declines the restart, so nothing is started; the second
    // picks index 3 and accepts, so one program is started. The language list is written in both,
    // as declining puts off only the restart.
    for (const Case& c : {Case{0, {"Base"}, tessel::ModalResponse::secondButton, 0},
                          Case{3, {"zh-Hant"}, tessel::ModalResponse::firstButton, 1}}) {
        started.clear();
        alerts_.answers = {c.answer};
        pane.languageChanged(c.index);
        EXPECT_EQ(tessel::Defaults::shared().value("AppleLanguages").toStringList(), c.list);
        EXPECT_EQ(started.size(), c.relaunches);
    }
    EXPECT_EQ(AppSettings::appCustomLanguage().get(), "zh-Hant");
    // Picking the language already set asks nothing; another one asks for the restart.
    PrefGeneralView fresh(&model);
    alerts_.shown.clear();
    alerts_.answers = {tessel::ModalResponse::secondButton};
    // Emits the signal as a user's choice would. The loop ended with zh-Hant at index 3, so the
    // fresh pane already stands on that language and has nothing to ask.
    fresh.languagePicker()->activated(3);
    EXPECT_TRUE(alerts_.shown.empty());
    fresh.languagePicker()->activated(0);
    EXPECT_EQ(alerts_.shown.size(), 1u);
    // The app's own setting holds "base" in lower case, while the AppleLanguages list for the same
    // choice holds "Base". The language is stored although the restart was declined.
    EXPECT_EQ(AppSettings::appCustomLanguage().get(), "base");
    tessel::MacOSKit::setRelaunchHooks({});
}

TEST_F(PrefsTest, FiveIconClicksToggleDeveloperMode) {
    // With both addresses set, the issue and mail buttons show.
    tessel::KitKeys::issueTrackerURL().set(QStringLiteral("https://issues.example.org/corvane"));
    tessel::KitKeys::contactMail().set(QStringLiteral("help@example.org"));
    PrefViewModel model;
    PrefAboutView pane(&model, MUpdaterViewModel::shared());
    EXPECT_TRUE(pane.preReleaseButton()->isHidden());
    // The pre-release button is not among these four; developer mode brings the count to five
    // below.
    EXPECT_EQ(pane.buttons().size(), 4);
    EXPECT_FALSE(pane.title()->text().endsWith("[Dev]"));
    for (int i = 0; i < 4; ++i)
        pane.iconClicked();
    // Four clicks are one short and must leave the mode off; the single call that follows is the
    // fifth and switches it on.
    EXPECT_FALSE(tessel::KitKeys::sysDevTester().get());
    pane.iconClicked();
    EXPECT_TRUE(tessel::KitKeys::sysDevTester().get());
    EXPECT_EQ(pane.buttons().size(), 5);
    EXPECT_FALSE(pane.uidRow()->isHidden());
    EXPECT_TRUE(pane.title()->text().endsWith("[Dev]"));
    // Five more clicks switch the mode off again. The first round called the handler directly,
    // while this one sends mouse events to the icon and so also covers the link between icon and
    // handler.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(pane.icon(), Qt::LeftButton);
    EXPECT_FALSE(tessel::KitKeys::sysDevTester().get());
    tessel::KitKeys::issueTrackerURL().set(QString());
    tessel::KitKeys::contactMail().set(QString());
}

// Every shipped component's licence is listed and readable; the pane opens the list on a click.
TEST_F(PrefsTest, AboutPaneShowsTheLicencesOfWhatIsShipped) {
    // With both addresses set, the pane's own row keeps its four buttons.
    tessel::KitKeys::issueTrackerURL().set(QStringLiteral("https://issues.example.org/corvane"));
    tessel::KitKeys::contactMail().set(QStringLiteral("team@example.org"));
    PrefViewModel model;
    PrefAboutView pane(&model, MUpdaterViewModel::shared());
    pane.show();
    EXPECT_EQ(pane.buttons().size(), 4);
    tessel::KitKeys::issueTrackerURL().set(QString());
    tessel::KitKeys::contactMail().set(QString());
    QTest::mouseClick(pane.licencesButton(), Qt::LeftButton);
    // The dialog is searched for among the pane's children, so it has to be created with the pane,
    // or something inside it, as its parent.
    LicencesDialog* dialog = pane.findChild<LicencesDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    QStringList titles;
    for (int i = 0; i < dialog->list()->count(); ++i)
        titles << dialog->list()->item(i)->text();
    for (const char* shipped :
         {"Qt 6", "FFmpeg", "libmpv", "OpenCV", "SQLite", "ONNX Runtime", "Model Resr", "Model ResrAni", "Icon fonts"})
        EXPECT_TRUE(titles.contains(QLatin1String(shipped))) << shipped << " in " << titles.join(", ").toStdString();
    // Titles are compared whole, so "Model Resr" does not land on "Model ResrAni".
    const auto rowOf = [&](const char* title) { return int(titles.indexOf(QLatin1String(title))); };
    // The click below is aimed in viewport coordinates, so the row must be scrolled into view
    // first or the click would miss it.
    dialog->list()->scrollToItem(dialog->list()->item(rowOf("Model Resr")));
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                      dialog->list()->visualItemRect(dialog->list()->item(rowOf("Model Resr"))).center());
    EXPECT_TRUE(dialog->text()->toPlainText().contains(QStringLiteral("MIT License")));
    // Rows are now chosen without the mouse: the text has to follow the current row, however it
    // was reached.
    dialog->list()->setCurrentRow(rowOf("FFmpeg"));
    EXPECT_TRUE(dialog->text()->toPlainText().contains(QStringLiteral("GNU")));
    dialog->list()->setCurrentRow(rowOf("ONNX Runtime"));
    // This entry joins two texts: the component's own licence comes first and the third-party
    // notices are in the same document.
    EXPECT_TRUE(dialog->text()->toPlainText().startsWith(QStringLiteral("MIT License")));
    EXPECT_TRUE(dialog->text()->toPlainText().contains(QStringLiteral("THIRD PARTY")));
    dialog->close();
}

// The button only asks; the setting changes on the answer. The second button leaves the guide on
// and the first switches it off, and the same view can be asked again after a refusal.
TEST_F(PrefsTest, FirstGuideAsksBeforeSwitchingOff) {
    FirstGuideView guide;
    alerts_.answers = {tessel::ModalResponse::secondButton};
    guide.okButton()->click();
    EXPECT_TRUE(AppSettings::firstGuide().get());
    alerts_.answers = {tessel::ModalResponse::firstButton};
    guide.okButton()->click();
    EXPECT_FALSE(AppSettings::firstGuide().get());
}

TEST_F(PrefsTest, OtherAppsViewByPlace) {
    using P = tessel::DunmereAppsViewDisplayPlace;
    struct Case {
        P place;
        QString day;
        bool titleRow;
        bool expanded;
        bool message;
    };
    // The day matters in the pref rows: a day still to come (2999) starts collapsed, a past one
    // (2000) starts expanded. The other places pass no day and start expanded. The two tiny places
    // have no title row and differ only in the message.
    for (const Case& c : {Case{P::pref, "2999-01-01", true, false, true}, Case{P::pref, "2000-01-01", true, true, true},
                          Case{P::singleWin, "", true, true, true}, Case{P::tiny, "", false, true, false},
                          Case{P::tinyWithFeatures, "", false, true, true}}) {
        tessel::DunmereAppsView view({tessel::MyAppsId::unset, tessel::MyAppsId::corvane}, c.day, c.place);
        // Parts that a place does not show are not built at all, so their accessors give null
        // rather than a hidden widget.
        EXPECT_EQ(view.titleRow() != nullptr, c.titleRow);
        EXPECT_EQ(view.isExpandDetails(), c.expanded);
        EXPECT_EQ(view.message() != nullptr, c.message);
        EXPECT_EQ(view.cards().size(), 1);  // unset adds nothing
    }
    // The preferences place with a day far ahead starts collapsed, as in the first case above, so
    // the click on the expand button has something to change.
    tessel::DunmereAppsView collapsed({}, "2999-01-01", P::pref);
    // The view's texts come from the kit's table: a missing entry would show its key.
    for (const char* key : {"maTextDunmereApps", "maTextLetMeSee", "maTextConnectMeOnTwitter", "maTextDearUsers",
                            "maTextMyPrinciple", "maTextDownload", "maTextCorvaneSubTitle", "maTextCorvaneFeatures"})
        EXPECT_NE(tessel::kitText(key), key);
    collapsed.expandButton()->click();
    EXPECT_TRUE(collapsed.isExpandDetails());

    QList<tessel::MyAppsId> clicked;
    // With a handler passed in, download() reports the chosen app's id to it, and exactly once.
    tessel::DunmereAppsView tiny({tessel::MyAppsId::corvane}, "", P::tiny, [&](tessel::MyAppsId id) { clicked << id; });
    tiny.download(tessel::MyAppsId::corvane);
    EXPECT_EQ(clicked, QList<tessel::MyAppsId>({tessel::MyAppsId::corvane}));
}

}  // namespace
}  // namespace corvane::test
