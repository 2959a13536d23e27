/*
 * Splits the indexes into batches that the caller and its helper threads claim from one atomic
 * counter, so a thread that finishes early simply claims more. The in-order form adds a done flag
 * for each batch: the caller walks the flags from the first, working other batches while the next
 * one to take is unfinished. Both forms join their threads before returning, since those use the
 * call's local variables.
 */
#include "VoverAvu/Support/ParallelFor.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace voveravu {

void parallelFor(std::size_t count, unsigned workers, std::size_t batch,
                 const std::function<void(std::size_t begin, std::size_t end)>& work) {
    if (count == 0) return;
    batch = std::max<std::size_t>(batch, 1);
    // Rounds up so that a short last batch counts: 10 indexes in batches of 4 give 3 batches, 0 to
    // 4, 4 to 8 and 8 to 10, ends excluded.
    const std::size_t batches = (count + batch - 1) / batch;
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, batches));
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (;;) {
            // Relaxed order is enough: the increment alone gives each batch to one thread, and the
            // joins make the results visible to the caller.
            const std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
            if (b >= batches) return;
            work(b * batch, std::min(count, (b + 1) * batch));
        }
    };
    if (workers <= 1) {
        run();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    try {
        for (unsigned i = 1; i < workers; ++i)
            pool.emplace_back(run);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones we have finish the list.
    }
    run();
    for (auto& t : pool)
        t.join();
}

void parallelForInOrder(std::size_t count, unsigned workers, std::size_t batch,
                        const std::function<void(std::size_t begin, std::size_t end)>& work,
                        const std::function<void(std::size_t begin, std::size_t end)>& take) {
    if (count == 0) return;
    batch = std::max<std::size_t>(batch, 1);
    const std::size_t batches = (count + batch - 1) / batch;
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, batches));
    const auto range = [&](std::size_t b) { return std::pair{b * batch, std::min(count, (b + 1) * batch)}; };
    if (workers <= 1) {
        for (std::size_t b = 0; b < batches; ++b) {
            const auto [begin, end] = range(b);
            work(begin, end);
            take(begin, end);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto done = std::make_unique<std::atomic<bool>[]>(batches);
    std::mutex lock;
    std::condition_variable finished;
    // Works the next batch not yet handed out; false when none is left.
    const auto workOne = [&] {
        const std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
        if (b >= batches) return false;
        const auto [begin, end] = range(b);
        work(begin, end);
        {
            // Set under the lock so that the caller cannot miss the notification between testing
            // the flag and going to sleep.
            std::lock_guard guard(lock);
            done[b].store(true, std::memory_order_release);
        }
        finished.notify_all();
        return true;
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    try {
        for (unsigned i = 1; i < workers; ++i)
            pool.emplace_back([&] {
                while (workOne()) {
                }
            });
    } catch (const std::system_error&) {
        // Fewer threads than asked: the caller works whatever they leave.
    }
    for (std::size_t b = 0; b < batches; ++b) {
        while (!done[b].load(std::memory_order_acquire)) {
            // With batch 0 still running elsewhere and batch 1 handed out, the caller works batch
            // 2 and then tests flag 0 again; the takes still go 0, 1, 2.
            if (workOne()) continue;
            // Every batch is handed out: batch b is being worked elsewhere.
            std::unique_lock guard(lock);
            finished.wait(guard, [&] { return done[b].load(std::memory_order_acquire); });
        }
        const auto [begin, end] = range(b);
        // The acquire load that saw the flag pairs with the release store in workOne, so take sees
        // what work wrote on another thread.
        take(begin, end);
    }
    // Every batch is done by now, but a helper may still be notifying or asking for another one.
    for (auto& t : pool)
        t.join();
}

} // namespace voveravu
