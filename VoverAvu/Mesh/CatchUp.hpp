// What the node's reconciliation asked its links for (the ids of its wants) and told them it holds
// (the id ranges of its answers to their summaries). Items that come back for these, with no hops
// left, are the node catching up on what it missed: the gossip receipt holds them to the store's
// share of a writer rather than charging them to the writer's live allowance, and never counts
// them toward muting a writer. A want answers for its ids once, a range for at most as many items
// as a peer sends back for one, and both tables are bounded in entries, so a peer that asks in a
// loop, or answers with more than it was asked, has no more taken past its writer's allowance than
// the store keeps of one writer. A plain value used on the node's queue.
#pragma once

#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/RecentIDs.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace voveravu {

struct MeshTuning;

class CatchUp {
public:
    explicit CatchUp(const MeshTuning& tuning);

    // A want for `ids` went out.
    void asked(const std::vector<GossipStore::ID>& ids, std::size_t limit, double now);
    // An `ids` frame with `range` of `channel` went to `link`.
    void offered(const Bytes& link, std::uint8_t channel, const GossipStore::IDRange& range, double now);
    // Whether an item `link` sent with no hops left answers a want of ours or a range we sent that
    // link: `bucket` is the item's time bucket, `everywhere` whether it belongs to every channel.
    // An answer is counted against the want or range it answers.
    bool answers(const Bytes& link, GossipStore::ID id, std::uint32_t bucket, std::uint8_t channel,
                 bool everywhere, double now);
    // Forgets what is too old to be answered still.
    void tidy(double now);
    void clear();

private:
    struct Offer {
        double at = 0;
        std::uint32_t bucket = 0;
        std::uint8_t channel = 0;
        GossipStore::ID from = GossipStore::firstID;
        GossipStore::ID upTo = GossipStore::lastID;
        std::int64_t left = 0; // items it may still answer for
    };

    const MeshTuning& tuning_;
    RecentIDs asked_;
    std::unordered_map<Bytes, std::vector<Offer>, BytesHash> offers_;
    std::size_t offerCount_ = 0;
};

} // namespace voveravu
