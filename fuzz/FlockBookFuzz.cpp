// Reads untrusted bytes as flocks.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a book that reads keeps the reader's promises (a model reference, 1 to 8 rings of
// 1 to 200 birds, ranges in order within their bounds, bank and bob within theirs).
#include "RovanCore/Models/FlockBook.hpp"

#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"

#include <cmath>
#include <cstdlib>
#include <span>

using namespace rovancore;

namespace {

bool within(const FlockBook::Range& range, float low, float high) {
    return range.smallest >= low && range.smallest <= range.largest && range.largest <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const FlockBook book = FlockBook::read(std::span(data, size));
        for (const auto& [kind, flock] : book.flocks) {
            if (!MapProps::validRef(flock.model) || flock.rings.empty() || flock.rings.size() > 8)
                std::abort();
            for (const FlockBook::Ring& ring : flock.rings)
                if (ring.count < 1 || ring.count > 200 || !(ring.radius > 0 && ring.radius <= 10) ||
                    !(std::fabs(ring.period) >= 1 && std::fabs(ring.period) <= 3600) ||
                    !(std::fabs(ring.lift) <= 500))
                    std::abort();
            if (!within(flock.spread, 0, 10) || !within(flock.height, -500, 500) ||
                !within(flock.size, 0.05f, 20) || !(std::fabs(flock.bank) <= 2) ||
                !(std::fabs(flock.bob) <= 100))
                std::abort();
        }
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    return 0;
}
