// The waveform strip, its flags and chips, the chunk list and rows, the context
// menu and the batch actions, driven through the editor model.

#include <QCheckBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <cmath>

#include "TesselKit/foundation/Colors.h"

#include "ViewsFixture.h"
#include "quickcut/views/CutPointFlag.h"
#include "quickcut/views/CuttedSegmentView.h"
#include "quickcut/views/InspectorChunkView.h"
#include "quickcut/views/MediaChunksListView.h"
#include "quickcut/views/QCViewStyle.h"
#include "quickcut/views/QuickCutBatchActions.h"
#include "quickcut/views/QuickCutWaveformView.h"
#include "quickcut/views/SegmentContextMenu.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

using TimelineTest = ViewsTest;

// The line stands at width times percent. The label hangs to its left, so its centre is half its
// 12 points, 6, before the line.
TEST_F(TimelineTest, FlagsStandAtTheirTimeForEveryContentWidth) {
    cutThreeChunks();
    struct Case {
        double width, percent, line, centre;
    };
    // For the second case 800 * 0.3 puts the line at 240 and the centre at 234. 6400 is the
    // 800-point content at zoom 8.
    for (const Case& c : {Case{1000, 0.5, 500, 494}, Case{800, 0.3, 240, 234}, Case{6400, 0.6, 3840, 3834}}) {
        QWidget content;
        const QCChunkPtr chunk = model->chunks()[1];
        // Sets where the flag is shown without touching the time of the cut point, so any percent
        // can be tried on the same chunk.
        chunk->setPositionPercent(c.percent);
        // Declared after its parent, so it is destroyed first. The other way round the parent
        // would delete an object on the stack.
        CutPointFlag flag(model.get(), chunk, c.width, &content);
        EXPECT_DOUBLE_EQ(flag.lineX(), c.line);
        EXPECT_DOUBLE_EQ(flag.frameCentreX(), c.centre);
        EXPECT_EQ(flag.geometry().left(), int(c.line) - 12);  // the 12-point label ends at the line
        // Chunks are counted from 0 in the model and from 1 on the label.
        EXPECT_EQ(flag.labelText(), QStringLiteral("2"));
    }
}

// Selection beats everything: orange whether ticked or not and in either theme. The tick and the
// theme choose between the other four colours.
TEST_F(TimelineTest, FlagColourFollowsCheckSelectionAndTheme) {
    cutThreeChunks();
    const QCChunkPtr chunk = model->chunks()[0];
    // One flag serves all the cases, so its colour has to follow the current state and not the one
    // it was built with.
    CutPointFlag flag(model.get(), chunk, 1000);
    struct Case {
        bool process, selected, light;
        QColor colour;
    };
    // In the light theme a ticked flag is indigo at 0.3, and an unticked one is grey with alpha 77
    // of 255, about the same strength. In the dark theme they are full indigo, and white at 51 of
    // 255, which is 0.2.
    const QColor indigo = qc::systemIndigo();
    for (const Case& c :
         {Case{true, true, true, qc::systemOrange()}, Case{false, true, false, qc::systemOrange()},
          Case{true, false, true, tessel::withAlpha(indigo, 0.3)}, Case{true, false, false, indigo},
          Case{false, false, true, QColor(142, 142, 147, 77)}, Case{false, false, false, QColor(255, 255, 255, 51)}}) {
        tessel::KitKeys::colorSchemeLight().set(c.light);
        chunk->setIsProcess(c.process);
        // The selection of a chunk is kept in the cut point at its end, the point that the flag
        // stands for.
        chunk->endCutPoint->isSelected = c.selected;
        EXPECT_EQ(flag.color(), c.colour) << c.process << c.selected << c.light;
    }
}

