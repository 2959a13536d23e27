// Relaying on the node: the seats this node grants and the packets it carries for them, and the
// leases it holds on other relays to reach peers it cannot reach directly. The tables and their
// rules are the Relays component's (Relays.hpp); here the node looks up its peers and sends.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voveravu {

// Carries packets between peers that can't reach each other, and finds relays for this node's own
// peers. On the relay's side, a request earns a seat and receiveRelay forwards packets against it,
// answering with a reason when it can't. On the user's side, sendViaRelay wraps a packet,
// receiveRelayed unwraps it, and a failure notice leads either to a request for a new seat or to
// relayLost, which picks another relay. relayUpkeep runs over both sides, renewing leases,
// expiring seats and trimming relayed links. Seats, leases and limits on asking are kept in
// relays_, while each peer's current relay is in its own record.
std::int64_t MeshNode::seatCapacity() const {
    return relays_.capacity(willRelay());
}

// Only a peer reached directly can get a seat; a request from any other is dropped without a
// denial.
void MeshNode::receiveRelayRequest(const Bytes& from) {
    const Peer* requester = peer(from);
    if (!requester || !requester->isDirect()) return;
    if (auto grant = relays_.request(from, willRelay(), clock_()))
        sendLink(Wire::LinkKind::relayGrant, grant->encoded(), from);
    else
        sendLink(Wire::LinkKind::relayDenied, Bytes{toRaw(RelayRefusal::full)}, from);
}

// The payload is the target's 32-byte key followed by one reason byte, the 33 bytes that
// receiveRelayFailed reads. mayRefuse can hold the answer back, so a sender may hear nothing.
void MeshNode::refuse(RelayRefusal reason, ByteView target, const Bytes& to) {
    if (!relays_.mayRefuse(to, clock_())) return;
    Bytes payload(target.begin(), target.end());
    payload.push_back(toRaw(reason));
    sendLink(Wire::LinkKind::relayFailed, payload, to);
}

void MeshNode::receiveRelay(ByteView payload, const Bytes& from, const std::optional<Bytes>& relayedBy) {
    receiveRelay(payload, from, relayedBy, clock_());
}

void MeshNode::receiveRelay(ByteView payload, const Bytes& from, const std::optional<Bytes>& relayedBy,
                            double now) {
    // A packet that itself came through a relay isn't carried further, which keeps every path to
    // one relay and rules out loops.
    if (relayedBy) return;
    const auto size = static_cast<std::int64_t>(payload.size());
    // The payload is the target's 32-byte key and then the packet. The slices below have no check
    // of their own, so minRelayPacket must be at least 32.
    if (size < tuning_.minRelayPacket || size > tuning_.maxRelayPacket) return;
    const Bytes target(payload.begin(), payload.begin() + 32);
    const ByteView inner = payload.subspan(32);
    const bool relaying = willRelay();
    if (!relaying) {
        refuse(RelayRefusal::unreachable, target, from);
        return;
    }
    // The target must be reached directly, since the relayed frame goes straight to it. This is
    // settled before carry is called, so an unreachable target doesn't touch the sender's seat.
    const auto to = peers_.find(target);
    if (to == peers_.end() || !to->second.isDirect()) {
        refuse(RelayRefusal::unreachable, target, from);
        return;
    }
    switch (relays_.carry(from, target, inner, relaying, guard_, now)) {
    case Relays::Carry::carried:
        break;
    case Relays::Carry::dropped:
        return;
    case Relays::Carry::noSeat:
        refuse(RelayRefusal::noSeat, target, from);
        return;
    case Relays::Carry::full:
        refuse(RelayRefusal::full, target, from);
        return;
    }
    // The relayed frame's payload is the sender's key and then the packet, sealed without joining
    // them. Carrying changes only the seats, so the target's record found above still holds.
    sendLink(Wire::LinkKind::relayed, from, inner, to->second, now);
}

bool MeshNode::sendViaRelay(ByteView packet, const Bytes& target, const Bytes& relay) {
    return sendViaRelay(packet, target, relay, clock_());
}

// Needs a direct relay with a shared secret and returns false otherwise. The target's key goes in
// front of the packet, the layout receiveRelay takes apart.
bool MeshNode::sendViaRelay(ByteView packet, const Bytes& target, const Bytes& relay, double now) {
    const Peer* r = peer(relay);
    if (!r || !r->isDirect() || !r->secret) return false;
    return sendLink(Wire::LinkKind::relay, target, packet, relay, now);
}

