// What reconciliation with each link found that no exchange mends: ids a store counts in a bucket
// only as ids (it kept no item for them, so it has nothing to send) while the other side lacks
// them. A store holds such an id in place of an item it had no room for, or over its writer's
// share; when every node that met the item did the same, nobody can send it, and a node that
// missed its flood lacks it for as long as the bucket is kept. Two nodes' digests of that bucket
// then differ at every summary, and answering with the bucket's ranges changes nothing on either
// side. From the link's ranges this node notes, per link and bucket, the ids it holds only as ids
// that the ranges leave out, and the ids the ranges list that it holds neither as items nor as
// ids. While the two digests differ by exactly the noted ids that still stand, the answer leaves
// the bucket out; any other change on either side makes them differ by more, and the bucket is
// answered again. The bucket is left out only after this node has answered it to the link since
// the notes last grew, so the link has seen this node's ids of it and can note its side too.
// Bounded per link and in all; a plain value used on the node's queue.
#pragma once

#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace voveravu {

struct MeshTuning;

class Unmended {
public:
    explicit Unmended(const MeshTuning& tuning) : tuning_(tuning) {}

    using ID = GossipStore::ID;
    using Digest = GossipStore::Digest;

    // `id`, in the link's bucket on `channel`, is neither kept nor held as an id here.
    void theirs(const Bytes& link, std::uint8_t channel, std::uint32_t bucket, ID id);
    // `id`, held here only as an id in the bucket as `channel` sees it, is not in the link's.
    void mine(const Bytes& link, std::uint8_t channel, std::uint32_t bucket, ID id);
    // The bucket's ranges went to the link up to its last id.
    void answered(const Bytes& link, std::uint8_t channel, std::uint32_t bucket);
    // Whether our digest of the bucket and the link's differ by the noted ids alone, of those that
    // still stand (ours still held as ids alone, theirs still neither kept nor held), and the
    // bucket was answered to the link since they were noted.
    bool explains(const Bytes& link, std::uint8_t channel, const Digest& mine, const Digest& theirs,
                  const std::function<bool(ID)>& heldAsID, const std::function<bool(ID)>& held) const;
    // Forgets the buckets older than `oldest` and the links `gone` names.
    void tidy(std::uint32_t oldest, const std::function<bool(const Bytes&)>& gone);
    void clear();

private:
    struct Noted {
        std::unordered_set<ID> mine, theirs;
        bool answered = false;
    };
    using Key = std::pair<std::uint32_t, std::uint8_t>; // bucket, channel
    struct Link {
        std::map<Key, Noted> buckets;
        std::size_t count = 0;
    };

    void note(const Bytes& link, std::uint8_t channel, std::uint32_t bucket, ID id, bool own);

    const MeshTuning& tuning_;
    std::unordered_map<Bytes, Link, BytesHash> links_;
    std::size_t count_ = 0;
};

} // namespace voveravu
