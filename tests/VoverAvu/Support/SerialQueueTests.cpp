/*
 * Exercises a queue that runs posted work one item at a time, along with its timers and the helper
 * that runs work elsewhere. Work reports back through locals captured by reference, so a test has
 * to wait for it before reading them or leaving their scope. An empty sync serves as a barrier
 * behind everything posted earlier, and the timer and background tests wait on a condition
 * variable with a time limit, so that a missing tick fails instead of hanging.
 */
#include "VoverAvu/Support/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using voveravu::SerialQueue;
using namespace std::chrono_literals;

namespace {

// Waits (bounded) until `done` holds; gives whether it did.
template <typename Pred> bool waitFor(std::mutex& m, std::condition_variable& cv, Pred done) {
    // The predicate is evaluated with m held, so it may read state that the callbacks change under
    // the same mutex.
    std::unique_lock lock(m);
    return cv.wait_for(lock, 10s, done);
}

} // namespace

TEST(SerialQueue, RunsWorkOneAtATimeInPostingOrder) {
    SerialQueue queue("test.order");
    std::vector<int> seen;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> posters;
    // Four threads post concurrently; each thread's own items must keep their order.
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // The value carries its poster in the thousands: item 37 of thread 2 is 2037,
                // which the check below splits again with / and %.
                queue.post([&, value = t * 1000 + i] {
                    if (running.fetch_add(1) != 0) overlapped = true;
                    EXPECT_TRUE(queue.isCurrent());
                    // No lock guards this vector; it relies on the queue never running two items
                    // at once.
                    seen.push_back(value);
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (auto& p : posters)
        p.join();
    // All posters are joined, so their items stand ahead of this one, and seen is complete once it
    // returns.
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(seen.size(), 2000u);
    // Starting at -1 lets item 0 pass the strict comparison, which also catches an item that ran
    // twice.
    std::vector<int> last(4, -1);
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[static_cast<std::size_t>(v / 1000)]);
        last[static_cast<std::size_t>(v / 1000)] = v % 1000;
    }
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, SyncWaitsReturnsErrorsAndRunsInlineOnItsOwnQueue) {
    SerialQueue queue("test.sync");
    int value = 0;
    queue.sync([&] { value = 1; });
    EXPECT_EQ(value, 1);
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // From inside the queue, sync must not wait for itself.
    queue.sync([&] { queue.sync([&] { value = 2; }); });
    EXPECT_EQ(value, 2);
    // Two queues are distinct strands.
    SerialQueue other("test.other");
    queue.sync([&] { EXPECT_FALSE(other.isCurrent()); });
}

TEST(SerialQueue, DroppingTheQueueWaitsForPostedWork) {
    std::atomic<int> done{0};
    {
        SerialQueue queue("test.drop");
        for (int i = 0; i < 100; ++i)
            queue.post([&] { done.fetch_add(1); });
    }
    EXPECT_EQ(done.load(), 100);
}

TEST(SerialQueue, RepeatingTimerTicksOnTheQueueUntilCancelled) {
    SerialQueue queue("test.timer");
    std::mutex m;
    std::condition_variable cv;
    int ticks = 0;
    bool offQueue = false;
    auto timer = queue.every(1ms, [&] {
        std::lock_guard lock(m);
        if (!queue.isCurrent()) offQueue = true;
        ++ticks;
        cv.notify_all();
    });
    ASSERT_TRUE(waitFor(m, cv, [&] { return ticks >= 5; }));
    timer->cancel();
    int atCancel;
    {
        // Read after cancel has returned, so ticks that came between the wait and the cancel
        // belong to the baseline.
        std::lock_guard lock(m);
        atCancel = ticks;
    }
    // Anything still queued has run once sync returns; no tick may follow the cancel.
    queue.sync([] {});
    queue.sync([] {});
    std::lock_guard lock(m);
    EXPECT_EQ(ticks, atCancel);
    EXPECT_FALSE(offQueue);
}

TEST(SerialQueue, TimerCancelledFromItsOwnTick) {
    SerialQueue queue("test.timer.self");
    std::mutex m;
    std::condition_variable cv;
    int ticks = 0;
    std::unique_ptr<SerialQueue::Timer> timer;
    // Creating the timer inside sync keeps the queue busy until the pointer is assigned; otherwise
    // an early tick could run while timer is still null.
    queue.sync([&] {
        timer = queue.every(1ms, [&] {
            std::lock_guard lock(m);
            // The cancel comes from within the tick it stops, so it must return without waiting
            // for that tick to end.
            if (++ticks == 3) timer->cancel();
            cv.notify_all();
        });
    });
    ASSERT_TRUE(waitFor(m, cv, [&] { return ticks >= 3; }));
    queue.sync([] {});
    std::lock_guard lock(m);
    EXPECT_EQ(ticks, 3);
}

TEST(SerialQueue, BackgroundWorkRunsOffTheQueue) {
    SerialQueue queue("test.background");
    std::mutex m;
    std::condition_variable cv;
    bool ran = false;
    // Starts as true so that only the background work itself can make the final check pass.
    bool onQueue = true;
    queue.sync([&] {
        voveravu::runInBackground([&] {
            std::lock_guard lock(m);
            onQueue = queue.isCurrent();
            ran = true;
            cv.notify_all();
        });
    });
    ASSERT_TRUE(waitFor(m, cv, [&] { return ran; }));
    EXPECT_FALSE(onQueue);
}
