// The detail panel's lower area and media facts, and the frame-result viewer.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "ProjectsFixture.h"
#include "TesselKit/services/MText.h"
#include "projects/DetailInfoBox.h"
#include "projects/DetailSettingsBox.h"
#include "projects/FrameResultWin.h"
#include "store/ProjectDBHelper.h"
#include "projects/ProjectDetailView.h"
#include "projects/SmallControls.h"
#include "store/AppSettings.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

// Checks the detail panel, its media facts and the frame viewer against projects kept in the
// database. A test writes through a transaction, and a panel or viewer that is already built has
// to follow the stored record without being told; the facts box is the exception and gets its
// project through setProject. The frame tests also put images named by frame number into a
// project's cache folder. State writes start from a freshly read copy, because the VProject a test
// holds is a snapshot that later writes don't change.
void setState(const VProject& p, ProjectState state) {
    WriteTransaction txn;
    VProject live = stored(p);
    ProjectDBHelper::setState(txn, live, state);
}

// One panel lives through stop, pause, running and finish, so each check also shows that a
// database write alone makes it rebuild its buttons.
TEST_F(ProjectsTest, QueueButtonsFollowTheState) {
    RecordingViewModel vm;
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::stop);
    ProjectDetailView panel(p, &vm);
    EXPECT_EQ(panel.identity(), QStringLiteral("detail_") + p.pid);
    EXPECT_EQ(panel.queueActionTexts(), (QStringList{AppText::textPlaySourceMedia(), AppText::textAddToQueue()}));
    // Index 1 is the queue button, as the source button comes first in the list above. Buttons are
    // looked up again after each state change, since a rebuild may delete the old ones and leave a
    // kept pointer dangling.
    panel.lowerArea()->findChildren<ActionButtonView*>().at(1)->click();
    EXPECT_EQ(vm.calls, QStringList{"queue:" + p.pid});

    setState(p, ProjectState::pause);  // what the queue action writes
    EXPECT_EQ(panel.queueActionTexts(), (QStringList{AppText::textPlaySourceMedia(), tessel::MText::sysPause()}));
    EXPECT_EQ(panel.lowerArea()->findChildren<ActionButtonView*>().at(1)->icon(), QStringLiteral("moon.zzz"));

    // While the project runs there is nothing to add to the queue or pause from here: the source
    // button stays alone and the header icon takes its running form.
    setState(p, ProjectState::running);
    EXPECT_EQ(panel.queueActionTexts(), QStringList{AppText::textPlaySourceMedia()});
    EXPECT_TRUE(panel.headerIconIsRunning());

    setState(p, ProjectState::finish);  // the result links take the place of the buttons
    EXPECT_TRUE(panel.queueActionTexts().isEmpty());
    const auto links = panel.lowerArea()->findChildren<ActionButtonView*>();
    ASSERT_EQ(links.size(), 4);
    // All four links are clicked, and calls still holds the earlier queue entry, so comparing the
    // whole list shows both what was called and that nothing else was.
    for (auto* b : links)
        b->click();
    // Without an output file only the source opens.
    EXPECT_EQ(vm.calls, (QStringList{"queue:" + p.pid, "openSource:" + p.pid}));
}

