// The main queue on Qt's event loop: work from other threads runs on the GUI thread in order, sync
// waits for it, timers tick there, and stop ends the loop (also when called before it runs).
#include "Monitor/UI/QtMainQueue.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using monitor::QtMainQueue;

TEST(QtMainQueue, PostedWorkAndSyncRunOnTheGuiThreadInOrder) {
    QtMainQueue queue;
    EXPECT_TRUE(queue.isCurrent());
    std::vector<int> order;
    std::atomic<bool> onGui = true;
    bool ranAtOnce = false;
    queue.sync([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "sync on the GUI thread runs at once";

    std::thread other([&] {
        EXPECT_FALSE(queue.isCurrent());
        for (int i = 0; i < 3; ++i)
            queue.post([&, i] {
                onGui = onGui && queue.isCurrent();
                order.push_back(i);
            });
        queue.sync([&] {
            onGui = onGui && queue.isCurrent();
            order.push_back(3);
        });
        // sync returned, so everything before it has run.
        queue.post([&] { order.push_back(4); });
        queue.stop();
    });
    queue.run();
    other.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onGui);
}

TEST(QtMainQueue, TimersTickOnTheLoopUntilCancelledAndStopBeforeRunReturns) {
    QtMainQueue queue;
    int ticks = 0;
    std::unique_ptr<voveravu::WorkQueue::Timer> timer;
    timer = queue.every(std::chrono::milliseconds(1), [&] {
        EXPECT_TRUE(queue.isCurrent());
        if (++ticks == 3) {
            timer->cancel();
            queue.stop();
        }
    });
    queue.run();
    EXPECT_EQ(ticks, 3);

    QtMainQueue stopped;
    stopped.stop();
    stopped.run();                     // returns at once
    QCoreApplication::processEvents(); // the posted exit finds no loop running
    SUCCEED();
}
