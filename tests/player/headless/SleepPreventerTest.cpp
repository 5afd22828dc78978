// Display-sleep inhibition through a fake org.freedesktop.ScreenSaver on the test's
// private session bus. The fake lives on its own thread and bus connection, so the
// player's blocking calls really travel through the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>

#include "../PlayerTestSupport.h"
#include "TesselKit/services/Defaults.h"
#include "player/MPlayerViewModel.h"
#include "player/SleepPreventer.h"
#include "FakeScreenSaver.h"

using namespace corvane;
using corvane::test::waitUntil;

namespace {

// Runs the fake on its own thread for as long as this object lives. Both the set-up and the
// teardown of the bus names happen on that thread.
class ScreenSaverService {
public:
    // Without its object the service is there but answers every call with an error.
    explicit ScreenSaverService(bool answering = true) {
        // The thread has to be running before the blocking call below, which waits for that
        // thread's event loop and would otherwise hang.
        thread_.start();
        fake_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &fake_,
            [this, answering] {
                // A named connection is separate from sessionBus(), which the test itself uses, so
                // a call from the player has to leave one connection and arrive on the other.
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-screensaver");
                // When answering is false the object is never registered, yet registered_ is still
                // true once the name is taken. As the call blocks, the result is ready when the
                // constructor returns.
                registered_ = bus.registerService("org.freedesktop.ScreenSaver") &&
                              (!answering || bus.registerObject("/org/freedesktop/ScreenSaver", &fake_,
                                                                QDBusConnection::ExportAllSlots));
            },
            Qt::BlockingQueuedConnection);
    }
    ~ScreenSaverService() {
        // The bus names go first, while the thread's event loop can still run this call. Only then
        // may the thread quit, and it must be waited for, since destroying a running QThread
        // aborts the program.
        QMetaObject::invokeMethod(
            &fake_,
            [] {
                QDBusConnection bus("fake-screensaver");
                bus.unregisterObject("/org/freedesktop/ScreenSaver");
                bus.unregisterService("org.freedesktop.ScreenSaver");
                QDBusConnection::disconnectFromBus("fake-screensaver");
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }
    FakeScreenSaver& fake() { return fake_; }
    size_t activeCount() {
        // The set changes on the fake's thread, so it is read under the same lock its slots take.
        std::lock_guard lock(fake_.mutex);
        return fake_.active.size();
    }

private:
    QThread thread_;
    FakeScreenSaver fake_;
    bool registered_ = false;
};

class SleepPreventerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sleep state is static and outlives a test, so it is reset before and after each one.
        // The suppression setting is removed too, or the alert test could stay silent for the
        // wrong reason.
        SleepPreventer::resetState();
        tessel::Defaults::shared().remove(MPreference::suppressCannotPreventDisplaySleep.rawValue);
    }
    void TearDown() override { SleepPreventer::resetState(); }

    std::unique_ptr<MPlayerViewModel> playingPlayer() {
        auto vm = std::make_unique<MPlayerViewModel>();
        // Ten seconds of video leave room for the checks before the clip ends, which would pause
        // the player and release the inhibition by itself.
        vm->player()->openFile(
            QUrl::fromLocalFile(test::mediaFile("clip-10s.mp4", {160, 120, "25", 10.0, true, "mp4"})));
        EXPECT_TRUE(waitUntil([&] { return vm->player()->mpv()->fileLoaded() && vm->player()->info().isPaused; }));
        vm->player()->togglePause();
        EXPECT_TRUE(waitUntil([&] { return !vm->player()->info().isPaused; }));
        return vm;
    }
    static void pause(PlayerCore* core) {
        core->togglePause();
        EXPECT_TRUE(waitUntil([&] { return core->info().isPaused; }));
    }

    test::PlayerEnvironment env{false};
};

