#include "TesselKit/foundation/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

using namespace tessel;

// From a worker thread: the wait returns only after the work ran on the main
// thread, posted work runs there later in the order posted, and on the main
// thread itself the wait runs the work at once (no self-deadlock).
TEST(MainThread, HandOffsRunOnTheMainThread) {
    QThread* main = QCoreApplication::instance()->thread();
    bool ranAtOnce = false;
    runOnMainAndWait([&] { ranAtOnce = QThread::currentThread() == main; });
    EXPECT_TRUE(ranAtOnce);
    EXPECT_TRUE(isMainThread());

    std::atomic<bool> waitedOnMain{false};
    std::atomic<bool> workerDone{false};
    std::atomic<bool> workerOffMain{true};
    std::vector<int> order;
    std::thread worker([&] {
        workerOffMain = !isMainThread();
        postToMain([&] { order.push_back(1); });
        postToMain([&] { order.push_back(2); });
        bool onMain = false;
        runOnMainAndWait([&] { onMain = QThread::currentThread() == main; });
        waitedOnMain = onMain;  // read after the wait: set only if the wait waited
        workerDone = true;
    });
    ASSERT_TRUE(corvane::test::waitUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(workerOffMain);
    EXPECT_TRUE(waitedOnMain);
    ASSERT_TRUE(corvane::test::waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Work posted for an object from a worker runs on the object's thread while
// it lives, and is dropped when the object is destroyed before its turn.
TEST(MainThread, WorkPostedForAnObjectDiesWithIt) {
    QThread* main = QCoreApplication::instance()->thread();
    auto* alive = new QObject();
    auto* doomed = new QObject();
    std::atomic<int> ranForAlive{0}, ranForDoomed{0};
    std::atomic<bool> onMain{false};
    std::thread worker([&] {
        postTo(alive, [&] {
            onMain = QThread::currentThread() == main;
            ++ranForAlive;
        });
        postTo(doomed, [&] { ++ranForDoomed; });
    });
    worker.join();
    delete doomed;  // before the main thread reached the posted work
    ASSERT_TRUE(corvane::test::waitUntil([&] { return ranForAlive.load() == 1; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(ranForDoomed.load(), 0);
    delete alive;
}
