// Presence: the owner's channel, position and presence bytes sent to each linked peer at a rate set
// by its role, its path and how near it rides; and the latest presence of every peer.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <bit>

namespace voveravu {

std::optional<double> MeshNode::presenceInterval(const Peer& peer) const {
    if (!presence_ || channel_ == 0 || !peer.linked) return std::nullopt;
    if (peer.role() == NodeRole::observer) return tuning_.presenceToObserver;
    if (peer.role() == NodeRole::relay) return tuning_.presenceToRelay;
    const bool sameChannel = peer.channel == channel_;
    if (!peer.relay) {
        if (!sameChannel) return tuning_.presenceDirectOffChannel;
        const float d = ringDistance(channel_, position_, peer.position);
        if (d < tuning_.presenceCloseDistance) return tuning_.presenceDirectClose;
        if (d < tuning_.nearDistance) return tuning_.presenceDirectNear;
        return tuning_.presenceDirectFar;
    }
    if (!sameChannel) return tuning_.presenceRelayedOffChannel;
    if (!relays_.isNear(peer.key)) return tuning_.presenceRelayedFar;
    return ringDistance(channel_, position_, peer.position) < tuning_.presenceCloseDistance
               ? tuning_.presenceRelayedClose
               : tuning_.presenceRelayedNear;
}

void MeshNode::fanOut(double now) {
    if (!presence_) return;
    // Most ticks nothing is due: no link is due before the one we sent to longest ago has waited
    // the shortest interval of all, so the walk over every link waits for that, or for a change
    // of the links (a new link is due at once).
    const std::uint64_t links = linked_.changes();
    if (links == presenceWalk_.links && now - presenceWalk_.oldest < presenceWalk_.shortest) return;
    const double shortest =
        std::min({tuning_.presenceToObserver, tuning_.presenceToRelay, tuning_.presenceDirectOffChannel,
                  tuning_.presenceDirectClose, tuning_.presenceDirectNear, tuning_.presenceDirectFar,
                  tuning_.presenceRelayedOffChannel, tuning_.presenceRelayedFar, tuning_.presenceRelayedClose,
                  tuning_.presenceRelayedNear});
    double oldest = now;
    std::optional<Bytes> payload;
    std::vector<Bytes> due;
    for (const Peer* peer : linked_) {
        auto interval = presenceInterval(*peer);
        if (!interval || now - peer->lastPresenceSent < *interval) {
            oldest = std::min(oldest, peer->lastPresenceSent);
            continue;
        }
        due.push_back(peer->key);
    }
    presenceWalk_ = {links, oldest, shortest};
    for (const auto& key : due) {
        auto it = peers_.find(key);
        if (it == peers_.end()) continue;
        if (!payload) payload = Presence::encode(channel_, position_, *presence_);
        it->second.lastPresenceSent = now;
        sendLink(Wire::LinkKind::presence, *payload, key);
    }
}

void MeshNode::receivePresence(ByteView payload, std::uint32_t counter, const Bytes& from) {
    auto it = peers_.find(from);
    if (it == peers_.end()) return;
    Peer& peer = it->second;
    if (peer.aside().presence && peer.presenceCounter >= counter) return;
    auto presence = Presence::fromBytes(payload);
    if (!presence) return;
    peer.presenceCounter = counter;
    peer.channel = presence->channel;
    peer.position = presence->position;
    peer.aside().presence = std::move(presence->data);
    peer.presenceAt = clock_();
    peer.touch();
}

} // namespace voveravu
