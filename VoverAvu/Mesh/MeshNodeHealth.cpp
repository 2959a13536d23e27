// Health: the NAT kind judged from what peers report seeing, the one-look health summary, and the
// snapshot published every 0.2 s for other threads.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <sys/mman.h>

namespace voveravu {

NATKind MeshNode::natKind() const {
    std::set<Bytes> reporters;
    std::size_t reported = 0, most = 0;
    for (const auto& [endpoint, keys] : selfSeen_) {
        if (!endpoint.isV4() || endpoint.isPrivate()) continue;
        ++reported;
        most = std::max(most, keys.size());
        reporters.insert(keys.begin(), keys.end());
    }
    if (unsolicitedAt_ && clock_() - *unsolicitedAt_ < tuning_.unsolicitedShowsOpen) return NATKind::open;
    if (reporters.size() < 2) return NATKind::unknown;
    if (reported == 1) return NATKind::easy;
    return static_cast<double>(most) >= tuning_.easyNATShare * static_cast<double>(reporters.size())
               ? NATKind::easy
               : NATKind::strict;
}

NetHealth MeshNode::health() const {
    NetHealth h;
    const NetworkReach reach = transport_->reach();
    h.nat = natKind();
    const auto linked = static_cast<std::int64_t>(linked_.size());
    const bool needsRelay = h.nat == NATKind::strict || !waiting_.empty();
    for (const Peer* p : linked_) {
        if (!p->relay) ++h.directLinks;
        if (p->relays && !p->relay && p->endpoint) ++h.anchors;
    }
    h.relayedLinks = linked - h.directLinks;
    h.dht = dhtResponses() > 0;
    h.relaying = relays_.relayedLately(clock_());
    h.noRelayFree = needsRelay && relayRefusedNow() && !relayGrantedNow();
    const double sinceStart = clock_() - startedAt_;
    if (!running_)
        h.state = NetHealth::State::stopped;
    else if (!reach.online)
        h.state = NetHealth::State::offline;
    else if (linked > 0)
        h.state = NetHealth::State::connected;
    else if (sinceStart < tuning_.startingFor)
        h.state = NetHealth::State::starting;
    else
        h.state = sinceStart > tuning_.blockedAfter && !everHeard_ ? NetHealth::State::blocked
                                                                   : NetHealth::State::searching;
    h.ipv4 = reach.ipv4;
    h.ipv6 = reach.ipv6;
    h.gateway = !reach.ipv4 && reach.nat64.has_value();
    return h;
}

namespace {

// Tens of thousands of rows span megabytes whose first touch costs a fault per small page; large
// pages make that a few hundred faults. Only the whole large pages inside the block are advised.
void adviseLargePages(void* start, std::size_t bytes) {
    constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + large - 1) & ~(large - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(large - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace

// A row's first buffers cost more than writing over them later, and a table of tens of thousands
// of records would make them all in one tick: they are made ahead, a bounded number a tick.
bool MeshNode::snapshotRowsReady() {
    const std::size_t needed = linked_.size() + shownUnlinked_.size();
    if (spareRows_.size() >= needed) return true;
    const std::size_t make = std::min(
        needed - spareRows_.size(), static_cast<std::size_t>(std::max<std::int64_t>(1, tuning_.rowsPerTick)));
    // Room for all at once: only the rows made touch their pages.
    if (spareRows_.capacity() < needed) {
        spareRows_.reserve(needed);
        adviseLargePages(spareRows_.data(), spareRows_.capacity() * sizeof(MeshPeer));
    }
    for (std::size_t i = 0; i < make; ++i)
        spareRows_.emplace_back().key.reserve(32);
    return spareRows_.size() >= needed;
}

void MeshNode::publishSnapshot(double now) {
    MeshSnapshot s;
    s.running = running_;
    s.network = config_.network;
    s.localPort = transport_->port();
    s.publicEndpoints = publicEndpoints();
    fillDHTSnapshot(s);
    s.probes = static_cast<std::int64_t>(probes_.size());
    s.bytesInPerSec = rates_.bytesIn;
    s.bytesOutPerSec = rates_.bytesOut;
    s.packetsInPerSec = rates_.packetsIn;
    s.packetsOutPerSec = rates_.packetsOut;
    s.relayedBytes = relays_.carried();
    s.itemsHeld = store_.count();
    fillRelaySnapshot(s);
    fillDefenceSnapshot(s);
    s.health = health();
    fillArchiveSnapshot(s, now);
    s.at = now;
    // Rows are written over the spare rows of an earlier snapshot. Rows hold times, not ages, so a
    // row that the same record wrote, whose aside part did not change since, keeps what it took
    // from there; only the small fields in front are written again.
    s.peers = std::move(spareRows_);
    s.peers.reserve(linked_.size() + shownUnlinked_.size());
    std::size_t rows = 0;
    // Brings the next row up to date for `p` and returns it; it counts once `rows` moves past it.
    const auto row = [&](const Peer& p) -> MeshPeer& {
        if (rows == s.peers.size()) s.peers.emplace_back();
        MeshPeer& r = s.peers[rows];
        if (r.key != p.key) r.key = p.key;
        r.presenceAt = p.presenceAt;
        r.channel = p.channel;
        r.position = p.position;
        r.linked = p.linked;
        r.linkedAt = p.linkedAt;
        r.viaRelay = p.relay.has_value();
        if (r.relay != p.relay) r.relay = p.relay;
        r.onLAN = p.lan;
        r.relays = p.relays;
        r.endpoint = p.endpoint;
        r.lastHeard = p.lastHeard;
        r.archives = p.archives;
        const bool kept = r.writtenFrom == p.asideStamp();
        // A time that reaches showed keeps it shown until it grows too old; clocks never go back,
        // but a row is never trusted across one that did.
        if (kept && now >= r.reachesAt && now - r.reachesOldest < tuning_.reachesKept) return r;
        const Peer::Aside& a = p.aside();
        if (!kept) {
            r.card = a.card;
            r.presence = a.presence;
            r.rtt = a.rtt;
            r.clockOffset = a.offset;
            r.source = a.source;
            r.writtenFrom = p.asideStamp();
        }
        r.reaches.clear();
        r.reachesAt = now;
        r.reachesOldest = std::numeric_limits<double>::infinity();
        for (const auto& [reached, at] : a.reaches)
            if (now - at < tuning_.reachesKept) {
                r.reaches.push_back(reached);
                r.reachesOldest = std::min(r.reachesOldest, at);
            }
        return r;
    };
    std::vector<double> offsets;
    for (const Peer* p : linked_) {
        const MeshPeer& r = row(*p);
        if (!r.card) continue;
        ++rows;
        ++s.linked;
        if (r.clockOffset && std::fabs(*r.clockOffset) <= tuning_.maxClockOffset &&
            r.card->role != NodeRole::observer)
            offsets.push_back(*r.clockOffset);
    }
    std::vector<Peer*> stale;
    for (Peer* p : shownUnlinked_) {
        if (now - p->lastHeard < tuning_.shownUnlinkedFor) {
            row(*p);
            ++rows;
        } else
            stale.push_back(p);
    }
    for (Peer* p : stale)
        shownUnlinked_.set(*p, false);
    s.peers.resize(rows);
    if (!offsets.empty()) {
        std::sort(offsets.begin(), offsets.end());
        s.clockOffset = offsets[offsets.size() / 2] * 0.5;
    }
    std::lock_guard guard(snapshotLock_);
    std::swap(snapshot_, s);
    spareRows_ = std::move(s.peers);
}

} // namespace voveravu
