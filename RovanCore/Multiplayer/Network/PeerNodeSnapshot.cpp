// The peer node's snapshot: the mesh's, with each peer's game card (through a cache of decoded
// profiles) and live rider state.
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"

#include "RovanWire/JSONWire.hpp"

namespace rovancore {

using rovanwire::PeerCard;
using voveravu::NodeRole;

namespace {

// The reverse of the switch in PeerNode::nodeCard(); a role added to one must be added to the
// other.
PeerCard::Role gameRole(NodeRole role) {
    switch (role) {
    case NodeRole::peer:
        return PeerCard::Role::rider;
    case NodeRole::observer:
        return PeerCard::Role::observer;
    case NodeRole::relay:
        return PeerCard::Role::node;
    }
    // Reached only by a value that matches none of the cases; it counts as a rider.
    return PeerCard::Role::rider;
}

} // namespace

// Looks the profile up by its exact bytes, decodes it on a miss, then lays the node card's own
// fields over a copy.
std::optional<PeerCard> PeerNode::card(const voveravu::NodeCard& node) const {
    auto cached = cards_.withLock([&](auto& cards) -> std::optional<PeerCard> {
        const auto it = cards.find(node.profile);
        if (it == cards.end()) return std::nullopt;
        // Copied out while the lock is held, so the changes below never touch the cached card and
        // another thread may clear the cache meanwhile.
        return it->second;
    });
    if (!cached) {
        // Decoded outside the lock: two threads may both decode a new card; the later store wins.
        cached = rovanwire::JSONWire::decode<PeerCard>(node.profile);
        // A refused profile is not remembered, so it is decoded again at each look-up.
        if (!cached || !cached->isPlausible()) return std::nullopt;
        cards_.withLock([&](auto& cards) {
            // The cache is emptied whole instead of dropping single entries; a card lost this way
            // is decoded again when next asked for.
            if (cards.size() > maxCards) cards.clear();
            cards.insert_or_assign(node.profile, *cached);
        });
    }
    // These override what the profile claims: one that says rider under a node card with the relay
    // role comes out as Role::node. `app` is left as the profile gives it.
    cached->role = gameRole(node.role);
    cached->network = node.network;
    cached->pow = node.pow;
    return cached;
}

std::size_t PeerNode::cachedCards() const {
    return cards_.withLock([](const auto& cards) { return cards.size(); });
}

NetSnapshot PeerNode::snapshot() const {
    return snapshot(mesh_->snapshot());
}

NetSnapshot PeerNode::snapshot(const voveravu::MeshSnapshot& mesh) const {
    NetSnapshot out;
    out.publicEndpoint = mesh.publicEndpoint();
    out.localPort = mesh.localPort;
    // Sums both address families: 120 nodes in one table and 30 in the other show as 150.
    out.dht.nodes = mesh.dht.nodes + mesh.dht6.nodes;
    out.dht.lookupsDone = mesh.dht.lookupsDone + mesh.dht6.lookupsDone;
    out.dht.peersFound = mesh.dht.peersFound + mesh.dht6.peersFound;
    out.dht.announces = mesh.dht.announces + mesh.dht6.announces;
    out.dht.queriesSent = mesh.dht.queriesSent;
    out.dht.responses = mesh.dht.responses;
    // One bootstrapped family is enough.
    out.dht.bootstrapped = mesh.dht.bootstrapped || mesh.dht6.bootstrapped;
    out.dhtEnabled = mesh.dhtEnabled;
    out.probes = mesh.probes;
    // Taken from the mesh as it is, not recounted from the peers listed below, some of which may
    // be left out.
    out.connected = mesh.linked;
    out.bytesInPerSec = mesh.bytesInPerSec;
    out.bytesOutPerSec = mesh.bytesOutPerSec;
    out.packetsInPerSec = mesh.packetsInPerSec;
    out.packetsOutPerSec = mesh.packetsOutPerSec;
    out.relayedBytes = mesh.relayedBytes;
    out.itemBytesHeld = mesh.itemBytesHeld;
    out.clockOffset = mesh.clockOffset;
    out.running = mesh.running;
    // The node's own setting, not a value from the given snapshot.
    out.network = config_.network;
    out.health = mesh.health;
    out.relay = mesh.relay;
    out.archive = mesh.archive;

    out.peers.reserve(mesh.peers.size());
    for (const auto& peer : mesh.peers) {
        // No card, or one that card() refuses, drops the whole peer, so the list may be shorter
        // than the mesh's.
        if (!peer.card) continue;
        auto card = this->card(*peer.card);
        if (!card) continue;
        PeerSnapshot p;
        p.key = peer.key;
        p.card = std::move(card);
        // A presence that does not decode leaves the state empty, but the peer is still listed.
        if (peer.presence) p.state = rovanwire::RiderState::fromBytes(*peer.presence);
        // All ages are measured at `mesh.at`, the snapshot's own time, so they agree with each
        // other however late this runs.
        if (p.state) p.stateAge = peer.presenceAge(mesh.at);
        p.connected = peer.linked;
        p.linkedFor = peer.linkedFor(mesh.at);
        p.viaRelay = peer.viaRelay;
        p.relay = peer.relay;
        p.onLAN = peer.onLAN;
        p.endpoint = peer.endpoint;
        p.rtt = peer.rtt;
        p.clockOffset = peer.clockOffset;
        p.lastHeardAge = peer.lastHeardAge(mesh.at);
        p.source = peer.source;
        p.archives = peer.archives;
        p.reaches = peer.reaches;
        out.peers.push_back(std::move(p));
    }
    return out;
}

} // namespace rovancore