TEST_F(ProjectsTest, PanelFitsTheSidePane) {
    RecordingViewModel vm;
    // A run's facts in the locales with the longest unit words, too.
    const QLocale previous;
    // Running, the model is named instead of picked, and the estimate shows.
    for (ProjectState state : {ProjectState::created, ProjectState::running}) {
        const VProject p =
            addProject(QStringLiteral("a rather long source file name for the header"), state, [](VProject& v) {
                // These values fill the optional facts. A used time of 3725 seconds is 3600 + 120
                // + 5, so hours, minutes and seconds all take up room in the row.
                v.real_frames = 1200;
                v.finish_frames = 300;
                v.avg_conv_time = 0.85;
                v.used_time = 3725;
                v.cache_size = 2'345'678'901;
                v.estimate_time = QStringLiteral("1h 49m 12s");
                v.aiModel = modelFor(QStringLiteral("ResrNDN"));
            });
        for (const char* locale : {"en_US", "de", "fr", "pt_PT"}) {
            SCOPED_TRACE(locale);
            // The default locale belongs to the whole process and is picked up when a QLocale is
            // default-constructed, so it is set before the panel builds its texts and put back
            // after the loops.
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            ProjectDetailView panel(p, &vm);
            // The main window's side pane is 260 wide; a wider panel would scroll sideways.
            EXPECT_LE(panel.minimumSizeHint().width(), 260) << int(rawValue(state));
            // The label is missing in a state that lets the user pick the model, and then the
            // checks on it are skipped.
            if (auto* model = panel.findChild<QLabel*>(QStringLiteral("modelText"))) {
                panel.resize(260, 900);
                panel.show();
                // The label's size isn't final until the layout has run, so pending events are
                // handled before it is measured.
                QCoreApplication::processEvents();
                // Wraps the text at the label's own width and compares the height this needs with
                // the height the label got. A lower label would hide the last line.
                EXPECT_LE(model->fontMetrics().boundingRect(model->rect(), Qt::TextWordWrap, model->text()).height(),
                          model->height())
                    << "the model's name is cut";
                // The label's right edge in the panel's coordinates: a label can be high enough
                // for its text and still stick out at the side.
                EXPECT_LE(model->mapTo(&panel, QPoint(model->width(), 0)).x(), 260);
            }
        }
    }
    QLocale::setDefault(previous);
}

TEST_F(ProjectsTest, MediaFactsGrowWithTheRun) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created);
    DetailInfoBox box(p);
    // Zero hours are left out of a duration: 2m 5s here, against 1h 2m 5s for the used time
    // further down.
    EXPECT_EQ(box.rowTexts(), (QStringList{
                                  AppText::textSize() + ": 48.2 MB",
                                  AppText::textResolution() + ": 1920 x 1080 16:9",
                                  AppText::textDuration() + ": 2m 5s",
                                  AppText::textFormat() + ": 29fps h264",
                                  tessel::MText::sysAudio() + ": aac fltp 48000",
                              }));
    // The changed copy isn't written to the database, so the new rows can come from nothing but
    // the argument of setProject.
    VProject running = p;
    running.real_frames = 1200;
    running.finish_frames = 300;
    running.avg_conv_time = 0.85;
    running.used_time = 3725;
    running.cache_size = 2'000'000;
    // Without an aspect ratio the resolution row has to end after the height, with no blank left
    // behind.
    running.video_aspect_ratio.clear();
    box.setProject(running);
    const QStringList rows = box.rowTexts();
    // The five source facts stay in place, and the run adds three rows after them: frames, used
    // time and cache.
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[1], AppText::textResolution() + ": 1920 x 1080");
    EXPECT_EQ(rows[5], AppText::textFrames() + ": 300 / 1200 0.85/f");
    EXPECT_EQ(rows[6], AppText::textUsed() + ": 1h 2m 5s");
    // Sizes use decimal units: 2,000,000 bytes are 2 MB, where units of 1024 would give about 1.9.
    EXPECT_EQ(rows[7], AppText::textCache() + ": 2 MB");
    // 1.0 / 0.0 is infinity in floating point. It must give the placeholder, as no whole number of
    // frames could stand for it.
    EXPECT_EQ(DetailInfoBox::fpsText(1.0 / 0.0), QStringLiteral("--fps"));
}

