// The editor page's faces, the control bar, the shortcut tips, the bars, the
// toolbar, and screenshots of the intro and editor pages.

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "TesselKit/services/MText.h"
#include "quickcut/views/QCViewStyle.h"

#include "ViewsFixture.h"
#include "TesselKit/ui/KeyEventHandlingView.h"
#include "TesselKit/ui/KitTheme.h"
#include "app/MWinKit.h"
#include "quickcut/views/MediaChunksListView.h"
#include "quickcut/views/MediaProbeInfoView.h"
#include "quickcut/views/QuickCutBars.h"
#include "quickcut/views/QuickCutControlBox.h"
#include "quickcut/views/QuickCutIntroView.h"
#include "quickcut/views/QuickCutPage.h"
#include "quickcut/views/QuickCutPreviewView.h"
#include "quickcut/views/QuickCutTipsView.h"
#include "quickcut/views/QuickCutToolbar.h"
#include "quickcut/views/QuickCutWaveformView.h"
#include "texts/AppText.h"
#include "support/ScreenChecks.h"

namespace corvane::test {
namespace {

using ShellTest = ViewsTest;

// Manual mode wins over the other two inputs. Without it, missing media brings up the editor
// intro, the inspector needs an inited player, and the bottom area needs both media and an inited
// player. Add a case here when one of these conditions changes.
TEST_F(ShellTest, PageShowsTheFaceForManualMediaAndPlayerState) {
    QuickCutPage page(model.get(), playerModel.get());
    page.resize(1000, 700);
    page.show();
    struct Case {
        bool manual, media, inited;
        bool manualPage, editorIntro, bottom, inspector;
    };
    // The third case tells the two lower panels apart: no media but an inited player gives the
    // inspector and no bottom area. The first case has media and a ready player, and manual mode
    // still hides everything but the manual page.
    for (const Case& c :
         {Case{true, true, true, true, false, false, false}, Case{false, false, false, false, true, false, false},
          Case{false, false, true, false, true, false, true}, Case{false, true, false, false, false, false, false},
          Case{false, true, true, false, false, true, true}}) {
        model->setIsShowManual(c.manual);
        // An absent URL, not an empty one, stands for no media.
        model->setMediaURL(c.media ? std::optional(QUrl::fromLocalFile(cachePath(QStringLiteral("a.mp4"))))
                                   : std::nullopt);
        playerModel->setInitState(c.inited ? MPlayerInitState::inited : MPlayerInitState::loading);
        EXPECT_EQ(page.manualPage()->isVisible(), c.manualPage) << c.manual << c.media << c.inited;
        EXPECT_EQ(page.editorIntro()->isVisible(), c.editorIntro) << c.manual << c.media << c.inited;
        // The top bar and the preview do not wait for the player: in the fourth case it is still
        // loading and both must already be up.
        EXPECT_EQ(page.topBar()->isVisible(), !c.manual && c.media);
        EXPECT_EQ(page.preview()->isVisible(), !c.manual && c.media);
        EXPECT_EQ(page.bottomArea()->isVisible(), c.bottom);
        EXPECT_EQ(page.inspector()->isVisible(), c.inspector);
        // The key view lives by its focus alone, so it must take no room in any face.
        EXPECT_EQ(page.keyView()->size(), QSize(0, 0));
    }
}

// The mark is a signal by change, its value means nothing. Two rounds flip it both ways, so a page
// that reacted to one of the two values would fail in one of them.
TEST_F(ShellTest, EveryChangeOfTheNoBeepMarkGivesTheKeyViewTheFocus) {
    QuickCutPage page(model.get(), playerModel.get());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // A widget reports hasFocus() only while its window is the active one.
    page.activateWindow();
    for (int i = 0; i < 2; ++i) {
        // setFocus() without a reason passes Qt::OtherFocusReason, unlike the mouse focus of the
        // next test, which comes back without any mark.
        page.manualPage()->openButton()->setFocus();
        model->toggleFocusNoBeepMark();
        // Waited for rather than checked at once, so the page may hand the focus over in a later
        // turn of the event loop.
        EXPECT_TRUE(waitUntil([&] { return page.keyView()->hasFocus(); }));
    }
    // The page is new, so one key press must bring the count to exactly one.
    QTest::keyClick(page.keyView(), Qt::Key_Q);
    EXPECT_EQ(page.keyView()->keysSwallowed(), 1);
}

// A focused control would act a second time on a key the window has handled.
TEST_F(ShellTest, ControlsHandTheFocusBackToTheKeyView) {
    QuickCutPage page(model.get(), playerModel.get());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    page.keyView()->setFocus();
    // The start is asserted first: without the focus in place, the Tab check below would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return page.keyView()->hasFocus(); }));
    // Tab normally moves the focus to the next widget in Qt. The key view has to take it as a
    // plain key and stay focused.
    QTest::keyClick(page.keyView(), Qt::Key_Tab);
    EXPECT_TRUE(page.keyView()->hasFocus());
    // The mouse reason stands for a click on the button. The check follows with no wait, so the
    // focus has to be back by the time setFocus() returns.
    page.manualPage()->openButton()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(page.keyView()->hasFocus());
}

// The inspector is built before there are any chunks and must swap its content when the model
// changes, with no call from the test.
TEST_F(ShellTest, InspectorSwapsProbePanelForChunksAndActions) {
    QuickCutInspectorView inspector(model.get());
    EXPECT_FALSE(inspector.showsChunks());
    EXPECT_EQ(inspector.probePanel()->rowCount(), 0);
    cutThreeChunks();
    EXPECT_TRUE(inspector.showsChunks());
    // A widget has a huge maximum width by default, so this proves that a cap was set, whatever
    // the current layout gives.
    EXPECT_LE(inspector.maximumWidth(), 300);
}

// The number after the dash is the key, not the zoom: 4X carries 2 and 8X carries 3. A zoom of 2,
// outside those three, gets 0.
TEST_F(ShellTest, ControlBarMenusCarryTheirKeysAndFollowTheModel) {
    EXPECT_EQ(QuickCutControlBox::zoomItemTitle(1), QStringLiteral("1X - 1"));
    EXPECT_EQ(QuickCutControlBox::zoomItemTitle(4), QStringLiteral("4X - 2"));
    EXPECT_EQ(QuickCutControlBox::zoomItemTitle(8), QStringLiteral("8X - 3"));
    EXPECT_EQ(QuickCutControlBox::zoomItemTitle(2), QStringLiteral("2X - 0"));

    QuickCutControlBox bar(model.get(), playerModel.get());
    QStringList speeds;
    for (QAction* a : bar.speedMenu()->menu()->actions())
        speeds << a->text();
    EXPECT_EQ(speeds, (QStringList{"1X", "2X", "4X", "8X"}));
    // Index 2 is 4X here because this list has a 2X entry; index 2 of the zoom menu below is 8X.
    bar.speedMenu()->menu()->actions()[2]->trigger();
    EXPECT_EQ(player->speedsSet, QList<double>{4});
    // Just the end of the text is compared, so the words before the speed may be in any language.
    EXPECT_TRUE(bar.speedMenu()->text().endsWith(QStringLiteral(" 4X")));

    // Made after the speed change, so the count of one below belongs to the choice of a zoom
    // alone.
    QSignalSpy scrolls(model.get(), &QuickCutViewModel::scrollCurrentMarkChanged);
    bar.waveMenu()->menu()->actions()[2]->trigger();  // 8X - 3
    EXPECT_EQ(model->waveformZoomLevel(), 8);
    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_EQ(bar.waveMenu()->text(), AppText::textWave() + QStringLiteral(" 8X"));

    // Before the player reports a position the centre holds only play and cut.
    EXPECT_TRUE(bar.timeBlock()->isHidden());
    // Cutting must work even with no reported position. The end of the media is not counted in
    // cutPoints(), so the one entry is the new cut.
    bar.cutButton()->click();
    EXPECT_EQ(model->cutPoints().size(), 1);
}

// A clear with nothing to clear still adds a history entry, so the number of undo steps follows
// the clicks and not the changes.
TEST_F(ShellTest, ClearingAllCutPointsIsOneUndoStepEvenWithNone) {
    QuickCutControlBox bar(model.get(), playerModel.get());
    model->setMediaDuration(100);
    const int steps = model->cutPointsHistory().size();
    bar.toolsMenu()->menu()->actions()[0]->trigger();
    EXPECT_EQ(model->cutPointsHistory().size(), steps + 1);
    model->addCutPoint(10);
    bar.toolsMenu()->menu()->actions()[0]->trigger();
    EXPECT_TRUE(model->cutPoints().isEmpty());
    // Clearing leaves no chunk at all, not one chunk that spans the whole media.
    EXPECT_TRUE(model->chunks().isEmpty());
    // One undo takes back the second clear alone: the cut at 10 s returns. Had the clear taken
    // several steps, or had the cut been joined with it, the count would differ.
    model->undoCutPoints();
    EXPECT_EQ(model->cutPoints().size(), 1);
}

// Two changes in one turn of the event loop must give two redraws: they are put off but not merged
// into one.
TEST_F(ShellTest, EachStripedStyleChangeRedrawsOnceLater) {
    QuickCutControlBox bar(model.get(), playerModel.get());
    QSignalSpy redraws(model.get(), &QuickCutViewModel::zoomRedrawMarkChanged);
    AppSettings::quickcutWaveStripedStyle().set(true);
    AppSettings::quickcutWaveStripedStyle().set(false);
    // Checked before the event loop runs again: a redraw made inside set() would already be
    // counted here.
    EXPECT_EQ(redraws.count(), 0);
    EXPECT_TRUE(waitUntil([&] { return redraws.count() == 2; }));
}

// The field can be left by Escape or by the model's focus mark. Either way the no-beep mark must
// change exactly once, since that is what sends the focus to the page's key view.
TEST_F(ShellTest, LeavingTheTimeFieldTellsThePageOnce) {
    QuickCutControlBox bar(model.get(), playerModel.get());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QApplication::setActiveWindow(&bar);
    // The player reports no position here: show the field by hand.
    bar.timeBlock()->show();
    bar.timeField()->show();
    bar.timeField()->setFocus();
    // The model hears of the focus from the field, so this wait also proves that link before the
    // leaving is tested.
    ASSERT_TRUE(waitUntil([&] { return model->isTextFieldFocused(); }));
    // The spy starts once the field has the focus, so changes on the way in are not counted.
    QSignalSpy noBeep(model.get(), &QuickCutViewModel::focusNoBeepMarkChanged);
    QTest::keyClick(bar.timeField(), Qt::Key_Escape);
    EXPECT_FALSE(model->isTextFieldFocused());
    // Escape both handles a key and takes the focus away. Reporting from both places would give
    // two here.
    EXPECT_EQ(noBeep.count(), 1);

    // The second round starts from the same state as the first, however Escape left the block and
    // the field.
    bar.timeBlock()->show();
    bar.timeField()->show();
    bar.timeField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return model->isTextFieldFocused(); }));
    model->toggleCurrentPosFocusMark();  // a click into the waveform
    EXPECT_FALSE(bar.timeField()->hasFocus());
    // The spy is not cleared in between: two is one for Escape and one for this leaving.
    EXPECT_EQ(noBeep.count(), 2);
}

