// Corvane's own player window on the X display, in both themes: the video
// shows, the area beside the picture takes the theme's side of the middle grey
// and changes with the setting while the window stays open; its palette keeps
// text readable for what Qt draws in it. It plays, pauses, seeks and closes
// from the keyboard and the mouse, told by the frame numbers it shows.
// Shots in <build>/screenshots/app/.
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QLabel>
#include <QToolButton>
#include <QTest>
#include <mpv/client.h>
#include <gtest/gtest.h>
#include <cmath>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/ui/KitTheme.h"
#include "app/MIcons.h"
#include "app/PlayerWin.h"
#include "player/MPlayerView.h"
#include "player/PlayerTestSupport.h"
#include "player/VideoView.h"
#include "support/NumberedFrames.h"
#include "support/ScreenChecks.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// WCAG's relative luminance, 0 (black) to 1 (white).
double luminance(const QColor& c) {
    auto lin = [](double s) { return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// What the screen shows of the window (the OpenGL view included), saved for review.
QImage onScreen(QWidget* win, const QString& name) {
    QApplication::processEvents();
    const QImage shot = win->screen()->grabWindow(win->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR "/screenshots/app");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name));
    return shot;
}

int distinctColours(const QImage& img, const QRect& area) {
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

}  // namespace

TEST(PlayerWindow, PictureAndItsSurroundFollowTheTheme) {
    PlayerEnvironment env{true};
    tessel::KitTheme::followSetting();
    // 4:3 in the window's 8:5: bars left and right of the picture.
    const QString video = mediaFile(QStringLiteral("player-win.mp4"), {320, 240, "25", 2.0, false, "mp4"});
    tessel::KitKeys::colorSchemeLight().set(true);
    QPointer<PlayerWin> win = PlayerWin::play(QUrl::fromLocalFile(video));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    auto* view = win->findChild<MPlayerView*>();
    ASSERT_NE(view, nullptr);
    PlayerCore* core = view->videoView()->player;
    ASSERT_TRUE(waitUntil([&] { return core->mpv()->fileLoaded(); }));

    for (bool light : {true, false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        tessel::KitKeys::colorSchemeLight().set(light);
        EXPECT_TRUE(paletteContrastHolds(win));
        const QString name = light ? QStringLiteral("player-light.png") : QStringLiteral("player-dark.png");
        QImage shot;
        QRect bar, picture;
        // Wait for the frame drawn after the switch: the bar on the theme's side.
        const bool drawn = waitUntil([&] {
            shot = onScreen(win, name);
            const int barWidth = (shot.width() - shot.height() * 4 / 3) / 2;
            bar = QRect(4, shot.height() / 4, std::max(1, barWidth - 12), shot.height() / 2);
            // The picture plays on: all of it, whatever frame it shows.
            picture = QRect(view->mapTo(win, QPoint(0, 0)), view->size()).adjusted(4, 4, -4, -4);
            const double l = luminance(dominantColor(shot, bar));
            return barWidth > 20 && (light ? l > 0.5 : l < 0.5);
        });
        EXPECT_TRUE(drawn) << "bar " << qPrintable(dominantColor(shot, bar).name());
        EXPECT_EQ(dominantColor(shot, bar), win->palette().color(QPalette::Window));
        // The picture is the test pattern, not the surround.
        EXPECT_GT(distinctColours(shot, picture), 100);
        EXPECT_GT(pixelsUnlike(shot, picture, dominantColor(shot, bar)), picture.width() * picture.height() / 2);
    }
    win->close();
    EXPECT_TRUE(waitUntil([&] { return win.isNull(); }));
}

namespace {

constexpr int numberedRate = 30;

// The number of the frame the window shows now.
int shownFrame(PlayerWin* win) {
    QApplication::processEvents();
    auto* view = win->findChild<MPlayerView*>();
    const QImage shot = win->screen()->grabWindow(win->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return numberedFrameAt(shot, QRect(view->mapTo(win, QPoint(0, 0)), view->size()));
}

double timePosition(PlayerCore* core) {
    double t = -1;
    mpv_get_property(core->mpv()->mpv(), "time-pos", MPV_FORMAT_DOUBLE, &t);
    return t;
}

bool paused(PlayerCore* core) {
    int on = 0;
    mpv_get_property(core->mpv()->mpv(), "pause", MPV_FORMAT_FLAG, &on);
    return on != 0;
}

// With a sound device (the null one of the tests) and with none that opens.
class PlayerWindowDrive : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(PlayerWindowDrive, PlaysPausesSeeksAndClosesFromKeysAndClicks) {
    PlayerEnvironment env{true};
    MIcons::setupThemes();
    const QString video = QDir(testHome()).filePath(QStringLiteral("numbered-player.mp4"));
    if (!QFile::exists(video)) {
        ASSERT_TRUE(writeFromLavfi(
            video, numberedFramesGraph(320, 240, numberedRate, 12),
            QStringLiteral("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=12 -c:v libx264 -preset veryfast "
                           "-g 120 -bf 2 -pix_fmt yuv420p -c:a aac -ac 2 -shortest")
                .split(' ')));
    }
    QPointer<PlayerWin> win = PlayerWin::play(QUrl::fromLocalFile(video));
    auto* view = win->findChild<MPlayerView*>();
    PlayerCore* core = view->videoView()->player;
    // Set before the file opens, which happens once the window shows.
    const QByteArray ao = GetParam() ? "null" : "alsa";
    mpv_set_property_string(core->mpv()->mpv(), "ao", ao.constData());
    mpv_set_property_string(core->mpv()->mpv(), "audio-device", GetParam() ? "auto" : "alsa/corvane-no-such-device");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    QWindow* handle = win->windowHandle();

    // It plays as it opens: the frames shown move on, and so does the position.
    int first = -1;
    ASSERT_TRUE(waitUntil([&] { return core->mpv()->fileLoaded() && (first = shownFrame(win)) > 0; }));
    ASSERT_TRUE(waitUntil([&] { return shownFrame(win) > first + 10; })) << first;
    const QString playing = win->positionLabel()->text();
    EXPECT_TRUE(waitUntil([&] {
        const QString now = win->positionLabel()->text();
        return now != playing && now.contains(QStringLiteral(" / ")) && !now.startsWith(QStringLiteral(" /"));
    })) << win->positionLabel()->text().toStdString();

    // The bar's play button shows its symbol, clearly.
    QToolButton* button = win->playButton();
    const QImage bar = onScreen(win, QStringLiteral("player-bar.png"));
    const QRect buttonArea(button->mapTo(win, QPoint(0, 0)), button->size());
    EXPECT_GT(pixelsUnlike(bar, buttonArea, dominantColor(bar, buttonArea), 120), 20);

    // Space pauses: the picture stays on the frame of the position.
    QTest::keyClick(handle, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return paused(core); }));
    double at = 0;
    ASSERT_TRUE(waitUntil([&] {
        at = timePosition(core);
        return std::abs(shownFrame(win) - at * numberedRate) <= 1;
    })) << at;
    ASSERT_LT(at, 6);
    const QString pausedText = win->positionLabel()->text();

    // The arrows seek five seconds on and back; the picture lands on the frame.
    QTest::keyClick(handle, Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return std::abs(shownFrame(win) - (at + 5) * numberedRate) <= 1; })) << at;
    EXPECT_TRUE(waitUntil([&] { return win->positionLabel()->text() != pausedText; }));
    EXPECT_TRUE(paused(core));
    QTest::keyClick(handle, Qt::Key_Left);
    EXPECT_TRUE(waitUntil([&] { return std::abs(shownFrame(win) - at * numberedRate) <= 1; })) << at;

    // A click on the picture plays again, and a second one pauses.
    const QPoint middle = view->mapTo(win, view->rect().center());
    const int before = shownFrame(win);
    QTest::mouseClick(handle, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(waitUntil([&] { return !paused(core); }));
    EXPECT_TRUE(waitUntil([&] { return shownFrame(win) > before + 10; })) << before;
    QTest::mouseClick(handle, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(waitUntil([&] { return paused(core); }));

    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return win.isNull(); }));
    // The pooled core serves the next window with the tests' silent output.
    mpv_set_property_string(core->mpv()->mpv(), "ao", "null");
    mpv_set_property_string(core->mpv()->mpv(), "audio-device", "auto");
}

INSTANTIATE_TEST_SUITE_P(SoundDevice, PlayerWindowDrive, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "withSound" : "withoutSound"; });
