#include "VoverAvu/Support/MainQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using voveravu::HeadlessMainQueue;
using namespace std::chrono_literals;

TEST(MainQueue, DrainRunsWorkInOrderOnTheCallingThread) {
    HeadlessMainQueue queue;
    std::vector<int> seen;
    EXPECT_FALSE(queue.isCurrent());
    queue.post([&] {
        EXPECT_TRUE(queue.isCurrent());
        seen.push_back(1);
        queue.post([&] { seen.push_back(3); }); // posted meanwhile: runs in the same drain
        queue.sync([&] { seen.push_back(2); }); // on the queue itself: at once
    });
    EXPECT_TRUE(seen.empty()); // nothing runs until the owner drains
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainQueue, RunServesOtherThreadsUntilStopped) {
    HeadlessMainQueue queue;
    std::thread other([&] {
        int value = 0;
        queue.sync([&] { value = 7; }); // waits for the loop below
        EXPECT_EQ(value, 7);
        EXPECT_THROW(queue.sync([] { throw std::runtime_error("from the main queue"); }), std::runtime_error);
        queue.stop();
    });
    queue.run();
    other.join();
    // Drained by hand after a run, and a stop asked before a run ends that run at once.
    bool ran = false;
    queue.post([&] { ran = true; });
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_TRUE(ran);
    queue.stop();
    queue.run();
}

TEST(MainQueue, TimersTickUnderTheLoopAndNeverAfterCancel) {
    HeadlessMainQueue queue;
    int ticks = 0;
    int control = 0;
    std::atomic<bool> cancelled{false};
    bool tickedAfterCancel = false;
    std::unique_ptr<voveravu::WorkQueue::Timer> first;
    first = queue.every(1ms, [&] {
        if (cancelled) tickedAfterCancel = true;
        if (++ticks == 3) {
            first->cancel(); // from inside its own tick
            cancelled = true;
        }
    });
    // A second timer keeps the loop going long after the first would have ticked again.
    auto second = queue.every(1ms, [&] {
        if (++control == 20) queue.stop();
    });
    queue.run();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(tickedAfterCancel);

    // Cancelled from another thread while the loop runs: no tick once cancel returned, though the
    // loop goes on for a good while.
    int late = 0;
    std::atomic<bool> done{false};
    auto third = queue.every(1ms, [&] {
        if (done) ++late;
    });
    std::thread canceller;
    int afterDone = 0;
    control = 0;
    second = queue.every(1ms, [&] {
        if (++control == 5)
            canceller = std::thread([&] {
                third->cancel();
                done = true;
            });
        if (done && ++afterDone == 20) queue.stop();
    });
    queue.run();
    canceller.join();
    EXPECT_EQ(late, 0);
}