void MeshNode::receiveRelayed(ByteView payload, const Bytes& from, const Endpoint& endpoint,
                              const std::optional<Bytes>& relayedBy) {
    // 33 bytes is the origin's 32-byte key and at least one byte of packet. A frame that was
    // itself relayed is dropped, as in receiveRelay.
    if (relayedBy || payload.size() < 33) return;
    const Bytes origin(payload.begin(), payload.begin() + 32);
    if (origin == ownKey()) return;
    auto it = peers_.find(origin);
    // Remembers that this relay reaches the origin, which makes it a candidate in pickRelayFrom
    // later. An origin we have no record of is still dispatched; only this note is skipped.
    if (it != peers_.end()) noteVia(from, it->second);
    dispatch(payload.subspan(32), endpoint, from);
}

std::optional<Bytes> MeshNode::pickRelay(const Peer& forPeer, const std::vector<Bytes>& among) {
    return pickRelayFrom(forPeer, &among);
}

// With a list given, its keys are the candidates as they stand. With null, they come from the
// relays the peer was heard through, keeping those linked to us without a relay and with an
// endpoint. Returns nothing when no candidate survives the filter.
std::optional<Bytes> MeshNode::pickRelayFrom(const Peer& forPeer, const std::vector<Bytes>* among) {
    const double now = clock_();
    std::vector<Bytes> candidates;
    if (among) {
        candidates = *among;
    } else {
        for (const auto& v : forPeer.aside().via) {
            const Peer* r = peer(v);
            if (r && r->linked && !r->relay && r->endpoint) candidates.push_back(v);
        }
    }
    // Drops relays that already failed for this peer and those refusing us at the moment.
    std::erase_if(candidates, [&](const Bytes& k) {
        const auto& failed = forPeer.aside().failedRelays;
        if (failed && failed->count(k)) return true;
        return relays_.isRefused(k, now);
    });
    if (candidates.empty()) return std::nullopt;
    const auto offers = [this](const Bytes& k) {
        const Peer* r = peer(k);
        return r && r->relays;
    };
    const auto delay = [this](const Bytes& k) {
        const Peer* r = peer(k);
        return r && r->aside().rtt ? *r->aside().rtt : tuning_.unknownDelay;
    };
    Bytes best = candidates.front();
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const Bytes& k = candidates[i];
        const bool ko = offers(k), bo = offers(best);
        // Offering to relay outweighs speed: a relay with delay 0.09 that offers beats one at 0.02
        // that doesn't. Among equals the shorter delay wins, and a tie keeps the earlier
        // candidate. An unmeasured delay counts as unknownDelay.
        if ((ko && !bo) || (ko == bo && delay(k) < delay(best))) best = k;
    }
    return best;
}

// Below the limit any peer may be relayed. At the limit, only a peer on our channel and within
// linkDistance may, and only if some current one is a worse fit. With linkDistance 0.2 and the
// peer at 0.1, one at 0.15 makes room but one at 0.05 doesn't. The excess is trimmed later by
// relayUpkeep.
bool MeshNode::mayRelay(const Peer& forPeer, const std::vector<Bytes>& relayed) const {
    if (static_cast<std::int64_t>(relayed.size()) < config_.maxRelayedLinks) return true;
    if (channel_ == 0 || forPeer.channel != channel_) return false;
    const float dp = ringDistance(channel_, position_, forPeer.position);
    if (dp >= tuning_.linkDistance || relayed.empty()) return false;
    for (const auto& k : relayed) {
        const Peer* q = peer(k);
        if (!q) continue;
        if (q->channel != channel_) return true;
        const float dq = ringDistance(channel_, position_, q->position);
        if (dq >= tuning_.linkDistance || dq > dp) return true;
    }
    return false;
}

void MeshNode::askForSeat(const Bytes& relay, double now) {
    if (!relays_.mayAsk(relay, now)) return;
    const Peer* r = peer(relay);
    if (!r || !r->isDirect()) return;
    // Noted only once the relay is known to be direct, so an attempt that sends nothing doesn't
    // count as an ask.
    relays_.noteAsked(relay, now);
    sendLink(Wire::LinkKind::relayRequest, {}, relay);
}

void MeshNode::receiveRelayGrant(ByteView payload, const Bytes& from) {
    const auto grant = RelayGrant::fromBytes(payload);
    if (!grant) return;
    relays_.granted(from, grant->seconds, clock_());
}

void MeshNode::receiveRelayDenied(const Bytes& from) {
    relays_.denied(from, clock_());
    // The keys are copied first because relayLost changes a peer's relay and reindexes it, which
    // can alter relayed_ during the walk.
    std::vector<Bytes> users;
    for (const Peer* p : relayed_)
        if (p->relay == from) users.push_back(p->key);
    for (const auto& key : users)
        relayLost(key, from);
}

