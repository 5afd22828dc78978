// libmpv without video or audio output: options, opening, seeking, errors, the pool.
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "../PlayerTestSupport.h"
#include "TesselKit/services/Defaults.h"
#include "player/MPlayerViewModel.h"
#include "player/MPreference.h"

using namespace corvane;
using corvane::test::propertyText;
using corvane::test::timePos;
using corvane::test::waitUntil;

namespace {

class PlayerEngineTest : public ::testing::Test {
protected:
    // The settings store is shared by the whole process, so a value left behind here would change
    // the options of cores made in later tests. A test that sets another key has to add it to this
    // list or remove it itself.
    void TearDown() override {
        for (const char* key : {"playlistAutoPlayNext", "keepOpenOnFileEnd", "maxVolume", "spdifAC3", "spdifDTSHD",
                                "audioThreads", "pauseWhenOpen", "useExactSeek"})
            tessel::Defaults::shared().remove(key);
    }
    static QString video() { return test::mediaFile("clip-2s.mp4", {320, 240, "25", 2.0, true, "mp4"}); }

    // A view model whose core has loaded `path`.
    std::unique_ptr<MPlayerViewModel> openedPlayer(const QString& path) {
        auto vm = std::make_unique<MPlayerViewModel>();
        vm->player()->openFile(QUrl::fromLocalFile(path));
        // Waits for the load and the pause together, so a caller's first togglePause() starts
        // playback. It is EXPECT and not ASSERT because gtest's fatal checks can't be used in a
        // function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return vm->player()->mpv()->fileLoaded() && vm->player()->info().isPaused; }));
        return vm;
    }
    static void stopAndWait(PlayerCore* core) {
        core->stop();
        // A core counts as finished here only when it is idle and its file is unloaded. The pool
        // test depends on this before it expects the core to be reused.
        EXPECT_TRUE(waitUntil([&] { return core->info().isIdle && !core->mpv()->fileLoaded(); }));
    }

