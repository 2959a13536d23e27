// The digest root over a list of byte strings that a day tally publishes for its records and its
// tallies: SHA-256 leaves (0x00 prefix) and nodes (0x01 prefix), built level by level from the
// left, an odd last node carried up unchanged. The order of the items is the caller's and changes
// the root. Pure function; any thread may call it.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <span>

namespace rovancore {

struct LedgerMerkle {
    LedgerMerkle() = delete;

    // SHA-256 of nothing for an empty list; the leaf hash for one item.
    static voveravu::Digest32 root(std::span<const voveravu::Bytes> items);
};

} // namespace rovancore