// The key caps and the descriptions are two parallel lists: entry i of one belongs to entry i of
// the other, and a new key has to go into both at the same place.
TEST(TipsTest, ListEveryKeyOfTheKeyMapInOrder) {
    QuickCutTipsView tips(true, 6);
    const QStringList keys{
        "c",      "esc",          "s",      "m",   "123",   "↑↓",    "r", "←→", "ctrl+←→", "shift+(ctrl)+←→", "alt+←→",
        "ctrl+z", "ctrl+shift+z", "delete", "tab", "enter", "space", "o", "e",  "h"};
    // Asserted, because the loop indexes the view's lists up to the size of this one.
    ASSERT_EQ(tips.keyCaps().size(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(tips.keyCaps()[i]->text(), keys[i]);
        EXPECT_FALSE(tips.descriptions()[i]->text().isEmpty());
    }
    // The first and the last pair are pinned by text: "c" at 0 and "h" at 19 of 20 entries. A
    // shift of the descriptions against the keys would show at one of these ends.
    EXPECT_EQ(tips.descriptions()[0]->text(), AppText::textCutOnCurrentFrame());
    EXPECT_EQ(tips.descriptions()[19]->text(), AppText::textShowThisKeyboardHelpInfo());
}

// The progress row lives during the extraction and the control box only after it, so the two are
// not on screen together.
TEST_F(ShellTest, BottomViewFollowsTheAudioExtraction) {
    QuickCutBottomView bottom(model.get(), playerModel.get());
    // isVisible() is false for a child as long as its parent has not been shown.
    bottom.show();
    EXPECT_FALSE(bottom.progressRow()->isVisible());
    // The control box is null, not hidden, until the audio is done. Callers have to test the
    // pointer.
    EXPECT_EQ(bottom.controlBox(), nullptr);
    model->setWavState(CutMediaWavState::extractingWav);
    model->setWavExtractPercent(0.5);
    EXPECT_TRUE(bottom.progressRow()->isVisible());
    EXPECT_EQ(bottom.progressLabel()->text(), QStringLiteral("50.0%"));
    // 0.12345 is 12.345 per cent: it is shown with two decimals and not rounded up, while 0.5
    // above keeps a single one as 50.0.
    model->setWavExtractPercent(0.12345);
    EXPECT_EQ(bottom.progressLabel()->text(), QStringLiteral("12.34%"));
    model->setWavState(CutMediaWavState::wavDone);
    EXPECT_FALSE(bottom.progressRow()->isVisible());
    ASSERT_NE(bottom.controlBox(), nullptr);
    ASSERT_NE(bottom.waveformStrip(), nullptr);
    // Going back takes the control box away again, so a pointer to it must not be kept across a
    // change of state.
    model->setWavState(CutMediaWavState::notProcess);
    EXPECT_EQ(bottom.controlBox(), nullptr);
}

// The popover and the model's flag have to move together in both directions: the button sets the
// flag and opens it, and closing the popover clears the flag.
TEST_F(ShellTest, TopBarNamesTheMediaAndTogglesTheProbePopover) {
    QuickCutTopBarView bar(model.get());
    bar.show();
    EXPECT_FALSE(bar.mediaName()->isVisible());
    model->setMediaURL(QUrl::fromLocalFile(cachePath(QStringLiteral("holiday.mp4"))));
    EXPECT_TRUE(bar.mediaName()->isVisible());
    EXPECT_EQ(bar.fileNameLabel()->text(), QStringLiteral("holiday.mp4"));
    // Called directly, so the test does not depend on where the real pointer is.
    bar.setHover(true);
    EXPECT_TRUE(bar.filmLabel()->styleSheet().contains(qc::css(qc::systemOrange())));
    bar.setHover(false);
    EXPECT_FALSE(bar.filmLabel()->styleSheet().contains(qc::css(qc::systemOrange())));
    bar.infoButton()->click();
    // Going by what happens here, true means that the popover is open.
    EXPECT_TRUE(model->isFoldProbeInfo());
    ASSERT_NE(bar.probePopover(), nullptr);
    EXPECT_GE(bar.probePopover()->width(), 250);
    bar.probePopover()->close();  // a click elsewhere
    // Without this way back the flag would stay true with no popover on screen.
    EXPECT_FALSE(model->isFoldProbeInfo());
}

TEST_F(ShellTest, IntroFolderBoxFollowsTheCacheFolderSetting) {
    // Cleared before the view is built, so the first two checks cover what the constructor reads
    // and the later ones what it follows afterwards.
    AppSettings::cacheFolder().set(std::nullopt);
    QuickCutIntroView intro(model.get());
    EXPECT_EQ(intro.folderButton()->text(), tessel::MText::sysSetup());
    EXPECT_TRUE(intro.folderButton()->isDefault());
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(QStringLiteral("/home/someone/Cuts")));
    // With a folder set the button offers a change and is no longer the default one, as there is
    // nothing left that the user must do.
    EXPECT_EQ(intro.folderButton()->text(), tessel::MText::sysChange());
    EXPECT_FALSE(intro.folderButton()->isDefault());
    EXPECT_EQ(intro.folderLabel()->text(), QStringLiteral("~/Cuts"));
    intro.welcomeCheckBox()->setChecked(false);
    EXPECT_FALSE(AppSettings::quickcutWelcomePage().get());
    // Settings outlive the view, so the default is put back for the tests that follow.
    AppSettings::quickcutWelcomePage().reset();
}

