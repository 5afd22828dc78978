// The video view on the X display: a frame of the test video reaches the screen,
// and player windows open and close again and again on one pooled core.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "../PlayerTestSupport.h"
#include "player/DisplayProfile.h"
#include "player/MPlayerView.h"
#include "player/MPreference.h"
#include "TesselKit/services/Defaults.h"
#include "player/MPlayerViewModel.h"
#include "player/VideoView.h"

using namespace corvane;
using corvane::test::waitUntil;

namespace {

struct PlayerWindow {
    QPointer<QWidget> window;
    MPlayerViewModel* viewModel = nullptr;
    MPlayerView* view = nullptr;
    PlayerCore* core() const { return viewModel->player(); }
};

// A window like the editor's: it owns its view model and shows one player view.
PlayerWindow openPlayerWindow(const QString& path) {
    PlayerWindow w;
    w.window = new QWidget;
    w.window->setAttribute(Qt::WA_DeleteOnClose);
    w.window->resize(400, 300);
    w.viewModel = new MPlayerViewModel(std::nullopt, w.window);
    w.view = new MPlayerView(QUrl::fromLocalFile(path), w.viewModel, w.window);
    (new QVBoxLayout(w.window))->addWidget(w.view);
    w.window->show();
    return w;
}

// Share of pixels that are not near black, and the number of distinct colours.
std::pair<double, int> picture(const QImage& image) {
    QSet<QRgb> colours;
    qint64 lit = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            colours.insert(p);
            lit += (qRed(p) + qGreen(p) + qBlue(p)) > 60;
        }
    const double samples = double((image.height() + 1) / 2) * ((image.width() + 1) / 2);
    return {lit / samples, int(colours.size())};
}

bool showsVideo(VideoView* view) {
    const auto [lit, colours] = picture(view->grabFramebuffer());
    return lit > 0.5 && colours > 50;
}

class VideoViewTest : public ::testing::Test {
protected:
    static QString video() { return test::mediaFile("view-clip.mp4", {320, 240, "25", 4.0, true, "mp4"}); }
    test::PlayerEnvironment env{true};
};

TEST_F(VideoViewTest, ShowsAFrameOfTheVideo) {
    PlayerWindow w = openPlayerWindow(video());
    ASSERT_TRUE(waitUntil([&] { return w.core()->mpv()->fileLoaded() && w.core()->info().isPaused; }));
    ASSERT_TRUE(waitUntil([&] { return w.viewModel->initState() == MPlayerInitState::inited; }));
    VideoView* view = w.view->videoView();
    ASSERT_NE(view->renderContext(), nullptr);
    EXPECT_NEAR(test::propertyText(w.core(), "override-display-fps").toDouble(),
                w.window->windowHandle()->screen()->refreshRate(), 0.01);
    ASSERT_TRUE(waitUntil([&] { return showsVideo(view); })) << "the player view stayed blank";
    const QString shot = QDir(CORVANE_BUILD_DIR).filePath("player-frame.png");
    EXPECT_TRUE(w.window->grab().save(shot));
    std::printf("screenshot: %s\n", qPrintable(shot));

    // Playing reports buffer swaps; pausing stops the display link 3 s later.
    w.core()->togglePause();
    EXPECT_TRUE(waitUntil([&] { return view->swapReports() > 10; })) << view->swapReports();
    EXPECT_TRUE(view->isDisplayLinkRunning());
    w.core()->togglePause();
    ASSERT_TRUE(waitUntil([&] { return w.core()->info().isPaused; }));
    EXPECT_TRUE(view->idleTimerActive());
    EXPECT_TRUE(waitUntil([&] { return !view->isDisplayLinkRunning(); }));

    PlayerCore* core = w.core();  // the view model goes with its window
    w.window->close();
    EXPECT_TRUE(waitUntil([&] { return w.window.isNull() && core->isFree(); }));
}

namespace {
// Publishes (or withdraws, for empty bytes) a display profile the way colour
// managers do: the "_ICC_PROFILE" property of the X root window.
void publishProfile(const QByteArray& bytes) {
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    ASSERT_NE(c, nullptr);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_ICC_PROFILE"), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (bytes.isEmpty())
        xcb_delete_property(c, root, atom->atom);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8, uint32_t(bytes.size()),
                            bytes.constData());
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // round trip: the server has it
}
}  // namespace

