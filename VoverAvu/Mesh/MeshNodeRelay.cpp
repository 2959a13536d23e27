// Relaying on the node: the seats this node grants and the packets it carries for them, and the
// leases it holds on other relays to reach peers it cannot reach directly.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voveravu {

namespace {

constexpr std::uint16_t seatSeconds = 90;

} // namespace

// ---- The relay's side ----

std::int64_t MeshNode::seatCapacity() const {
    const std::int64_t allowance = relayAllowance();
    return willRelay() && allowance >= 1 ? relayBudget_ / allowance : 0;
}

// The grant carries the allowance in 32 bits: a larger setting is held at what the field can say.
std::int64_t MeshNode::relayAllowance() const {
    return std::min<std::int64_t>(config_.relayAllowance, std::numeric_limits<std::uint32_t>::max());
}

bool MeshNode::isImportant(ByteView packet) {
    return packet.size() < 3 || packet[0] != Wire::magic0 || packet[1] != Wire::linkMagic1 ||
           packet[2] != toRaw(Wire::LinkKind::presence);
}

void MeshNode::receiveRelayRequest(const Bytes& from) {
    const double now = clock_();
    const Peer* requester = peer(from);
    if (!requester || !requester->isDirect()) return;
    const auto capacity = seatCapacity();
    const auto held = static_cast<std::int64_t>(seats_.size());
    auto seat = seats_.find(from);
    if (seat != seats_.end()) {
        if (held > capacity) {
            seats_.erase(seat);
            relayStats_.refused += 1;
            sendLink(Wire::LinkKind::relayDenied, Bytes{toRaw(RelayRefusal::full)}, from);
            return;
        }
        seat->second.renewedAt = now;
    } else if (held < capacity) {
        seats_.emplace(from, RelaySeat(static_cast<double>(relayAllowance()), now));
    } else {
        relayStats_.refused += 1;
        sendLink(Wire::LinkKind::relayDenied, Bytes{toRaw(RelayRefusal::full)}, from);
        return;
    }
    const RelayGrant grant{static_cast<std::uint32_t>(relayAllowance()), seatSeconds};
    sendLink(Wire::LinkKind::relayGrant, grant.encoded(), from);
}

void MeshNode::refuse(RelayRefusal reason, ByteView target, const Bytes& to) {
    const double now = clock_();
    auto last = lastRefusalSent_.find(to);
    if (last != lastRefusalSent_.end() && now - last->second <= 1) return;
    lastRefusalSent_[to] = now;
    Bytes payload(target.begin(), target.end());
    payload.push_back(toRaw(reason));
    sendLink(Wire::LinkKind::relayFailed, payload, to);
}

void MeshNode::receiveRelay(ByteView payload, const Bytes& from, const std::optional<Bytes>& relayedBy) {
    if (relayedBy) return;
    if (payload.size() < 44 || payload.size() > 1400) return;
    const Bytes target(payload.begin(), payload.begin() + 32);
    const ByteView inner = payload.subspan(32);
    if (!willRelay()) {
        refuse(RelayRefusal::unreachable, target, from);
        return;
    }
    const Peer* to = peer(target);
    if (!to || !to->isDirect()) {
        refuse(RelayRefusal::unreachable, target, from);
        return;
    }
    const double now = clock_();
    const Bytes* owner = nullptr;
    if (seats_.count(from)) {
        owner = &from;
    } else if (auto targetSeat = seats_.find(target); targetSeat != seats_.end()) {
        bool covered;
        if (Wire::isSigned(inner)) {
            Bytes pair = from;
            pair.insert(pair.end(), target.begin(), target.end());
            covered = defences_.relayGreetings.take(pair, 1, now);
        } else {
            covered = targetSeat->second.hasSent(from, now);
        }
        if (covered) {
            if (!defences_.relayReplies.take(from, 1, now)) {
                relayStats_.dropped += 1;
                return;
            }
            owner = &target;
        }
    }
    if (!owner) {
        const bool free = static_cast<std::int64_t>(seats_.size()) < seatCapacity();
        refuse(free ? RelayRefusal::noSeat : RelayRefusal::full, target, from);
        return;
    }
    RelaySeat& seat = seats_.at(*owner);
    if (!seat.admit(static_cast<std::int64_t>(inner.size()), isImportant(inner), now)) {
        relayStats_.dropped += 1;
        return;
    }
    if (owner == &from) seat.noteSent(target, now);
    counters_.relayed += static_cast<std::int64_t>(inner.size());
    lastRelayAt_ = now;
    Bytes relayed = from;
    relayed.insert(relayed.end(), inner.begin(), inner.end());
    sendLink(Wire::LinkKind::relayed, relayed, target);
}

