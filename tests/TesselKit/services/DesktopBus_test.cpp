// Notifications and display-sleep inhibition against fake desktop services on
// the private session bus that ctest runs the tests in.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "TesselKit/services/MacOSKit.h"
#include "support/TestSupport.h"

using tessel::MacOSKit;

namespace {

struct Notice {
    QString summary;
    QString body;
    QVariantMap hints;
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<Notice> notices() const {
        // Notify runs on the fakes' thread while tests read from the main one, so both lock, and
        // the reader gets a copy of the list.
        QMutexLocker l(&mutex);
        return notices_;
    }
public slots:
    // The parameter types form the D-Bus signature, so the unused ones have to stay for a caller's
    // message to match this slot.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap& hints, int) {
        QMutexLocker l(&mutex);
        notices_ << Notice{summary, body, hints};
        // The id is the list size after appending, so the first notice gets 1 and no notice gets
        // 0.
        return static_cast<uint>(notices_.size());
    }

private:
    mutable QMutex mutex;
    QList<Notice> notices_;
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Atomic because the slots run on the fakes' thread and the tests read from the main one.
    std::atomic<int> inhibits{0};
    std::atomic<uint> released{0};
public slots:
    // Cookies start at 41 and differ per call, so a test can tell which one is handed back. The
    // first call raises the count to 1 and returns 40 + 1.
    uint Inhibit(const QString&, const QString&) { return 40 + ++inhibits; }
    void UnInhibit(uint cookie) { released = cookie; }
};

// The fakes answer from their own thread, so blocking calls from the main thread work.
class DesktopBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves the thread pointer null, which SetUp reads as the sign to skip each test.
        if (!QDBusConnection::sessionBus().isConnected())
            return;
        thread = new QThread();
        thread->start();
        notifications = new FakeNotifications();
        screenSaver = new FakeScreenSaver();
        // An object can only be pushed away by the thread it lives in, so the move is made here,
        // and before registration, so that no call arrives while the object still belongs to the
        // main thread.
        notifications->moveToThread(thread);
        screenSaver->moveToThread(thread);
        // A named connection separate from sessionBus(), so the fakes have a bus identity of their
        // own. Qt keeps it open under that name after this local handle goes away.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-desktop"));
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), notifications,
                           QDBusConnection::ExportAllSlots);
        bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), screenSaver,
                           QDBusConnection::ExportAllSlots);
        // Other test programs on the same bus may hold the names: queue for them.
        for (const QString& name :
             {QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("org.freedesktop.ScreenSaver")}) {
            // Queueing may return before the name is ours, and DontAllowReplacement keeps another
            // program from taking it over during the tests.
            bus.interface()->registerService(name, QDBusConnectionInterface::QueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
            corvane::test::waitUntil([&] { return bus.interface()->serviceOwner(name).value() == bus.baseService(); });
        }
    }
    // Runs before each test; skipping here keeps test bodies from using the null fakes.
    void SetUp() override {
        if (!thread)
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    }
    static inline QThread* thread = nullptr;
    static inline FakeNotifications* notifications = nullptr;
    static inline FakeScreenSaver* screenSaver = nullptr;
};

}  // namespace

TEST_F(DesktopBus, NotificationFromAWorkerReachesTheService) {
    QTemporaryDir dir;
    const QString image = dir.path() + QStringLiteral("/cover.jpg");
    // Left empty: the file only has to exist for its path to be sent along.
    QFile(image).open(QIODevice::WriteOnly);
    // The fake lives for the whole suite, so only notices past this count belong to this test.
    const int before = notifications->notices().size();
    QThread* worker = QThread::create([&] {
        MacOSKit::sendNotification(QStringLiteral("Project"), QStringLiteral("clip.mp4 converted"), {}, false, image);
        MacOSKit::sendNotification(QStringLiteral("Model downloaded!"), QString(), {}, false,
                                   dir.path() + QStringLiteral("/missing.png"));
    });
    worker->start();
    worker->wait();
    delete worker;
    // The worker ending doesn't mean that the service has handled the messages, so wait for both
    // to be recorded.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return notifications->notices().size() == before + 2; }));
    const QList<Notice> got = notifications->notices().mid(before);
    EXPECT_EQ(got[0].summary, QStringLiteral("Project"));
    EXPECT_EQ(got[0].body, QStringLiteral("clip.mp4 converted"));
    // The hint carries a file URL rather than a plain path.
    EXPECT_EQ(got[0].hints.value(QStringLiteral("image-path")).toString(), QUrl::fromLocalFile(image).toString());
    EXPECT_EQ(got[1].body, QString());
    EXPECT_FALSE(got[1].hints.contains(QStringLiteral("image-path")));  // sent without the missing image
}

TEST_F(DesktopBus, DisplaySleepIsInhibitedOnceAndReleased) {
    // Nothing is held yet, so there is nothing to release and the call reports false.
    EXPECT_FALSE(MacOSKit::allowDisplaySleep());
    EXPECT_EQ(MacOSKit::preventDisplaySleep(QStringLiteral("Playing")), std::optional<bool>(true));
    // An empty result means that an inhibition is already held; the count below confirms that no
    // second request went out.
    EXPECT_EQ(MacOSKit::preventDisplaySleep(QStringLiteral("Playing")), std::nullopt);
    EXPECT_EQ(screenSaver->inhibits.load(), 1);
    EXPECT_TRUE(MacOSKit::allowDisplaySleep());
    // 41 is the cookie of the suite's first Inhibit call, so an earlier test that inhibits would
    // change this number. The check doesn't wait, so the release must have reached the fake by the
    // time allowDisplaySleep returns.
    EXPECT_EQ(screenSaver->released.load(), 41u);
    // The cookie was given up by the first release, so a second one has nothing to do.
    EXPECT_FALSE(MacOSKit::allowDisplaySleep());
}

#include "DesktopBus_test.moc"
