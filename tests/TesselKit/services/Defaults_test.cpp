/*
 * Checks typed settings keys on top of the shared Defaults store: fallback values, enum storage,
 * optional keys and change observers. Keys hold only a name and a default, while the values live
 * in the shared store, so each test uses its own key names to stay independent of the others.
 */
#include "TesselKit/services/Defaults.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using tessel::DefaultsKey;
using tessel::OptionalDefaultsKey;

namespace {
// Light is 7 rather than 1, so storing an enumerator's position instead of its value would be
// caught.
enum class Shade : int { Dark = 0, Light = 7 };
}

TEST(Defaults, ReadsDefaultUntilWrittenAndStoresEnumsAsRawValues) {
    const DefaultsKey<qint64> count(QStringLiteral("test_count"), 2);
    const DefaultsKey<Shade> shade(QStringLiteral("test_shade"), Shade::Dark);
    EXPECT_EQ(count.get(), 2);
    count.set(5);
    EXPECT_EQ(count.get(), 5);
    shade.set(Shade::Light);
    EXPECT_EQ(tessel::Defaults::shared().value(QStringLiteral("test_shade")).toLongLong(), 7);
    EXPECT_EQ(shade.get(), Shade::Light);
    count.reset();
    EXPECT_EQ(count.get(), 2);
}

TEST(Defaults, OptionalKeyIsAbsentUntilSet) {
    const OptionalDefaultsKey<QUrl> dir(QStringLiteral("test_dir"));
    EXPECT_FALSE(dir.get().has_value());
    dir.set(QUrl::fromLocalFile(QStringLiteral("/tmp/a b")));
    ASSERT_TRUE(dir.get().has_value());
    EXPECT_EQ(dir.get()->toLocalFile(), QStringLiteral("/tmp/a b"));
    // Setting nullopt takes the value away again, so the key reads as never set.
    dir.set(std::nullopt);
    EXPECT_FALSE(dir.get().has_value());
}

TEST(Defaults, ChangeFromWorkerThreadReachesObserverOnMainThread) {
    const DefaultsKey<bool> flag(QStringLiteral("test_flag"), false);
    QObject ctx;
    bool seen = false;
    QThread* seenOn = nullptr;
    flag.observe(&ctx, [&](bool v) {
        seen = v;
        seenOn = QThread::currentThread();
    });
    QThread* worker = QThread::create([&] { flag.set(true); });
    worker->start();
    // The thread must have ended before it is deleted, as destroying a running QThread aborts the
    // program.
    worker->wait();
    delete worker;
    // The worker has finished, but the observer is due on this thread, so the change may still be
    // waiting for delivery.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return seen; }));
    EXPECT_EQ(seenOn, QThread::currentThread());
}