void MeshNode::bannedSeat(const Bytes& key) {
    seats_.erase(key);
}

// ---- The client's side ----

bool MeshNode::sendViaRelay(ByteView packet, const Bytes& target, const Bytes& relay) {
    const Peer* r = peer(relay);
    if (!r || !r->isDirect() || !r->secret) return false;
    Bytes payload = target;
    payload.insert(payload.end(), packet.begin(), packet.end());
    return sendLink(Wire::LinkKind::relay, payload, relay);
}

void MeshNode::receiveRelayed(ByteView payload, const Bytes& from, const Endpoint& endpoint,
                              const std::optional<Bytes>& relayedBy) {
    if (relayedBy || payload.size() < 33) return;
    const Bytes origin(payload.begin(), payload.begin() + 32);
    if (origin == ownKey()) return;
    auto it = peers_.find(origin);
    if (it != peers_.end()) noteVia(from, it->second);
    dispatch(payload.subspan(32), endpoint, from);
}

std::optional<Bytes> MeshNode::pickRelay(const Peer& forPeer, const std::vector<Bytes>& among) {
    return pickRelayFrom(forPeer, &among);
}

std::optional<Bytes> MeshNode::pickRelayFrom(const Peer& forPeer, const std::vector<Bytes>* among) {
    const double now = clock_();
    std::vector<Bytes> candidates;
    if (among) {
        candidates = *among;
    } else {
        for (const auto& v : forPeer.via) {
            const Peer* r = peer(v);
            if (r && r->linked && !r->relay && r->endpoint) candidates.push_back(v);
        }
    }
    std::erase_if(candidates, [&](const Bytes& k) {
        if (forPeer.failedRelays.count(k)) return true;
        auto lease = leases_.find(k);
        return lease != leases_.end() && lease->second.refusedUntil > now;
    });
    if (candidates.empty()) return std::nullopt;
    const auto offers = [this](const Bytes& k) {
        const Peer* r = peer(k);
        return r && r->relays;
    };
    const auto delay = [this](const Bytes& k) {
        const Peer* r = peer(k);
        return r && r->rtt ? *r->rtt : 9.0;
    };
    Bytes best = candidates.front();
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const Bytes& k = candidates[i];
        const bool ko = offers(k), bo = offers(best);
        if ((ko && !bo) || (ko == bo && delay(k) < delay(best))) best = k;
    }
    return best;
}

bool MeshNode::mayRelay(const Peer& forPeer, const std::vector<Bytes>& relayed) const {
    if (static_cast<std::int64_t>(relayed.size()) < config_.maxRelayedLinks) return true;
    if (channel_ == 0 || forPeer.channel != channel_) return false;
    const float dp = ringDistance(channel_, position_, forPeer.position);
    if (dp >= 600 || relayed.empty()) return false;
    for (const auto& k : relayed) {
        const Peer* q = peer(k);
        if (!q) continue;
        if (q->channel != channel_) return true;
        const float dq = ringDistance(channel_, position_, q->position);
        if (dq >= 600 || dq > dp) return true;
    }
    return false;
}

void MeshNode::askForSeat(const Bytes& relay, double now) {
    RelayLease lease = leases_.count(relay) ? leases_.at(relay) : RelayLease{};
    if (lease.refusedUntil > now || now - lease.askedAt <= 4) return;
    const Peer* r = peer(relay);
    if (!r || !r->isDirect()) return;
    lease.askedAt = now;
    leases_[relay] = lease;
    sendLink(Wire::LinkKind::relayRequest, {}, relay);
}

void MeshNode::receiveRelayGrant(ByteView payload, const Bytes& from) {
    const auto grant = RelayGrant::fromBytes(payload);
    if (!grant) return;
    const double now = clock_();
    const auto seconds = grant->seconds;
    RelayLease lease = leases_.count(from) ? leases_.at(from) : RelayLease{};
    lease.unseated = 0;
    lease.heardAt = now;
    lease.granted = true;
    lease.until = now + seconds;
    lease.refusedUntil = -1e9;
    leases_[from] = lease;
}

void MeshNode::receiveRelayDenied(const Bytes& from) {
    const double now = clock_();
    RelayLease& lease = leases_[from];
    lease.granted = false;
    lease.refusedUntil = now + 60;
    std::vector<Bytes> users;
    for (const auto& [key, p] : peers_)
        if (p.relay == from) users.push_back(key);
    for (const auto& key : users)
        relayLost(key, from);
}