// A click and a drag start with the same press. A click selects and seeks to the stored time; a
// drag moves the chunk's position at once, but the cut point gets its new time after the release,
// from the player.
TEST_F(TimelineTest, FlagClickSelectsWithoutMovingAndDragCommitsThePlayerTime) {
    cutThreeChunks();
    QWidget content;
    content.resize(1000, 130);
    const QCChunkPtr chunk = model->chunks()[0];  // ends at 30 s: line at 300
    // Made on the heap because the content widget owns it.
    auto* flag = new CutPointFlag(model.get(), chunk, 1000, &content);
    content.show();

    QSignalSpy scrolled(model.get(), &QuickCutViewModel::scrollCurrentMarkChanged);
    // The flag is 12 points to the left of its line, at 288, so this presses at 291 in the
    // content. Press and release fall on the same spot, which makes it a click.
    QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_TRUE(chunk->isSelected());
    // The seek goes to the end of the chunk in seconds; the drag below seeks in per cent through
    // another list.
    EXPECT_EQ(player->seeks, QList<double>{30});
    // The selection scrolls the list a moment later; a drag's commit, had the
    // click been taken for one, would have been due by then.
    ASSERT_TRUE(waitUntil([&] { return scrolled.count() == 1; }));
    EXPECT_DOUBLE_EQ(model->cutPoints()[0]->cutOnSecond, 30);  // a click never moves the point

    // Drag to x = 320 of the content in a 1000-point content: p = 326 / 1000.
    // (QTest's events are stamped far enough apart that this press is no double click.)
    player->current = 32.6;
    QTest::mousePress(flag, Qt::LeftButton, {}, QPoint(3, 5));
    // Mouse events use the flag's own coordinates, so its place in the content is taken off.
    const QPointF to(320 - flag->x(), 5);
    // A move is caused by no button, hence NoButton, while the second argument says that the left
    // one is held down.
    QMouseEvent move(QEvent::MouseMove, to, flag->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(flag, &move);
    // The pointer is taken as the centre of the label, 6 points before the line: 320 + 6 = 326,
    // and 326 / 1000 = 0.326.
    EXPECT_DOUBLE_EQ(chunk->positionPercent(), 0.326);
    ASSERT_FALSE(player->percentSeeks.isEmpty());
    // The position is a fraction of 1, but the player is asked for per cent: 32.6 and not 0.326.
    EXPECT_NEAR(player->percentSeeks.last(), 32.6, 1e-9);
    QTest::mouseRelease(flag, Qt::LeftButton, {}, to.toPoint());
    // The time is written some moments after the release, hence the wait. An exact comparison is
    // fine because the value is the player's own time, passed on as it is.
    EXPECT_TRUE(waitUntil([&] { return model->cutPoints()[0]->cutOnSecond == 32.6; }));
}

TEST_F(TimelineTest, FlagDragFarLeftOfTheContentIsIgnored) {
    cutThreeChunks();
    QWidget content;
    content.resize(600, 130);
    const QCChunkPtr chunk = model->chunks()[0];  // ends at 30 s: line at 180
    auto* flag = new CutPointFlag(model.get(), chunk, 600, &content);
    content.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&content));
    const double before = chunk->positionPercent();
    // A drag with the mouse: out past the content's left edge, and let go there.
    QTest::mousePress(flag, Qt::LeftButton, {}, QPoint(3, 5));
    // With the 6 points from the centre of the label to the line, -7 gives a line at -1, just past
    // the left edge.
    const QPointF out(-7 - flag->x(), 5);
    QMouseEvent move(QEvent::MouseMove, out, flag->mapToGlobal(out), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(flag, &move);
    QTest::mouseRelease(flag, Qt::LeftButton, {}, out.toPoint());
    // A commit of the drag reads the player's time 100 ms after the release:
    // a timer of that length started now runs out after it.
    bool due = false;
    QTimer::singleShot(100, &content, [&] { due = true; });
    ASSERT_TRUE(waitUntil([&] { return due; }));
    // The position, the seeks and the stored time are three separate effects of a drag, and none
    // of them may happen here.
    EXPECT_DOUBLE_EQ(chunk->positionPercent(), before);
    EXPECT_TRUE(player->percentSeeks.isEmpty());
    EXPECT_DOUBLE_EQ(model->cutPoints()[0]->cutOnSecond, 30);
}

