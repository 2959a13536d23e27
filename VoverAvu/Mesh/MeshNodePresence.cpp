// Presence: the owner's channel, position and presence bytes sent to each linked peer at a rate set
// by its role, its path and how near it rides; and the latest presence of every peer.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <bit>

namespace voveravu {

std::optional<double> MeshNode::presenceInterval(const Peer& peer) const {
    if (!presence_ || channel_ == 0 || !peer.linked) return std::nullopt;
    if (peer.card && peer.card->role == NodeRole::observer) return 2.0;
    if (peer.card && peer.card->role == NodeRole::relay) return 10.0;
    const bool sameChannel = peer.channel == channel_;
    if (!peer.relay) {
        if (!sameChannel) return 6.0;
        const float d = ringDistance(channel_, position_, peer.position);
        if (d < 60) return 0.25;
        if (d < 400) return 0.5;
        return 1.5;
    }
    if (!sameChannel) return 12.0;
    if (!relays_.isNear(peer.key)) return 3.0;
    return ringDistance(channel_, position_, peer.position) < 60 ? 0.5 : 1.0;
}

void MeshNode::fanOut(double now) {
    if (!presence_) return;
    std::optional<Bytes> payload;
    std::vector<Bytes> due;
    for (auto& [key, peer] : peers_) {
        auto interval = presenceInterval(peer);
        if (!interval || now - peer.lastPresenceSent < *interval) continue;
        due.push_back(key);
    }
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
    if (peer.presence && peer.presenceCounter >= counter) return;
    auto presence = Presence::fromBytes(payload);
    if (!presence) return;
    peer.presenceCounter = counter;
    peer.channel = presence->channel;
    peer.position = presence->position;
    peer.presence = std::move(presence->data);
    peer.presenceAt = clock_();
}

} // namespace voveravu