void MeshNode::receiveRelayFailed(ByteView payload, const Bytes& from) {
    if (payload.size() < 33) return;
    const std::uint8_t reason = payload[32];
    if (reason < 1 || reason > 3) return;
    const Bytes target(payload.begin(), payload.begin() + 32);
    if (reason != toRaw(RelayRefusal::noSeat)) {
        relayLost(target, from);
        return;
    }
    const double now = clock_();
    RelayLease lease = leases_.count(from) ? leases_.at(from) : RelayLease{};
    lease.unseated += 1;
    lease.heardAt = now;
    const std::int64_t limit = target < ownKey() ? 3 : 7;
    if (lease.unseated >= limit || natKind() == NATKind::strict) lease.wanted = true;
    leases_[from] = lease;
    if (lease.wanted) askForSeat(from, now);
}

void MeshNode::relayLost(const Bytes& key, const Bytes& relay) {
    auto it = peers_.find(key);
    if (it == peers_.end() || it->second.relay != relay) return;
    it->second.failedRelays.insert(relay);
    it->second.relay = pickRelayFrom(it->second, nullptr);
    const Peer& p = it->second;
    if (p.relay) {
        sendHello(key);
        return;
    }
    if (p.linked && (!p.endpoint || clock_() - p.lastDirect > 12)) unlink(key, true);
}

void MeshNode::relayUpkeep(double now) {
    std::set<Bytes> inUse;
    for (const auto& [key, p] : peers_)
        if ((p.linked || p.wanted) && p.relay) inUse.insert(*p.relay);
    std::set<Bytes> want;
    if (natKind() == NATKind::strict) {
        want = inUse;
        for (const auto& [key, p] : peers_) {
            const bool room = config_.anchors > 1 ? static_cast<std::int64_t>(want.size()) < config_.anchors
                                                  : want.empty();
            if (!room) break;
            if (p.linked && !p.relay && p.endpoint && p.relays) want.insert(key);
        }
    }
    for (const auto& [key, lease] : leases_)
        if (lease.wanted && inUse.count(key)) want.insert(key);
    for (const auto& key : want) {
        auto lease = leases_.find(key);
        if (lease != leases_.end() && lease->second.granted && lease->second.until - now >= 45) continue;
        askForSeat(key, now);
    }
    std::erase_if(leases_, [&](const auto& kv) {
        if (want.count(kv.first) || kv.second.refusedUntil > now) return false;
        return now - std::max(kv.second.heardAt, kv.second.askedAt) > 30;
    });
    std::erase_if(seats_, [&](const auto& kv) {
        const Peer* holder = peer(kv.first);
        return kv.second.isExpired(now) || !holder || !holder->linked || holder->relay || !holder->endpoint;
    });
    std::erase_if(lastRefusalSent_, [now](const auto& kv) { return !(now - kv.second < 10); });

    std::vector<std::pair<float, Bytes>> near;
    if (channel_ != 0)
        for (const auto& [key, p] : peers_)
            if (p.linked && p.relay && p.channel == channel_) {
                const float d = ringDistance(channel_, position_, p.position);
                if (d < 400) near.emplace_back(d, key);
            }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nearRelayed_.clear();
    for (std::size_t i = 0; i < near.size() && i < 12; ++i)
        nearRelayed_.insert(near[i].second);

    std::vector<std::pair<float, Bytes>> relayed;
    for (const auto& [key, p] : peers_)
        if (p.linked && p.relay) {
            float d = std::numeric_limits<float>::infinity();
            if (channel_ != 0 && p.channel == channel_) {
                const float r = ringDistance(channel_, position_, p.position);
                if (r < 600) d = r;
            }
            relayed.emplace_back(d, key);
        }
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(0, config_.maxRelayedLinks));
    if (relayed.size() > limit) {
        std::stable_sort(relayed.begin(), relayed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < relayed.size() - limit; ++i) {
            sendLink(Wire::LinkKind::bye, {}, relayed[i].second);
            unlink(relayed[i].second, false);
        }
    }
}

void MeshNode::clearLeases() {
    leases_.clear();
}

bool MeshNode::relayRefusedNow() const {
    const double now = clock_();
    for (const auto& [key, lease] : leases_)
        if (lease.refusedUntil > now) return true;
    return false;
}

bool MeshNode::relayGrantedNow() const {
    const double now = clock_();
    for (const auto& [key, lease] : leases_)
        if (lease.granted && lease.until > now) return true;
    return false;
}

void MeshNode::fillRelaySnapshot(MeshSnapshot& s) const {
    s.relay.seats = seatCapacity();
    s.relay.taken = static_cast<std::int64_t>(seats_.size());
    for (const auto& [key, seat] : seats_)
        s.relay.carriedBy[key] = seat.carried;
}

} // namespace voveravu