// The distance is judged per axis: ending at (9, 11) is one point off in both directions, about
// 1.41 in a straight line, and still counts as a click. Two points along either axis do not.
TEST(ClickGestureTest, CountsOnlyPressesThatStayWithinOnePoint) {
    struct Case {
        QPoint end;
        bool reported;
    };
    for (const Case& c : {Case{{11, 10}, true}, Case{{9, 11}, true}, Case{{12, 10}, false}, Case{{10, 8}, false}}) {
        QWidget view;
        view.resize(100, 100);
        // Empty means that the handler was not called, which a default point could not tell from a
        // click at (0, 0).
        std::optional<QPoint> got;
        qc::onClickAtLocation(&view, [&](QPoint p) { got = p; });
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, c.end);
        EXPECT_EQ(got.has_value(), c.reported) << c.end.x() << "," << c.end.y();
        if (got) {
            EXPECT_EQ(*got, QPoint(10, 10));  // the press location
        }
    }
    QWidget view;
    int doubles = 0;
    // The last argument is the number of clicks asked for. With 2, a single click must report
    // nothing.
    qc::onClickAtLocation(
        &view, [&](QPoint) { ++doubles; }, 2);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(doubles, 0);
    // Qt sends a double click as press, release, double-click event, release. The mouseClick()
    // above made the first pair, and the rest follows here by hand.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), view.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(&view, &dbl);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(doubles, 1);
}

// The strip is widened by the zoom while the chips share its width between them. The widths must
// add up exactly, or rounding would leave gaps or push the last chip out.
TEST_F(TimelineTest, StripWidensWithZoomAndTilesChipsUnderTheFlags) {
    cutThreeChunks();
    QuickCutWaveformView strip(model.get(), playerModel.get());
    strip.resize(800, 146);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    // Read back from the strip instead of taken as 800, in case the window system gave it another
    // size.
    const int visible = strip.width();
    for (double zoom : {1.0, 4.0, 8.0}) {
        model->setWaveformZoomLevel(zoom);
        const int w = strip.content()->width();
        // For a strip 800 wide the three zooms give 800, 3200 and 6400.
        EXPECT_EQ(w, int(visible * zoom));
        int sum = 0;
        for (CuttedSegmentView* chip : strip.chips())
            sum += chip->width();
        EXPECT_EQ(sum, w);
        // One flag per chunk: the last chunk has one as well, at the end of the media.
        ASSERT_EQ(strip.flags().size(), 3);
        // The line keeps its fraction, whereas a chip starts on a whole pixel, so the two places
        // are compared in different ways.
        EXPECT_NEAR(strip.flags()[0]->lineX(), w * 0.3, 1e-6);
        // The second chip starts where the first chunk ends, under that chunk's flag: 240 at zoom
        // 1 for a strip 800 wide.
        EXPECT_EQ(strip.chips()[1]->x(), qRound(w * 0.3));
    }
    model->setWaveformZoomLevel(1);
    EXPECT_EQ(strip.scroller()->horizontalScrollBar()->maximum(), 0);  // nothing to scroll at zoom 1
}