void MeshNode::receiveRelayFailed(ByteView payload, const Bytes& from) {
    if (payload.size() < 33) return;
    const std::uint8_t reason = payload[32];
    if (reason < 1 || reason > 3) return;
    const Bytes target(payload.begin(), payload.begin() + 32);
    // Any reason but noSeat means this relay can't serve the target, so the path is given up.
    // noSeat concerns our lease alone: the path stays and a new seat may be requested.
    if (reason != toRaw(RelayRefusal::noSeat)) {
        relayLost(target, from);
        return;
    }
    const double now = clock_();
    // The two ends of a pair compare their keys the opposite way round, so one uses unseatedBelow
    // and the other unseatedAbove. Different values keep them from reacting at the same count.
    const std::int64_t limit = target < ownKey() ? tuning_.unseatedBelow : tuning_.unseatedAbove;
    if (relays_.unseated(from, limit, natKind() == NATKind::strict, now)) askForSeat(from, now);
}

void MeshNode::relayLost(const Bytes& key, const Bytes& relay) {
    auto it = peers_.find(key);
    // A late or repeated notice about a relay the peer no longer uses changes nothing.
    if (it == peers_.end() || it->second.relay != relay) return;
    auto& failed = it->second.aside().failedRelays;
    if (!failed) failed.emplace();
    // Recorded before picking again, or the same relay could be chosen at once.
    failed->insert(relay);
    it->second.relay = pickRelayFrom(it->second, nullptr);
    reindex(it->second);
    const Peer& p = it->second;
    if (p.relay) {
        sendHello(key);
        return;
    }
    // With no other relay, the link survives only if the peer has an endpoint and was heard
    // directly within relayLostAfter.
    if (p.linked && (!p.endpoint || clock_() - p.lastDirect > tuning_.relayLostAfter)) unlink(key, true);
}

// The order matters: wanted relays are gathered before asking for seats and tidying leases, and
// links over the limit are cut last.
void MeshNode::relayUpkeep(double now) {
    std::set<Bytes> inUse;
    for (const Peer* p : relayed_)
        if (p->linked || p->wanted) inUse.insert(*p->relay);
    std::set<Bytes> want;
    if (natKind() == NATKind::strict) {
        want = inUse;
        for (const Peer* p : linked_) {
            // Behind a strict NAT, direct peers that offer relaying are added as anchors. With
            // anchors at 3 and one relay in use, up to two more join; at 1 or less, one joins only
            // when none is in use.
            const bool room =
                config_.anchors > 1 ? static_cast<std::int64_t>(want.size()) < config_.anchors : want.empty();
            if (!room) break;
            if (!p->relay && p->endpoint && p->relays) want.insert(p->key);
        }
    }
    want.merge(relays_.wantedAmong(inUse));
    for (const auto& key : want)
        if (!relays_.holds(key, now)) askForSeat(key, now);
    relays_.tidyLeases(want, now);
    relays_.expireSeats(
        [&](const Bytes& key) {
            // True gives the seat up: its holder is gone, unlinked, itself behind a relay, or
            // without an endpoint.
            const Peer* holder = peer(key);
            return !holder || !holder->linked || holder->relay || !holder->endpoint;
        },
        now);

    std::vector<std::pair<float, Bytes>> near;
    if (channel_ != 0)
        for (const Peer* p : relayed_)
            if (p->linked && p->channel == channel_) {
                const float d = ringDistance(channel_, position_, p->position);
                if (d < tuning_.nearDistance) near.emplace_back(d, p->key);
            }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::set<Bytes> nearest;
    for (std::size_t i = 0; i < near.size() && static_cast<std::int64_t>(i) < tuning_.nearCount; ++i)
        nearest.insert(near[i].second);
    relays_.setNear(std::move(nearest));

    std::vector<std::pair<float, Bytes>> relayed;
    for (const Peer* p : relayed_)
        if (p->linked) {
            // Peers on another channel or beyond linkDistance count as infinitely far, so they are
            // the first to go.
            float d = std::numeric_limits<float>::infinity();
            if (channel_ != 0 && p->channel == channel_) {
                const float r = ringDistance(channel_, position_, p->position);
                if (r < tuning_.linkDistance) d = r;
            }
            relayed.emplace_back(d, p->key);
        }
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(0, config_.maxRelayedLinks));
    if (relayed.size() > limit) {
        std::stable_sort(relayed.begin(), relayed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // Cuts from the farthest. With a limit of 2 and distances infinity, 0.1, 0.05 and 0.02,
        // the first two go. The bye is sent before unlink, while the link still exists, and
        // working on copied keys lets unlink change relayed_.
        for (std::size_t i = 0; i < relayed.size() - limit; ++i) {
            sendLink(Wire::LinkKind::bye, {}, relayed[i].second);
            unlink(relayed[i].second, false);
        }
    }
}

void MeshNode::clearLeases() {
    relays_.clearLeases();
}

bool MeshNode::relayRefusedNow() const {
    return relays_.refusedNow(clock_());
}

bool MeshNode::relayGrantedNow() const {
    return relays_.grantedNow(clock_());
}

void MeshNode::fillRelaySnapshot(MeshSnapshot& s) const {
    relays_.fillSnapshot(s, willRelay());
}

} // namespace voveravu