    test::PlayerEnvironment env{false};
};

TEST_F(PlayerEngineTest, OptionsReadBackAndFollowTheSettings) {
    // Set before the core is made, so these two show that start-up options are read from the
    // settings; the changes further down show that a running core follows them too.
    tessel::Defaults::shared().setValue("spdifAC3", true);
    tessel::Defaults::shared().setValue("spdifDTSHD", true);
    PlayerCore* core = PlayerCore::newPlayerCore();
    EXPECT_EQ(propertyText(core, "keep-open"), "always");  // playlistAutoPlayNext is off
    EXPECT_EQ(propertyText(core, "sub-codepage"), "auto");
    // Both switches are on, so their codec names are joined with a comma.
    EXPECT_EQ(propertyText(core, "audio-spdif"), "ac3,dts-hd");
    EXPECT_EQ(propertyText(core, "volume-max").toDouble(), 100.0);
    EXPECT_EQ(propertyText(core, "input-media-keys"), "no");
    EXPECT_EQ(propertyText(core, "ytdl"), "no");
    EXPECT_EQ(propertyText(core, "load-scripts"), "no");
    EXPECT_EQ(propertyText(core, "reset-on-next-file"), "ab-loop-a,ab-loop-b");
    EXPECT_EQ(core->info().subEncoding.value_or("none"), "auto");

    // Two settings decide keep-open. With playlistAutoPlayNext off it is "always", whatever
    // keepOpenOnFileEnd says; with it on, keepOpenOnFileEnd picks "no" for false and "yes" for
    // true. The next lines walk through these cases on one core.
    tessel::Defaults::shared().setValue("keepOpenOnFileEnd", false);
    EXPECT_EQ(propertyText(core, "keep-open"), "always");  // still decided by playlistAutoPlayNext
    tessel::Defaults::shared().setValue("playlistAutoPlayNext", true);
    EXPECT_EQ(propertyText(core, "keep-open"), "no");
    tessel::Defaults::shared().setValue("keepOpenOnFileEnd", true);
    EXPECT_EQ(propertyText(core, "keep-open"), "yes");
    tessel::Defaults::shared().setValue("maxVolume", 150);
    EXPECT_EQ(propertyText(core, "volume-max").toDouble(), 150.0);
    EXPECT_FALSE(MPreference::boolValue(MPreference::useExactSeek));
}

TEST_F(PlayerEngineTest, RejectedOptionIsReportedAndSetUpGoesOn) {
    // A negative thread count is refused by libmpv, which makes this one set-up step fail while
    // the others are valid.
    tessel::Defaults::shared().setValue("audioThreads", -5);
    PlayerCore* core = PlayerCore::newPlayerCore();
    ASSERT_TRUE(waitUntil([&] { return env.alertCount("mpv_error") == 1; }));
    EXPECT_TRUE(env.console.contains("mpv_error"));
    EXPECT_TRUE(env.alerts.last().text.contains("ad-lavc-threads"));
    EXPECT_EQ(propertyText(core, "sub-auto"), "no");  // later steps still ran
    EXPECT_EQ(propertyText(core, "idle-active"), "yes");
}

TEST_F(PlayerEngineTest, OpeningGivesDurationTracksAndStaysPaused) {
    auto vm = openedPlayer(video());
    const PlaybackInfo& info = vm->player()->info();
    ASSERT_TRUE(info.videoDuration);
    EXPECT_NEAR(info.videoDuration->second, 2.0, 0.1);
    EXPECT_EQ(info.videoTracks.size(), 1);
    EXPECT_EQ(info.audioTracks.size(), 1);
    EXPECT_EQ(info.audioTracks[0].demuxW, 0);  // numbers libmpv lacks read as 0, not absent
    EXPECT_FALSE(info.audioTracks[0].title.has_value());
    EXPECT_EQ(info.vid, 1);
    EXPECT_TRUE(info.isPaused);
    EXPECT_FALSE(info.fileLoading);
    EXPECT_EQ(vm->cover(), CoverType::movie);
    ASSERT_TRUE(waitUntil([&] { return vm->initState() == MPlayerInitState::inited; }));
    // The height follows the clip's 320x240 shape: a width of 500 gives 500 * 240 / 320 = 375, and
    // the width of 800 set next gives 600.
    EXPECT_DOUBLE_EQ(vm->viewHeight(), 500.0 * 240 / 320);
    vm->setViewWidth(800);
    EXPECT_DOUBLE_EQ(vm->viewHeight(), 600.0);
    stopAndWait(vm->player());
}

TEST_F(PlayerEngineTest, AudioOnlyFileGetsTheAudioCover) {
    auto vm = openedPlayer(test::audioOnlyFile("tone.m4a", 1.0));
    EXPECT_EQ(vm->cover(), CoverType::audio);
    // With no video track selected, vid reads 0; the clip with a picture above reads 1.
    EXPECT_EQ(vm->player()->info().vid, 0);
    EXPECT_EQ(vm->initState(), MPlayerInitState::inited);  // its size came with the load
    EXPECT_DOUBLE_EQ(vm->viewHeight(), 200.0);
    stopAndWait(vm->player());
}

TEST_F(PlayerEngineTest, SeeksLandWhereAskedAndAreClamped) {
    auto vm = openedPlayer(video());
    PlayerCore* core = vm->player();
    // The percent checks below use the duration the core reports, as the encoded clip may differ
    // slightly from the 2.0 seconds asked for.
    const double duration = core->info().videoDuration->second;
    test::SeekWatch seeks(core);

    core->seekAbsolute(1.0);
    // Each seek has to land before the position is read, or timePos() could still give the place
    // before it.
    ASSERT_TRUE(seeks.landed());
    EXPECT_NEAR(timePos(core), 1.0, 0.05);
    EXPECT_TRUE(waitUntil([&] { return vm->currentTextSrt().startsWith("00:00:01."); }))
        << vm->currentTextSrt().toStdString();
    EXPECT_EQ(vm->currentText(), "00:01");
    // One second into a clip of about two is 50 percent. The tolerance is 3 percentage points,
    // about 0.06 seconds.
    EXPECT_NEAR(vm->percentage(), 100.0 / duration, 3.0);

    // Nothing written: a plain percent seek goes to the key frame before the
    // target, here the clip's only one at 0.
    core->seekPercent(75);
    ASSERT_TRUE(seeks.landed());
    EXPECT_LT(timePos(core), 0.05);

    // Moves away from 0 first. The seek before this one ended there, so without this step the
    // clamped seek would pass even if it did nothing.
    core->seekAbsolute(1.0);
    ASSERT_TRUE(seeks.landed());
    core->seekAbsolute(-0.5);  // libmpv alone would count this from the end
    ASSERT_TRUE(seeks.landed());
    EXPECT_GE(timePos(core), 0);
    EXPECT_LT(timePos(core), 0.05);

    // The second argument asks for an exact seek, so 50 percent lands near 1.0 second and not on
    // the key frame at 0.
    core->seekPercent(50, true);
    ASSERT_TRUE(seeks.landed());
    EXPECT_NEAR(timePos(core), duration / 2, 0.1);
    core->seekPercent(-5, true);
    ASSERT_TRUE(seeks.landed());
    EXPECT_LT(timePos(core), 0.05);
    // Values outside 0 to 100 are clamped: -5 went to the start, and 150 goes to the end. The
    // position stays a little short of the duration because the last frame starts before it, 0.04
    // seconds at 25 frames a second.
    core->seekPercent(150, true);
    ASSERT_TRUE(seeks.landed());
    EXPECT_GT(timePos(core), duration - 0.15);

    // The setting makes every percent seek exact.
    tessel::Defaults::shared().setValue(MPreference::useExactSeek.rawValue, true);
    // The same call without the exact flag as the 75 percent seek above, which fell back to 0. Now
    // 25 percent must land near 0.5 seconds, and the 0.1 tolerance rules out the key frame.
    core->seekPercent(25);
    ASSERT_TRUE(seeks.landed());
    EXPECT_NEAR(timePos(core), duration / 4, 0.1);
    stopAndWait(core);
}

TEST_F(PlayerEngineTest, ResumingAtTheEndStartsOver) {
    auto vm = openedPlayer(video());
    PlayerCore* core = vm->player();
    core->seekPercent(90);
    core->togglePause();
    // Checked without waiting: the play state changes within the togglePause() call.
    EXPECT_EQ(vm->playState(), MPlayState::playing);
    // With playlistAutoPlayNext off, keep-open is "always", so libmpv pauses on the last frame and
    // keeps the file loaded. That is why there is still something to resume.
    ASSERT_TRUE(waitUntil([&] { return propertyText(core, "eof-reached") == "yes" && core->info().isPaused; }));
    EXPECT_FALSE(core->syncUITimerActive());
    // At the end the shown position is set to the full duration, not to the time of the last
    // frame.
    EXPECT_DOUBLE_EQ(core->info().videoPosition->second, core->info().videoDuration->second);
    core->togglePause();
    // A position under 1.0 while playing shows that playback went back to the start; resuming in
    // place would stay near 2.0.
    EXPECT_TRUE(waitUntil([&] { return !core->info().isPaused && timePos(core) < 1.0; })) << timePos(core);
    EXPECT_TRUE(core->syncUITimerActive());
    stopAndWait(core);
}

TEST_F(PlayerEngineTest, FileThatIsNotMediaRaisesOneError) {
    const QString bogus = QDir(test::testHome()).filePath("notes.mp4");
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();

    auto vm = std::make_unique<MPlayerViewModel>();
    PlayerCore* core = vm->player();
    core->openFile(QUrl::fromLocalFile(bogus));
    ASSERT_TRUE(waitUntil([&] { return env.alertCount("error_open") == 1; }));
    // After the failure the core must hold no trace of the file: not loading, no current URL, and
    // marked as stopped.
    EXPECT_FALSE(core->info().fileLoading);
    EXPECT_FALSE(core->info().currentURL.has_value());
    EXPECT_TRUE(core->isStopped);

    // The core still plays a good file afterwards, and the error stays single.
    core->openFile(QUrl::fromLocalFile(video()));
    ASSERT_TRUE(waitUntil([&] { return core->mpv()->fileLoaded(); }));
    EXPECT_EQ(env.alertCount("error_open"), 1);
    stopAndWait(core);
}

TEST_F(PlayerEngineTest, PoolHandsOutOnlyFreeCores) {
    auto first = openedPlayer(video());
    PlayerCore* busy = first->player();
    auto second = std::make_unique<MPlayerViewModel>();
    EXPECT_NE(second->player(), busy);  // held by a live view model
    PlayerCore* spare = second->player();
    // This core never opened a file, so letting go of its view model is enough to make it free
    // again.
    second.reset();

    first.reset();  // released, but its file is still open
    auto third = std::make_unique<MPlayerViewModel>();
    EXPECT_NE(third->player(), busy);
    EXPECT_EQ(third->player(), spare);
    third.reset();

    // Now nothing holds the busy core and its file is closed, so both conditions for reuse are met
    // and the pool has at least two free cores.
    stopAndWait(busy);
    // Each round stops its core before the view model goes, so the next round finds a free one. If
    // the pool missed that, the count would grow by up to three.
    const qsizetype cores = PlayerCore::playerCores().size();
    for (int i = 0; i < 3; ++i) {
        auto vm = openedPlayer(video());
        stopAndWait(vm->player());
    }
    EXPECT_EQ(PlayerCore::playerCores().size(), cores);
}

TEST_F(PlayerEngineTest, EngineQuittingByItselfLeavesTheApplicationRunning) {
    bool quitting = false;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] { quitting = true; });
    auto vm = std::make_unique<MPlayerViewModel>();
    PlayerCore* core = vm->player();
    // Makes libmpv shut itself down, without the application having asked its core to close.
    core->mpv()->command("quit", {}, true);
    ASSERT_TRUE(waitUntil([&] { return core->isShutdown; }));
    EXPECT_EQ(core->mpv()->mpv(), nullptr);
    core->openFile(QUrl::fromLocalFile(video()));  // a dead core ignores requests
    vm.reset();
    auto next = std::make_unique<MPlayerViewModel>();
    // The dead core has no view model and no file, yet it must not be handed out again.
    EXPECT_NE(next->player(), core);
    // A pass takes the full 300 ms, since waitUntil() ends early only if the application starts to
    // quit.
    EXPECT_FALSE(waitUntil([&] { return quitting; }, std::chrono::milliseconds(300)));
}

}  // namespace
