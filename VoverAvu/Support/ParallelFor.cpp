#include "VoverAvu/Support/ParallelFor.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace voveravu {

void parallelFor(std::size_t count, unsigned workers, std::size_t batch,
                 const std::function<void(std::size_t begin, std::size_t end)>& work) {
    if (count == 0) return;
    batch = std::max<std::size_t>(batch, 1);
    const std::size_t batches = (count + batch - 1) / batch;
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, batches));
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (;;) {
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

} // namespace voveravu