TEST_F(ShellTest, ToolbarHasThreeItemsAndTheOutputItemAsksForAFolder) {
    QuickCutToolbar bar(model.get());
    QStringList ids;
    for (QAction* a : bar.actions()) {
        ids << a->objectName();
        // The tips item switches a page on and off, yet it must show no checked state of its own.
        EXPECT_FALSE(a->isCheckable());
    }
    EXPECT_EQ(ids, QuickCutToolbar::defaultItemIdentifiers());
    // The comparison above would still hold if the toolbar and its own list changed together. The
    // literal names pin both the set and the order.
    EXPECT_EQ(ids, (QStringList{"openNewMediaFile", "cutterTips", "cutterOutputFolder"}));

    // The start value is read, not assumed: one trigger must leave it and a second must return to
    // it.
    const bool manual = model->isShowManual();
    bar.item(QStringLiteral("cutterTips"))->trigger();
    EXPECT_NE(model->isShowManual(), manual);
    bar.item(QStringLiteral("cutterTips"))->trigger();
    EXPECT_EQ(model->isShowManual(), manual);

    int prefWins = 0;
    // The factory stands in for the preferences window, so the test can count how often one is
    // asked for.
    MWinKit::setPrefWinFactory(
        [&] {
            ++prefWins;
            return new QWidget;
        },
        {});
    QWidget key;
    tessel::MacOSKit::setKeyWindowProvider([&] { return &key; });
    AppSettings::cacheFolder().set(std::nullopt);
    bar.item(QStringLiteral("cutterOutputFolder"))->trigger();
    // Comparing the whole list also proves that there was no second alert.
    EXPECT_EQ(alerts.informativeTexts(), QStringList{AppText::textQuickCutCacheFolderIsSameWi()});
    EXPECT_EQ(prefWins, 1);
    // The provider refers to a widget on this test's stack, so it has to go before that widget
    // does.
    tessel::MacOSKit::setKeyWindowProvider({});
}

