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

// The first batch is taken while a worker is still inside a later one. Nothing here depends on
// how fast any thread runs: the first batch's work, and any later batch the caller works, wait
// until a worker has entered a later batch; that worker then stays inside its batch until the first
// take. Were the takes to wait for all the work, that worker would never leave and the bounded wait
// below would report it rather than hang; no correct run comes near that bound.
TEST(ParallelForInOrder, TakesOverlapTheWorkStillUnderWay) {
    constexpr auto hangGuard = std::chrono::minutes(5);
    std::mutex lock;
    std::condition_variable changed;
    bool workerInLater = false, firstTaken = false;
    int sawTheTake = 0, gaveUp = 0;
    std::vector<std::size_t> takes;
    const auto caller = std::this_thread::get_id();
    const auto await = [&](std::unique_lock<std::mutex>& guard, const bool& flag) {
        if (!changed.wait_for(guard, hangGuard, [&] { return flag; })) gaveUp += 1;
    };
    parallelForInOrder(
        40, 3, 10,
        [&](std::size_t begin, std::size_t) {
            std::unique_lock guard(lock);
            if (begin == 0 || std::this_thread::get_id() == caller) {
                await(guard, workerInLater);
                return;
            }
            workerInLater = true;
            changed.notify_all();
            const bool takenAlready = firstTaken;
            await(guard, firstTaken);
            // Entered before the first take and let go by it: the take overlapped this work.
            if (!takenAlready && firstTaken) sawTheTake += 1;
        },
        [&](std::size_t begin, std::size_t) {
            std::lock_guard guard(lock);
            takes.push_back(begin);
            if (begin != 0) return;
            firstTaken = true;
            changed.notify_all();
        });
    EXPECT_EQ(gaveUp, 0);
    EXPECT_GE(sawTheTake, 1);
    EXPECT_EQ(takes, (std::vector<std::size_t>{0, 10, 20, 30}));
}
