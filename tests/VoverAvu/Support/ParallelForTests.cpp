#include "VoverAvu/Support/ParallelFor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using voveravu::parallelForInOrder;

// Each index is worked once, and the batches are taken on the caller's thread, in order, each only
// after its own work.
TEST(ParallelForInOrder, TakesEveryBatchInOrderAfterItsWork) {
    for (unsigned workers : {1u, 3u, 8u}) {
        for (std::size_t count : {0u, 1u, 7u, 64u, 1000u}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " items");
            std::vector<std::atomic<int>> worked(count);
            std::vector<std::pair<std::size_t, std::size_t>> taken;
            bool allWorkedWhenTaken = true;
            const auto caller = std::this_thread::get_id();
            bool takenOnCaller = true;
            parallelForInOrder(
                count, workers, 7,
                [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i)
                        worked[i] += 1;
                },
                [&](std::size_t begin, std::size_t end) {
                    takenOnCaller = takenOnCaller && std::this_thread::get_id() == caller;
                    for (std::size_t i = begin; i < end; ++i)
                        allWorkedWhenTaken = allWorkedWhenTaken && worked[i].load() == 1;
                    taken.emplace_back(begin, end);
                });
            EXPECT_TRUE(allWorkedWhenTaken);
            EXPECT_TRUE(takenOnCaller);
            std::size_t next = 0;
            for (const auto& [begin, end] : taken) {
                EXPECT_EQ(begin, next);
                EXPECT_LE(end - begin, 7u);
                next = end;
            }
            EXPECT_EQ(next, count);
            for (const auto& w : worked)
                EXPECT_EQ(w.load(), 1);
        }
    }
}

// The first batch is taken while a worker is still on a later one: the work of the first batch
// waits until a worker is in a later batch, and that worker waits for the first take, which could
// not come if the takes waited for all the work.
TEST(ParallelForInOrder, TakesOverlapTheWorkStillUnderWay) {
    std::mutex lock;
    std::condition_variable changed;
    bool firstTaken = false, laterStarted = false;
    int sawTheTake = 0, gaveUp = 0;
    const auto caller = std::this_thread::get_id();
    parallelForInOrder(
        40, 3, 10,
        [&](std::size_t begin, std::size_t) {
            std::unique_lock guard(lock);
            if (begin == 0) {
                changed.wait_for(guard, std::chrono::seconds(20), [&] { return laterStarted; });
                return;
            }
            if (std::this_thread::get_id() == caller) return;
            laterStarted = true;
            changed.notify_all();
            if (changed.wait_for(guard, std::chrono::seconds(20), [&] { return firstTaken; }))
                sawTheTake += 1;
            else
                gaveUp += 1;
        },
        [&](std::size_t begin, std::size_t) {
            if (begin != 0) return;
            std::lock_guard guard(lock);
            firstTaken = true;
            changed.notify_all();
        });
    EXPECT_GE(sawTheTake, 1);
    EXPECT_EQ(gaveUp, 0);
}