TEST_F(SleepPreventerTest, TwoPlayingPlayersHoldOneInhibition) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus (dbus-run-session)";
    // Declared before the players, so it is destroyed after them and can still answer while they
    // shut down.
    ScreenSaverService service;
    ASSERT_TRUE(service.registered());

    auto a = playingPlayer();
    auto b = playingPlayer();
    ASSERT_NE(a->player(), b->player());
    EXPECT_TRUE(SleepPreventer::preventedSleep());
    // Two players are playing, but the second adds no cookie because the inhibition is shared.
    EXPECT_EQ(service.activeCount(), 1u);
    EXPECT_EQ(service.fake().lastReason, SleepPreventer::reasonText());

    pause(a->player());
    // The other player is still playing, so the inhibition has to stay; only pausing the last one
    // releases it.
    EXPECT_EQ(service.activeCount(), 1u);
    pause(b->player());
    EXPECT_EQ(service.activeCount(), 0u);
    EXPECT_FALSE(SleepPreventer::preventedSleep());
    // The empty set shows that the right cookie was given back; equal counts show that no call was
    // made without its partner.
    EXPECT_EQ(service.fake().inhibits, service.fake().uninhibits);

    // Playing again and then stopping (a window closing) releases it too.
    a->player()->togglePause();
    ASSERT_TRUE(waitUntil([&] { return service.activeCount() == 1; }));
    a->player()->stop();
    EXPECT_TRUE(waitUntil([&] { return service.activeCount() == 0 && a->player()->info().isIdle; }));
    b->player()->stop();
    EXPECT_TRUE(waitUntil([&] { return b->player()->info().isIdle; }));
}

TEST_F(SleepPreventerTest, MissingServiceIsLoggedOnceNeverAlertedAndRetried) {
    SleepPreventer::preventDisplaySleep();
    // The second attempt fails like the first but must not log again, which the line count below
    // checks.
    SleepPreventer::preventDisplaySleep();
    EXPECT_FALSE(SleepPreventer::preventedSleep());
    // The alert would be queued: the loop's pending events have run after this.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(env.alertCount("sleep"), 0);
    int lines = 0;
    for (const QString& line : env.console)
        lines += line.startsWith("Cannot prevent display sleep") ? 1 : 0;
    EXPECT_EQ(lines, 1);

    // Once a service answers, the next check takes the inhibition.
    ScreenSaverService service;
    ASSERT_TRUE(service.registered());
    SleepPreventer::preventDisplaySleep();
    EXPECT_TRUE(SleepPreventer::preventedSleep());
    SleepPreventer::allowDisplaySleep();
    EXPECT_EQ(service.activeCount(), 0u);
    EXPECT_EQ(env.alertCount("sleep"), 0);
}

TEST_F(SleepPreventerTest, AServiceThatFailsAlertsOnceUnlessSuppressed) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus (dbus-run-session)";
    // The name is taken but no object stands behind it, so calls get an error reply. This is the
    // case that raises an alert, while an absent service is only logged.
    ScreenSaverService failing(false);
    ASSERT_TRUE(failing.registered());
    SleepPreventer::preventDisplaySleep();
    SleepPreventer::preventDisplaySleep();
    EXPECT_FALSE(SleepPreventer::preventedSleep());
    // Two failed attempts, one alert. It is queued, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return env.alertCount("sleep") == 1; }));
    EXPECT_TRUE(env.alerts.last().showsSuppression);

    // Forgets that an alert was already shown. Without this the silence below would prove only the
    // once-only rule, not the suppression setting.
    SleepPreventer::resetState();
    tessel::Defaults::shared().setValue(MPreference::suppressCannotPreventDisplaySleep.rawValue, true);
    SleepPreventer::preventDisplaySleep();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The count covers the whole test, so it stays at the 1 from the first half.
    EXPECT_EQ(env.alertCount("sleep"), 1);
    // TearDown() doesn't clear this key, and it would silence the alert in other tests that share
    // the settings.
    tessel::Defaults::shared().remove(MPreference::suppressCannotPreventDisplaySleep.rawValue);
}

}  // namespace