// The welcome text speaks of the editor's own "Export and Merge", not of a
// merge in a toolbar that has none.
TEST_F(ShellTest, IntroTellsOfTheMergeTheEditorHas) {
    QuickCutIntroView intro(model.get());
    QStringList texts;
    // findChildren() searches the whole tree and finds hidden labels too, so a wrong text is
    // caught even when it is not on screen.
    for (QLabel* label : intro.findChildren<QLabel*>())
        texts << label->text();
    const QString all = texts.join('\n');
    EXPECT_FALSE(all.contains(AppText::textMainToolbarAlsoHasAnMergeFe()));
    EXPECT_TRUE(all.contains(AppText::textOutputChunksMerge())) << all.toStdString();
    // The results go to the cache folder by themselves: no folder to make.
    EXPECT_FALSE(all.contains(AppText::textPleaseCreateAnNewFolderAsOu()));
    EXPECT_TRUE(all.contains(AppText::get("textNoOutputFolderToCreate")));
}

// Screenshots for review, written to the build tree's "screenshots" folder.
TEST_F(ShellTest, ScreenshotsOfTheIntroAndEditorPages) {
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR) + QStringLiteral("/screenshots");
    // Saving an image does not create folders. mkpath() also succeeds when the folder is already
    // there.
    QDir().mkpath(dir);
    tessel::KitTheme::followSetting();  // as the application does at start
    // Each theme gets a page of its own, built after the setting is changed.
    for (bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        tessel::KitKeys::colorSchemeLight().set(light);
        QuickCutPage page(model.get(), playerModel.get());
        page.resize(1100, 760);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const QImage shot = page.grab().toImage();
        EXPECT_TRUE(shot.save(
            dir + (light ? QStringLiteral("/quickcut-intro.png") : QStringLiteral("/quickcut-intro-dark.png"))));
        // A saved file may still be blank, so the pixels are checked too: something was drawn, the
        // texts can be read and the palette has enough contrast.
        EXPECT_TRUE(drewSomething(shot, &page, page.manualPage()));
        EXPECT_TRUE(textsAreReadable(shot, &page));
        EXPECT_TRUE(paletteContrastHolds(&page));
    }
    // The loop ends in the dark theme; the editor picture below is taken in the light one.
    tessel::KitKeys::colorSchemeLight().set(true);

    const QString video = cachePath(QStringLiteral("sample.mp4"));
    makeVideo(video, {.width = 640, .height = 360, .seconds = 6.0});
    // The window owns the layout and the page, which is why the page is a plain pointer.
    auto window = std::make_unique<QWidget>();
    auto* page = new QuickCutPage(model.get(), playerModel.get(), window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    window->resize(1200, 800);
    model->setPlayerViewModel(playerModel.get());
    window->show();
    ASSERT_TRUE(model->openMedia(QUrl::fromLocalFile(video)));
    // The audio and the player get ready independently, so both states are waited for, and the
    // duration after them.
    ASSERT_TRUE(waitUntil([&] {
        return model->wavState() == CutMediaWavState::wavDone && playerModel->initState() == MPlayerInitState::inited;
    }));
    ASSERT_TRUE(waitUntil([&] { return model->mediaDuration() > 0; }));
    // The opening restores its chunk file in a call posted once the audio is ready.
    QCoreApplication::sendPostedEvents();
    // Two cuts in the six seconds of film give three chunks of two seconds.
    model->addCutPoint(2.0);
    model->addCutPoint(4.0);
    ASSERT_EQ(model->chunks().size(), 3);
    // Unticked chunks on both sides of a ticked one, and a selection, put the different looks of a
    // chunk into one picture.
    model->chunks()[0]->setIsProcess(false);
    model->chunks()[2]->setIsProcess(false);
    model->toggleChunkSelection(2);
    model->toggleZoomRedrawMark();
    ASSERT_TRUE(waitUntil([&] { return model->waveformState() == WaveformState::drawDone; }));
    // The picture once the waveform and the chunk list are drawn.
    QWidget* strip = page->bottomArea()->waveformStrip();
    QWidget* chunks = page->inspector()->chunkList();
    QImage shot;
    // drawDone is a state of the model and does not prove that the pixels are there. Every try
    // grabs anew, and the image that passed is the one saved below.
    EXPECT_TRUE(waitUntil([&] {
        shot = window->grab().toImage();
        return drewSomething(shot, window.get(), strip, 500) && drewSomething(shot, window.get(), chunks);
    })) << drewSomething(shot, window.get(), strip, 500).message()
        << drewSomething(shot, window.get(), chunks).message();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/quickcut-editor.png")));
    // Unticked chunks are faded on purpose: only the fit of the texts is checked.
    EXPECT_TRUE(textsFit(window.get()));
    // Takes the page down while the models it points to are still alive.
    window.reset();
}

}  // namespace
}  // namespace corvane::test
