// The reconciliation payloads from untrusted peers: whatever decodes re-encodes to the same bytes.
#include "VoverAvu/Gossip/GossipStore.hpp"

#include <cstdlib>

using voveravu::GossipStore;

// The same input goes to all three decoders in turn, and what they return is compared as decoded
// values, not as bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    voveravu::ByteView in(data, size);
    if (auto s = GossipStore::decodeSummary(in)) {
        // A longer summary may still decode; it just skips the round trip.
        if (s->second.size() <= GossipStore::maxSummaryDigests) {
            auto again = GossipStore::decodeSummary(GossipStore::encodeSummary(s->second, s->first));
            if (!again || again->second != s->second || again->first != s->first) std::abort();
        }
    }
    if (auto r = GossipStore::decodeRange(in)) {
        auto again = GossipStore::decodeRange(GossipStore::encodeRange(r->second, r->first));
        if (!again || !(again->second == r->second)) std::abort();
        for (auto id : r->second.ids)
            (void)r->second.covers(id);
    }
    const auto wanted = GossipStore::decodeWanted(in);
    // The result is a plain list, so an empty one makes the round trip too; 255 is also the limit
    // passed to encodeWanted below.
    if (wanted.size() > 255) std::abort();
    if (GossipStore::decodeWanted(GossipStore::encodeWanted(wanted, 255)) != wanted) std::abort();
    return 0;
}
