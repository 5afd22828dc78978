// Corvane's own player window on the X display, in both themes: the video
// shows, the area beside the picture takes the theme's side of the middle grey
// and changes with the setting while the window stays open. The window holds
// the video view alone; its palette keeps text readable for what Qt draws in it.
// Shots in <build>/screenshots/app/.
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/ui/KitTheme.h"
#include "app/PlayerWin.h"
#include "player/MPlayerView.h"
#include "player/PlayerTestSupport.h"
#include "player/VideoView.h"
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
            picture = QRect(shot.width() / 2 - 100, shot.height() / 2 - 80, 200, 160);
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
