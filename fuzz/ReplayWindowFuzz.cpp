// Feeds the replay window a stream of counters taken from the input and checks every answer against
// a plain model: the set of accepted counters and the highest of them.
#include "VoverAvu/Crypto/LinkSecret.hpp"

#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    voveravu::ReplayWindow window;
    std::set<std::uint32_t> accepted;
    std::uint32_t base = 0;
    for (std::size_t i = 0; i + 2 <= size; i += 2) {
        // The first byte picks a move: mostly small steps around the current counters, now and then
        // a jump anywhere, so both the window's edge and far counters are reached.
        std::uint32_t counter;
        if (data[i] == 0xFF && i + 6 <= size) {
            counter = voveravu::readBE<std::uint32_t>(voveravu::ByteView(data + i + 2, 4), 0);
            base = counter;
            i += 4;
        } else {
            counter =
                base + static_cast<std::uint32_t>(static_cast<std::int8_t>(data[i + 1])) * (data[i] % 3 + 1);
        }
        const bool isNew = !accepted.count(counter);
        const bool inReach =
            accepted.empty() || counter > *accepted.rbegin() || *accepted.rbegin() - counter < 64;
        const bool expected = isNew && inReach;
        const voveravu::ReplayWindow before = window;
        if (window.accept(counter) != expected) std::abort();
        if (expected) {
            accepted.insert(counter);
            if (window.highest != *accepted.rbegin()) std::abort();
        } else if (!(window == before)) {
            std::abort();
        }
    }
    return 0;
}