namespace {

// The relative luminance of WCAG, from 0 for black to 1 for white. The weights add up to 1, and
// green counts most.
double luminance(QColor c) {
    // Undoes the sRGB curve before the weights are applied. A channel of 0.5 becomes about 0.21;
    // left as it is, middle tones would count as far too bright.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of WCAG. The lighter colour goes on top, so the order of the arguments does
// not matter, and 0.05 keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast to `ground` found in a part of the image.
double strongestContrast(const QImage& image, QRect area, QColor ground) {
    // 1 is the ratio of a colour to itself. An area without pixels returns it and so fails every
    // minimum above 1.
    double best = 1;
    // Reading a pixel outside the image gives no valid colour, so the area is cut to the image
    // first.
    area &= image.rect();
    // bottom() and right() of a QRect are the last row and column inside it, hence <=. An empty
    // rectangle ends before it starts, and the loops do not run.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), ground));
    // The strongest pixel and not the mean: letters are thin and their edges are blended with the
    // ground.
    return best;
}

}  // namespace

// A screenshot of the strip over a real waveform, in both themes.
TEST_F(TimelineTest, StripDrawsTheWaveformAndTheTimesInContrastInBothThemes) {
    const QString wav = cachePath("tone.wav");
    // A tone and not silence, so that there is something to draw. Its 65 seconds match the media
    // duration set below.
    ASSERT_TRUE(
        writeFromLavfi(wav, "sine=frequency=300:sample_rate=16000:duration=65", {"-ac", "1", "-c:a", "pcm_s16le"}));
    model->setMediaDuration(65);
    model->wavReady(QUrl::fromLocalFile(wav));
    for (bool light : {true, false}) {
        // Set before the strip is built, so that its waveform is drawn in this theme.
        tessel::KitKeys::colorSchemeLight().set(light);
        QuickCutWaveformView strip(model.get(), playerModel.get());
        strip.resize(800, 146);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
        ASSERT_TRUE(waitUntil([&] { return model->waveformState() == WaveformState::drawDone; }));
        const QImage shot = strip.content()->grab().toImage();
        const QColor ground = QuickCutWaveformView::groundColor();
        // Checks the reference first: a point just below the ruler, at the left edge, must really
        // show the ground colour. Otherwise the ratios below would be measured against a colour
        // that is not on screen.
        EXPECT_LT(contrast(shot.pixelColor(2, QuickCutTimeRuler::rulerHeight + 2), ground), 1.1) << light;
        const QRect wave(0, QuickCutTimeRuler::rulerHeight, shot.width(), 80);
        // 4.5 is the minimum that WCAG AA sets for normal text.
        EXPECT_GE(strongestContrast(shot, wave, ground), 4.5) << "waveform, light " << light;

        // Every label of the ruler stands whole inside the strip and can be read.
        const auto marks = strip.ruler()->marks();
        // Asserted because the next lines index the first two marks.
        ASSERT_GE(marks.size(), 3);
        // The seconds are padded to two digits, so a mark at 5 s reads 0:05. The fixed "0:" holds
        // as long as the second mark lies within the first minute.
        EXPECT_EQ(marks[1].text, QStringLiteral("0:%1").arg(int(marks[1].second), 2, 10, QLatin1Char('0')));
        // The step between marks has to be wider than a label, or neighbouring times would run
        // into each other.
        EXPECT_GT(marks[1].x - marks[0].x, marks[0].label.width());
        for (const auto& m : marks) {
            EXPECT_TRUE(strip.ruler()->rect().contains(m.label)) << m.text.toStdString();
            EXPECT_GE(QFontMetrics(strip.ruler()->font()).horizontalAdvance(m.text), 1);
            EXPECT_GE(strongestContrast(shot, m.label, ground), 4.5) << m.text.toStdString() << " light " << light;
        }
        // The state belongs to the model and outlives the strip. Left at drawDone, it would let
        // the wait of the next round pass before the dark strip has drawn anything.
        model->setWaveformState(WaveformState::drawing);
    }
}

// Until the drawing is done the strip shows its progress and ignores clicks. Afterwards a click
// seeks, unless the time field has the focus.
TEST_F(TimelineTest, StripClicksSeekOnlyOnceTheWaveformIsDrawn) {
    cutThreeChunks();
    QuickCutWaveformView strip(model.get(), playerModel.get());
    strip.resize(800, 146);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    // At zoom 8 the content is wider than the strip, so the checks below show that a click is
    // measured against the whole content and not the visible part.
    model->setWaveformZoomLevel(8);
    model->setWaveformState(WaveformState::drawing);
    EXPECT_TRUE(strip.progressRow()->isVisible());
    EXPECT_FALSE(strip.playhead()->isVisible());
    QTest::mouseClick(strip.content(), Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_TRUE(player->percentSeeks.isEmpty());

    model->setWaveformState(WaveformState::drawDone);
    EXPECT_FALSE(strip.progressRow()->isVisible());
    EXPECT_TRUE(strip.playhead()->isVisible());
    const int w = strip.content()->width();
    // The ends of the range: the full width is 100 per cent and 0 is 0.
    strip.clickAt(w);
    strip.clickAt(0);
    EXPECT_EQ(player->percentSeeks, (QList<double>{100, 0}));
    // A click into the strip while the time field has the focus only drops that focus.
    QSignalSpy drops(model.get(), &QuickCutViewModel::currentPosFocusMarkChanged);
    model->setIsTextFieldFocused(true);
    strip.clickAt(w / 2);
    EXPECT_EQ(drops.count(), 1);
    // Still the two seeks from before: the click that drops the focus must not move the player as
    // well.
    EXPECT_EQ(player->percentSeeks.size(), 2);
}

TEST_F(TimelineTest, ChunkListAndChipsFollowTheModel) {
    model->setMediaDuration(100);
    // The last point is the end of the media and is kept apart from the cuts. It is set by hand so
    // that the last chunk ends at 100 s.
    model->lastPoint()->cutOnSecond = 100;
    MediaChunksListView list(model.get());
    // Media without cuts has no rows, not a single row for the whole of it. The first cut then
    // makes two at once.
    EXPECT_TRUE(list.rows().isEmpty());
    model->addCutPoint(40);
    EXPECT_EQ(list.countLabel()->text(), QStringLiteral("(2)"));
    model->addCutPoint(70);
    ASSERT_EQ(list.rows().size(), 3);
    EXPECT_EQ(list.countLabel()->text(), QStringLiteral("(3)"));
    EXPECT_EQ(list.rows()[1]->timeLabel()->text(), QStringLiteral("00:00:40.000 - 00:01:10.000"));

    const QCChunkPtr chunk = model->chunks()[1];
    CuttedSegmentView chip(model.get(), chunk, 1000);
    // The chunk runs from 40 to 70 s of 100, so it takes 30 per cent of the 1000 points.
    EXPECT_DOUBLE_EQ(chip.preferredWidth(), 300);
    // Unchecking in the row changes the chunk (and so its chip's fill), not the selection or the points.
    list.rows()[1]->checkBox()->setChecked(false);
    EXPECT_EQ(chunk->type, QCChunkType::ignore);
    // The kind of a chunk is also stored in the cut point at its end, and the two have to stay the
    // same.
    EXPECT_EQ(chunk->endCutPoint->leftChunkType, QCChunkType::ignore);
    EXPECT_EQ(model->cutPoints().size(), 2);

    // Selecting from the chip outlines the row; selecting another returns it to the faint line.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(list.rows()[1]->borderColor(), qc::systemOrange());
    QTest::mouseClick(list.rows()[0], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(list.rows()[1]->borderColor(), qc::faintLineColor());
    EXPECT_TRUE(model->chunks()[0]->isSelected());
    // A second click on the selected row takes the selection off again, with no other row chosen.
    QTest::mouseClick(list.rows()[0], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(model->chunks()[0]->isSelected());
}

// The part below a millisecond is dropped: 1.9999 reads 1.999 and not 2.000, so a time is not
// shown later than it is. 3723.25 s is one hour, two minutes and 3.25 s.
TEST(ChunkRowTimes, AreCutToWholeMilliseconds) {
    EXPECT_EQ(qc::timeText(3723.25), QStringLiteral("01:02:03.250"));
    EXPECT_EQ(qc::timeText(1.9999), QStringLiteral("00:00:01.999"));
    EXPECT_EQ(qc::timeText(0), QStringLiteral("00:00:00.000"));
}

TEST_F(TimelineTest, ContextMenuChecksThisOrAllChunks) {
    cutThreeChunks();
    const QCChunks chunks = model->chunks();
    // This chunk starts unticked, so the menu's check mark has to come from the chunk itself.
    chunks[2]->setIsProcess(false);
    SegmentContextMenu menu(model.get(), chunks[2]);
    EXPECT_FALSE(menu.checkedAction()->isChecked());
    menu.checkedAction()->trigger();
    EXPECT_TRUE(chunks[2]->isProcess());
    // Read after the single tick, so the comparison below covers the two actions on all chunks:
    // ticking is not an undo step.
    const int undoSteps = model->cutPointsHistory().size();
    menu.allUncheckedAction()->trigger();
    for (const QCChunkPtr& c : chunks)
        EXPECT_FALSE(c->isProcess());
    menu.allCheckedAction()->trigger();
    for (const QCChunkPtr& c : chunks)
        EXPECT_TRUE(c->isProcess());
    EXPECT_EQ(model->cutPointsHistory().size(), undoSteps);
    // With no selected chunk the jobs on the selected chunk start nothing.
    menu.exportAction()->trigger();
    menu.sendAction()->trigger();
    EXPECT_EQ(model->actionState(), ActionState::normal);
}

// One job runs at a time. While it does, all three buttons are disabled, but only the one that
// started it shows progress, and the others keep their usual text.
TEST_F(TimelineTest, BatchButtonsShowTheRunningJobAndDisableAll) {
    cutThreeChunks();
    QuickCutBatchActions actions(model.get());
    for (const QCChunkPtr& c : model->chunks())
        c->setIsProcess(false);
    actions.outChunksButton()->click();
    EXPECT_EQ(model->actionState(), ActionState::normal);  // nothing checked: nothing starts
    EXPECT_TRUE(actions.outChunksButton()->isEnabled());

    model->chunks()[0]->setIsProcess(true);
    // This file is not there, so the job can start and then ends by itself, without a real export.
    model->setMediaURL(QUrl::fromLocalFile(cachePath(QStringLiteral("clip.mp4"))));
    actions.mergeButton()->click();
    // Checked right after the click: the state must change within it, so that a second click
    // cannot start another job.
    ASSERT_EQ(model->actionState(), ActionState::running);
    EXPECT_TRUE(actions.mergeButton()->showsProgress());
    EXPECT_FALSE(actions.outChunksButton()->showsProgress());
    EXPECT_EQ(actions.outChunksButton()->shownText(), AppText::textOutputChunks());
    // The description is followed by a space even with no percent yet; the percent set below goes
    // after it.
    EXPECT_EQ(actions.mergeButton()->shownText(), model->actionStateDesc() + QLatin1Char(' '));
    for (BatchActionButton* b : {actions.outChunksButton(), actions.mergeButton(), actions.sendButton()})
        EXPECT_FALSE(b->isEnabled());
    model->setActionStateDescCurrentPercent(QStringLiteral("42%"));
    EXPECT_TRUE(actions.mergeButton()->shownText().endsWith(QStringLiteral(" 42%")));

    // The file does not exist, so the job ends; every button comes back idle.
    EXPECT_TRUE(waitUntil([&] { return model->actionState() != ActionState::running; }));
    for (BatchActionButton* b : {actions.outChunksButton(), actions.mergeButton(), actions.sendButton()}) {
        // The buttons come back once the job is no longer running, whichever state it ended in.
        EXPECT_TRUE(b->isEnabled());
        EXPECT_FALSE(b->showsProgress());
    }
}

}  // namespace
}  // namespace corvane::test