TEST(AspectRatio, ReducedRatiosShowTheirCommonName) {
    // 854x480 reduces to 427:240, 1366x768 to 683:384; 1000x1001 is square within rounding.
    const std::pair<const char*, const char*> cases[] = {{"427:240", "16:9"},  {"683:384", "16:9"},
                                                         {"71:40", "16:9"},    {"1:1", "1:1"},
                                                         {"1000:1001", "1:1"}, {"4:3", "4:3"},
                                                         {"8:5", "16:10"},     {"9:16", "9:16"},
                                                         {"12:5", "2.39:1"},   {"7:3", "21:9"},
                                                         {"17:4", "17:4"},     {"nonsense", "nonsense"},
                                                         {"0:0", "0:0"},       {"", ""}};
    // The expected names are close matches by value: 427 / 240 = 1.779 and 71 / 40 = 1.775 both go
    // with 16:9 (1.778), and 12 / 5 = 2.4 goes with 2.39:1. 17 / 4 = 4.25 is near no common name
    // and comes back as it was. So do text that isn't a ratio, the empty string and 0:0, which has
    // no quotient.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DetailInfoBox::aspectRatioName(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST_F(ProjectsTest, MediaFactNamesTakeTheLanguagesColumnWidth) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created);
    // The stored language sets the names' column; a name longer than it widens
    // the column instead of being cut.
    const std::pair<const char*, int> cases[] = {{"fr", 100}, {"de", 80}, {"es", 80}, {"en", 60}, {"base", 60}};
    for (auto [raw, width] : cases) {
        // The language is written before the box is built, so each pass measures a new box that
        // has seen this setting from the start.
        AppSettings::appCustomLanguage().set(QString::fromLatin1(raw));
        DetailInfoBox box(p);
        // The width is that of the side pane, and the height comes from the size hint so that the
        // rows aren't squeezed.
        box.resize(260, box.sizeHint().height());
        box.show();
        QCoreApplication::processEvents();
        const auto names = box.findChildren<QLabel*>(QStringLiteral("infoName"));
        const auto values = box.findChildren<QLabel*>(QStringLiteral("infoValue"));
        ASSERT_EQ(names.size(), 5) << raw;
        ASSERT_EQ(values.size(), 5) << raw;
        // The widest name decides together with the language's number. With a number of 60 and a
        // widest name of 72, the values would have to begin at least 72 pixels right of the names.
        int widest = 0;
        for (QLabel* n : names)
            widest = std::max(widest, n->sizeHint().width());
        for (int i = 0; i < 5; ++i) {
            EXPECT_GE(names[i]->width(), names[i]->sizeHint().width())
                << raw << " clipped " << names[i]->text().toStdString();
            EXPECT_GE(values[i]->x() - names[i]->x(), std::max(width, widest)) << raw;
        }
        // Names differ in length, so equal positions in the first and last row show that the rows
        // share one column instead of each placing its value after its own name.
        EXPECT_EQ(values[0]->x(), values[4]->x()) << raw << ": the values line up";
    }
    AppSettings::appCustomLanguage().reset();
}

// Adds a cache folder to the project fixture. Its path goes into a setting that outlives the test,
// so the setting is cleared afterwards; otherwise a later test could look for frames in this
// folder.
class FrameResultTest : public ProjectsTest {
protected:
    // This override takes the place of the base class's SetUp, so it has to call it, and does so
    // before using the fixture's helpers.
    void SetUp() override {
        ProjectsTest::SetUp();
        cache_ = useCacheFolder();
    }
    void TearDown() override { AppSettings::cacheFolder().set(std::nullopt); }
    // Frames of a project go into a subfolder of this path that is named by the project's pid.
    QString cache_;
};

