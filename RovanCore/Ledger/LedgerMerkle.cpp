/*
 * Hashes the items into one level of leaves, then halves that level in place until a single digest
 * remains.
 */
#include "RovanCore/Ledger/LedgerMerkle.hpp"

#include <vector>

namespace rovancore {

voveravu::Digest32 LedgerMerkle::root(std::span<const voveravu::Bytes> items) {
    return root(items.size(), [&](std::size_t i, voveravu::Bytes& out) { out = items[i]; });
}

voveravu::Digest32 LedgerMerkle::root(std::size_t count,
                                      const std::function<void(std::size_t, voveravu::Bytes&)>& item) {
    if (count == 0) return voveravu::sha256({});
    static constexpr std::uint8_t leafTag = 0x00;
    static constexpr std::uint8_t nodeTag = 0x01;
    std::vector<voveravu::Digest32> level;
    level.reserve(count);
    voveravu::Sha256 h; // starts afresh after each finish
    voveravu::Bytes buffer;
    for (std::size_t i = 0; i < count; ++i) {
        // The buffer still holds the previous item's bytes, so the callback must replace them, not
        // append.
        item(i, buffer);
        // Different tags keep a leaf's hash input from equalling a node's.
        h.update({&leafTag, 1});
        h.update(buffer);
        level.push_back(h.finish());
    }
    while (level.size() > 1) {
        std::size_t out = 0;
        for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
            h.update({&nodeTag, 1});
            h.update(level[i]);
            h.update(level[i + 1]);
            // The write position never passes the pair being read, so no unread digest is
            // overwritten.
            level[out++] = h.finish();
        }
        // Three leaves a, b, c become [ab, c], then one root.
        if (level.size() % 2 == 1) level[out++] = level.back();
        level.resize(out);
    }
    return level.front();
}

} // namespace rovancore
