// Runs one pure piece of work over the indexes 0 ..< count on a few threads, in batches handed out
// in order, and returns when all are done. The caller's thread works too. `work(begin, end)` must
// touch only what belongs to its own indexes; nothing is shared between batches. Used for checks
// that cost far more than their bookkeeping (signatures of stored records at start-up).
#pragma once

#include <cstddef>
#include <functional>

namespace voveravu {

// `workers` 0 means one per core; 1 runs everything on the calling thread. Threads that cannot be
// started are done without: the ones that could (and the caller) finish the list.
void parallelFor(std::size_t count, unsigned workers, std::size_t batch,
                 const std::function<void(std::size_t begin, std::size_t end)>& work);

// The same work, with `take(begin, end)` run on the calling thread for each batch in order, as soon
// as that batch's work is done, while the workers go on with later batches: the in-order part
// overlaps the parallel one. `take` may read what `work` wrote for its own batch. The caller also
// works a batch whenever the next one to take is not done yet.
void parallelForInOrder(std::size_t count, unsigned workers, std::size_t batch,
                        const std::function<void(std::size_t begin, std::size_t end)>& work,
                        const std::function<void(std::size_t begin, std::size_t end)>& take);

} // namespace voveravu