TEST_F(FrameResultTest, ShowsTheFrameOfTheProgressBesideItsConvertedTwin) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::running, [](VProject& v) {
        v.total_frames = 1500;
        v.real_frames = 1500;
        v.finish_frames = 42;
        v.ui_scale = 2;
    });
    // File names hold the frame number padded to four digits, so frame 42 is 0042.jpg, and the
    // converted twin has an underscore before the extension. The folder has to be made first,
    // since QImage::save doesn't create one.
    QDir().mkpath(cache_ + "/" + p.pid);
    QImage(64, 36, QImage::Format_RGB32).save(cache_ + "/" + p.pid + "/0042.jpg");
    QImage(128, 72, QImage::Format_RGB32).save(cache_ + "/" + p.pid + "/0042_.jpg");
    // Built after the files are written, as the captions give the pictures' pixel sizes: 64 x 36
    // for the source and twice that for the result, which matches the scale of 2.
    FrameResultView view(p);
    EXPECT_EQ(FrameResultView::convertedFrameURL(p)->toLocalFile(), cache_ + "/" + p.pid + "/0042_.jpg");
    EXPECT_EQ(view.countersText(), QStringLiteral("42/1500"));
    EXPECT_EQ(view.sourceCaption(), AppText::textSource() + " 64 x 36");
    EXPECT_EQ(view.resultCaption(), AppText::textResult() + " 128 x 72 @2X");
    EXPECT_FALSE(view.showsStartPrompt());

    // Each finished frame rebuilds the view; the previous frames go with it.
    const auto widgetsBefore = view.findChildren<QWidget*>().size();
    // The child count is taken before this loop and compared after it, so a rebuild that left its
    // old widgets alive would show up as growth. There are no files for frames 43 to 45, so the
    // counter must follow the record even without pictures.
    for (int frame : {43, 44, 45}) {
        // The transaction ends with each pass of the loop, so the view sees three separate writes
        // and not one combined change.
        WriteTransaction txn;
        VProject live = stored(p);
        live.finish_frames = frame;
        txn.update(live);
    }
    EXPECT_EQ(view.countersText(), QStringLiteral("45/1500"));
    EXPECT_EQ(view.findChildren<QWidget*>().size(), widgetsBefore);

    // The frame counts stay as they are; the state alone brings up the notice.
    setState(p, ProjectState::finish);
    EXPECT_TRUE(view.showsCleanedNotice());
}

// The wheel over either frame enlarges both alike, and the zoom outlives the
// next finished frame.
TEST_F(FrameResultTest, TheWheelZoomsBothFramesTogether) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::running, [](VProject& v) {
        v.total_frames = 1500;
        v.real_frames = 1500;
        v.finish_frames = 7;
    });
    QDir().mkpath(cache_ + "/" + p.pid);
    QImage pattern(160, 90, QImage::Format_RGB32);
    // Red runs from 0 to 255 across (x * 255 / 159) and green from 0 to 255 down (y * 255 / 89),
    // with a blue checker of 8-pixel squares on top. No part looks like the whole, so an enlarged
    // middle can't be mistaken for the unzoomed picture.
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, qRgb(x * 255 / 159, y * 255 / 89, (x / 8 + y / 8) % 2 ? 255 : 0));
    // The same file on both sides, so the zoomed pictures can be compared.
    ASSERT_TRUE(pattern.save(cache_ + "/" + p.pid + "/0007.jpg"));
    ASSERT_TRUE(QFile::copy(cache_ + "/" + p.pid + "/0007.jpg", cache_ + "/" + p.pid + "/0007_.jpg"));
    FrameResultView view(p);
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Searches anew on each call, because a rebuild may replace the labels and a pointer kept from
    // before would dangle. Index 0 is the source frame and index 1 the result.
    auto images = [&] { return view.findChildren<QLabel*>(QStringLiteral("frameImage")); };
    ASSERT_EQ(images().size(), 2);
    // The pictures may arrive after the window is shown. Both have to be there before the copies
    // are taken, or the later comparison would be with an empty image and prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !images()[0]->pixmap().isNull() && !images()[1]->pixmap().isNull(); }));
    const QImage sourceBefore = images()[0]->pixmap().toImage();
    const QImage resultBefore = images()[1]->pixmap().toImage();
    QLabel* source = images()[0];
    const QPoint at = source->rect().center();
    // Qt gives the angle in eighths of a degree, and a common mouse wheel sends 120 for one notch,
    // so 240 is two notches. Each multiplies the zoom by 1.25, which makes 1.5625.
    QWheelEvent wheel(at, source->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent returns after the event is handled, so the zoom can be read at once. The event
    // goes to the source label alone; the result frame must change through the zoom that both
    // share.
    QApplication::sendEvent(source, &wheel);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.25 * 1.25);
    // Each side now shows the middle of its frame, enlarged: more of a pixel, fewer pixels.
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const QImage before = i == 0 ? sourceBefore : resultBefore;
        const QImage after = images()[i]->pixmap().toImage();
        EXPECT_NE(after, before) << "zoomed with the wheel over the source frame";
        // The enlarged picture is cropped to its label and must not push it wider.
        EXPECT_LE(after.width(), images()[i]->width());
    }
    ProjectDBHelper::updateState(p, ProjectState::pause);  // a rebuild keeps the zoom
    EXPECT_DOUBLE_EQ(view.zoom(), 1.25 * 1.25);
}

