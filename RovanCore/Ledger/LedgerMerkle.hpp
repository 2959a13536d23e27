// The digest root over a list of byte strings that a day tally publishes for its records and its
// tallies: SHA-256 leaves (0x00 prefix) and nodes (0x01 prefix), built level by level from the
// left, an odd last node carried up unchanged. The order of the items is the caller's and changes
// the root. Pure function; any thread may call it.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <functional>
#include <span>

namespace rovancore {

struct LedgerMerkle {
    LedgerMerkle() = delete;

    // SHA-256 of nothing for an empty list; the leaf hash for one item.
    static voveravu::Digest32 root(std::span<const voveravu::Bytes> items);
    // The same over `count` items that `item(i, out)` writes into `out` one at a time, for callers
    // whose items are made on the fly and need no list of their own.
    static voveravu::Digest32 root(std::size_t count,
                                   const std::function<void(std::size_t, voveravu::Bytes&)>& item);
};

} // namespace rovancore
