/*
 * Drives the waveform widgets through their public calls: give them a path or samples, show them,
 * and look at the image or a grab of the widget. WaveformView draws a file in the background and
 * reports through signals, so its tests wait with waitUntil() before they look at the result.
 * WaveformViewPreview also turns a failed drawing into a log entry. WaveformLiveCanvas paints its
 * samples whenever it is rendered, so a grab after a setter already shows the change.
 */
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "WaveFixtures.h"
#include "store/LogMan.h"
#include "support/TestSupport.h"
#include "waveform/LinearWaveformRenderer.h"
#include "waveform/WaveformLiveCanvas.h"
#include "waveform/WaveformView.h"
#include "waveform/WaveformViewPreview.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// The size stays at zero because the view brings its own: images come out as wide as the widget.
Waveform::Configuration filled() {
    return Waveform::Configuration({0, 0}, QColor(Qt::transparent), Waveform::StyleKind::Filled{QColor(Qt::black)},
                                   std::nullopt, 1.0, 0.95, false);
}

QString loudWav() {
    // Written once, on first use, and then shared by the tests that ask for it.
    static const QString path = [] {
        const QString p = fixtureDir() + "/view.wav";
        writeWav(p, squareTone(32000, 30000));
        return p;
    }();
    return path;
}

QString videoWithoutAudio() {
    static const QString path = [] {
        const QString p = fixtureDir() + "/view-video.mp4";
        makeVideo(p, {.width = 64, .height = 48, .seconds = 0.4, .audio = false});
        return p;
    }();
    return path;
}

}  // namespace

TEST(WaveformView, DrawsOnFirstShowAndOnRedrawButNotOnResize) {
    WaveformView view(loudWav(), filled());
    view.resize(200, 60);
    QSignalSpy started(&view, &WaveformView::drawingStarted);
    QSignalSpy done(&view, &WaveformView::drawingDone);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(view.waveformImage().width(), 200);

    view.resize(400, 60);
    view.hide();
    view.show();
    // Gives a drawing started by the resize or the second show() the chance to report itself
    // before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1) << "a resize or a second showing only stretches the image";
    EXPECT_EQ(view.grab().toImage().width(), 400);

    view.redraw();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(view.waveformImage().width(), 400);
}

TEST(WaveformView, OnlyTheNewestDrawingIsKept) {
    WaveformView view(loudWav(), filled());
    view.resize(100, 40);
    QSignalSpy done(&view, &WaveformView::drawingDone);
    view.show();
    // The drawing started by show() is for 100 columns. No event loop runs before redraw() asks
    // for 300, so the older result is not yet delivered and has to be dropped.
    view.resize(300, 40);
    view.redraw();
    ASSERT_TRUE(waitUntil([&] { return !view.isDrawing(); }));
    // A late signal from the dropped drawing would arrive here and make the count 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(view.waveformImage().width(), 300);
}

TEST(WaveformView, FailuresKeepTheImageAndAreReported) {
    // Inside a window, so that its size is what the test sets (a window's own
    // size is the window system's to confirm, and it may refuse a width of 0).
    QWidget window;
    window.resize(200, 60);
    WaveformView view(loudWav(), filled(), nullptr, &window);
    view.resize(120, 40);
    QSignalSpy done(&view, &WaveformView::drawingDone);
    QSignalSpy failed(&view, &WaveformView::drawingFailed);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    const QImage before = view.waveformImage();

    // Setting a path starts a drawing by itself, without redraw().
    view.setAudioPath(videoWithoutAudio());
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(view.waveformImage(), before);

    view.setAudioPath(loudWav());
    view.resize(0, 40);
    // Replaces the drawing that setAudioPath() has just started, which is why `done` stays at 1
    // below.
    view.redraw();
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 2; })) << "a width of 0 asks for no samples";
    EXPECT_EQ(done.count(), 1);
}

TEST(WaveformViewPreview, LogsAFailedDrawingAsAWarning) {
    WaveformViewPreview preview(videoWithoutAudio(), filled());
    preview.resize(100, 30);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return !preview.isDrawing(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview.waveformImage().isNull());
    // The entry has to reach the file before the test reads it.
    LogMan::shared().flush();
    QFile log(LogMan::shared().logFileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" [Warn] ")) && text.contains(videoWithoutAudio())) << text.toStdString();

    preview.setAudioPath(loudWav());
    ASSERT_TRUE(waitUntil([&] { return !preview.waveformImage().isNull(); }));
}

TEST(WaveformLiveCanvas, DrawsTheNewestSamplesAndPadsOnRequest) {
    WaveformLiveCanvas canvas(std::vector<float>(100, 0.0f), filled().with(QSizeF(), {}, {}, {}, 1.0),
                              std::make_shared<LinearWaveformRenderer>(), false);
    canvas.resize(300, 100);
    canvas.show();
    // The waveform is black over the window's light background.
    auto inkAt = [&](int x, int y) { return qGray(canvas.grab().toImage().pixel(x, y)) < 100; };
    // 100 samples on 300 columns sit at the right edge, in columns 200 to 299; once padding is on
    // they start at the left.
    EXPECT_TRUE(inkAt(250, 20));
    EXPECT_FALSE(inkAt(50, 20));

    // inkAt() grabs the canvas anew each time, so no event loop has to run between a setter and
    // its check.
    canvas.setShouldDrawSilencePadding(true);
    EXPECT_TRUE(canvas.drawer().shouldDrawSilencePadding);
    EXPECT_TRUE(inkAt(50, 20));
    EXPECT_FALSE(inkAt(250, 20));

    canvas.setSamples({});
    EXPECT_TRUE(inkAt(150, 50)) << "the silence line across the whole width";
}