// The display's published profile reaches libmpv while "loadIccProfile" is on, and nothing does when it is off.
TEST_F(VideoViewTest, TheDisplaysIccProfileGoesToThePlayer) {
    QFile icc(QStringLiteral(CORVANE_BUILD_DIR "/resources/sRGB_v4_ICC_preference.icc"));
    ASSERT_TRUE(icc.open(QIODevice::ReadOnly));
    const QByteArray profile = icc.readAll();
    publishProfile(profile);
    const auto path = DisplayProfile::profilePath(QGuiApplication::primaryScreen());
    ASSERT_TRUE(path);
    QFile written(*path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), profile);

    for (bool on : {true, false}) {
        tessel::Defaults::shared().setValue(MPreference::loadIccProfile.rawValue, on);
        PlayerWindow w = openPlayerWindow(video());
        ASSERT_TRUE(waitUntil([&] { return w.core()->mpv()->fileLoaded() && w.core()->info().isPaused; }));
        const QString expected = on ? *path : QString();
        EXPECT_TRUE(waitUntil([&] { return test::propertyText(w.core(), "icc-profile") == expected; }))
            << on << ": " << test::propertyText(w.core(), "icc-profile").toStdString();
        PlayerCore* core = w.core();
        w.window->close();
        ASSERT_TRUE(waitUntil([&] { return w.window.isNull() && core->isFree(); }));
    }
    tessel::Defaults::shared().remove(MPreference::loadIccProfile.rawValue);
    publishProfile({});
    EXPECT_FALSE(DisplayProfile::x11Profile(0));
}

TEST_F(VideoViewTest, WindowsOpenAndCloseOnOnePooledCore) {
    QSet<PlayerCore*> used;
    qsizetype coresAfterFirst = 0;
    for (int i = 0; i < 20; ++i) {
        PlayerWindow w = openPlayerWindow(video());
        PlayerCore* core = w.core();
        used.insert(core);
        ASSERT_TRUE(waitUntil([&] { return core->mpv()->fileLoaded() && core->info().isPaused; })) << "cycle " << i;
        core->togglePause();
        ASSERT_TRUE(waitUntil([&] { return !core->info().isPaused && core->info().videoPosition->second > 0.1; }))
            << "cycle " << i;
        if (i == 19) {  // the view, moved through 20 windows, still draws
            EXPECT_TRUE(waitUntil([&] { return showsVideo(w.view->videoView()); }));
        }
        w.window->close();
        // Closing stops playback and hands the core back.
        ASSERT_TRUE(waitUntil([&] { return w.window.isNull() && core->isFree(); })) << "cycle " << i;
        EXPECT_TRUE(core->isStopped);
        EXPECT_EQ(core->mpv()->mpvRenderContext(), nullptr);  // freed with its window's GL context
        if (i == 0)
            coresAfterFirst = PlayerCore::playerCores().size();
    }
    EXPECT_EQ(used.size(), 1);
    EXPECT_EQ(PlayerCore::playerCores().size(), coresAfterFirst);
}

TEST_F(VideoViewTest, HostingOpensItsMediaOnceAndHandsTheViewOn) {
    PlayerWindow w = openPlayerWindow(video());
    PlayerCore* core = w.core();
    ASSERT_TRUE(waitUntil([&] { return core->mpv()->fileLoaded() && core->info().isPaused; }));
    const auto opened = [&] { return env.console.filter("update playerCore").size(); };
    w.window->hide();
    w.window->show();
    // The update comes with the show event; what it would post is delivered here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened(), 1);  // later updates open nothing

    // A new hosting view on the same model gets the same video view and opens again.
    VideoView* first = w.view->videoView();
    auto* again = new MPlayerView(QUrl::fromLocalFile(video()), w.viewModel, w.window);
    w.window->layout()->addWidget(again);
    delete w.view;  // the old one no longer hosts the view: playback is left alone
    EXPECT_EQ(again->videoView(), first);
    EXPECT_EQ(core->mPlayerViewModel, w.viewModel);
    EXPECT_TRUE(waitUntil([&] { return opened() == 2 && core->mpv()->fileLoaded(); }));
    w.window->close();
    EXPECT_TRUE(waitUntil([&] { return w.window.isNull() && core->isFree(); }));
}

}  // namespace