TEST_F(FrameResultTest, ANewProjectShowsEmptyFramesAndThePrompt) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created,
                                  [](VProject& v) { v.ui_quality = ImageQuality::ultra; });
    FrameResultView view(p);
    // The URL is empty for a project without a finished frame, and the caption then falls back to
    // 0 x 0 instead of being left out.
    EXPECT_FALSE(FrameResultView::sourceFrameURL(p));  // frame 0 is never written
    EXPECT_EQ(view.sourceCaption(), AppText::textSource() + " 0 x 0");
    EXPECT_TRUE(view.showsStartPrompt());
}

// The selection holds the project as it was when it was chosen; the viewer
// opened later shows it as it is (here: finished since).
TEST_F(FrameResultTest, TheViewerShowsTheProjectAsItIsNotAsItWasSelected) {
    const VProject chosen = addProject(QStringLiteral("clip"), ProjectState::created);
    // The write leaves the local copy at created, so the view can't rely on the state it is handed
    // and has to look up the stored project.
    ProjectDBHelper::updateState(chosen, ProjectState::finish);
    FrameResultView view(chosen);
    EXPECT_TRUE(view.showsCleanedNotice());
    EXPECT_FALSE(view.showsStartPrompt());
}

TEST_F(FrameResultTest, ClosingTheWindowTurnsTheViewerOff) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created);
    // Declared before the window and so destroyed after it: the callback holds a reference to this
    // variable and must not outlive it.
    bool closed = false;
    // The view is created with new and not deleted in the test, so the window has to take
    // ownership of it.
    FrameResultWin win(new FrameResultView(p), [&] { closed = true; });
    EXPECT_EQ(win.size(), QSize(1200, 500));
    win.show();
    win.close();
    EXPECT_TRUE(closed);
}

// A press on the background, off every control, drags the window along with the pointer.
TEST_F(FrameResultTest, DraggingTheBackgroundMovesTheWindow) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created);
    // The callback is left empty here, so the close at the end also runs without anyone to notify.
    FrameResultWin win(new FrameResultView(p), {});
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    // The caption serves as background because it takes no clicks of its own. It is found by its
    // text, which is known in advance for a project without frames.
    QLabel* caption = nullptr;
    for (QLabel* label : win.findChildren<QLabel*>())
        if (label->text() == AppText::textSource() + " 0 x 0")
            caption = label;
    ASSERT_NE(caption, nullptr);
    const QPoint before = win.pos();
    const QPoint at = caption->rect().center();
    // The positions are relative to the caption. Moving 40 right and 25 down with the button held
    // must shift the window by the same amount.
    QTest::mousePress(caption, Qt::LeftButton, {}, at);
    QTest::mouseMove(caption, at + QPoint(40, 25));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, at + QPoint(40, 25));
    // The window system may apply a move with some delay, so the position is polled for up to five
    // seconds.
    EXPECT_TRUE(waitUntil([&] { return win.pos() == before + QPoint(40, 25); }, std::chrono::seconds(5)))
        << win.pos().x() << "," << win.pos().y();
    win.close();
}

}  // namespace
}  // namespace corvane::test
