// Health: the NAT kind judged from what peers report seeing, the one-look health summary, and the
// snapshot published every 0.2 s for other threads.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include <sys/mman.h>

namespace voveravu {

NATKind MeshNode::natKind() const {
    // Asked for every snapshot: a relay that strangers greet is open, and one seen at a single
    // address (by every linked peer, thousands on a busy relay) needs no union of the reporters.
    if (unsolicitedAt_ && clock_() - *unsolicitedAt_ < tuning_.unsolicitedShowsOpen) return NATKind::open;
    const std::set<Bytes>* only = nullptr;
    std::size_t reported = 0, most = 0;
    for (const auto& [endpoint, keys] : selfSeen_) {
        if (!endpoint.isV4() || endpoint.isPrivate()) continue;
        ++reported;
        most = std::max(most, keys.size());
        only = &keys;
    }
    if (reported <= 1) return only && only->size() >= 2 ? NATKind::easy : NATKind::unknown;
    std::set<Bytes> reporters;
    for (const auto& [endpoint, keys] : selfSeen_)
        if (endpoint.isV4() && !endpoint.isPrivate()) reporters.insert(keys.begin(), keys.end());
    if (reporters.size() < 2) return NATKind::unknown;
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
        if (p->isAnchor()) ++h.anchors;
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

namespace {

// A time a little before `at`, so that a look scheduled for it never comes after the moment a test
// of the form `now - since < span` (with at = since + span) first fails, whatever the rounding.
double aLittleBefore(double at) {
    if (!std::isfinite(at)) return at;
    return at - 4 * (std::nextafter(at, std::numeric_limits<double>::infinity()) - at);
}

// Keeps `p` in `due` under the time in its place `until` (infinity: not in it). A time that is no
// number is taken as now: the look then finds what holds.
void dueAt(std::set<std::pair<double, PeerRecord*>>& due, double PeerRecord::Places::*until, PeerRecord& p,
           double at) {
    if (std::isnan(at)) at = -std::numeric_limits<double>::infinity();
    double& held = p.places.*until;
    if (held == at) return;
    if (held != std::numeric_limits<double>::infinity()) due.erase({held, &p});
    held = at;
    if (at != std::numeric_limits<double>::infinity()) due.insert({at, &p});
}

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

void MeshNode::placeRow(Peer& p, bool shown) {
    constexpr double never = std::numeric_limits<double>::infinity();
    Peer::Places& at = p.places;
    const Peer::Aside& a = std::as_const(p).aside();
    const bool linkedRow = shown && at.linked >= 0;
    if (at.linkedRow != linkedRow) {
        linkedRows_ += linkedRow ? 1 : -1;
        at.linkedRow = linkedRow;
    }
    if (!std::isnan(at.offsetCounted)) offsets_.erase(at.offsetCounted);
    at.offsetCounted = std::numeric_limits<double>::quiet_NaN();
    if (linkedRow && a.offset && std::fabs(*a.offset) <= tuning_.maxClockOffset && a.card &&
        a.card->role != NodeRole::observer) {
        at.offsetCounted = *a.offset;
        offsets_.insert(*a.offset);
    }
    if (shown && at.row < 0) {
        rowed_.set(p, true);
    } else if (!shown && at.row >= 0) {
        // The last row moves into the one that goes.
        const auto gone = static_cast<std::uint32_t>(at.row);
        rowed_.set(p, false);
        if (gone < rowed_.size()) rowsMarked_.push_back(gone);
    }
    if (shown) rowsMarked_.push_back(static_cast<std::uint32_t>(at.row));
    dueAt(shownDue_, &Peer::Places::shownUntil, p,
          at.shown >= 0 ? aLittleBefore(p.lastHeard + tuning_.shownUnlinkedFor) : never);
    if (!shown) dueAt(reachesDue_, &Peer::Places::reachesUntil, p, never);
}

void MeshNode::takeChanges() {
    for (Peer* p : changes_) {
        if (!p) continue; // dropped since
        p->untouch();
        const bool linkedShown = p->places.linked >= 0 && std::as_const(*p).aside().card;
        placeRow(*p, linkedShown || p->places.shown >= 0);
    }
    changes_.clear();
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
    s.itemBytesHeld = store_.held();
    fillRelaySnapshot(s);
    fillDefenceSnapshot(s);
    s.health = health();
    fillArchiveSnapshot(s, now);
    s.at = now;

    // Which records have rows: those written since the last snapshot, the unlinked ones grown too
    // long unheard to show, and those whose rows show a link grown too old to show.
    takeChanges();
    while (!shownDue_.empty() && shownDue_.begin()->first <= now) {
        Peer& p = *shownDue_.begin()->second;
        shownDue_.erase(shownDue_.begin());
        p.places.shownUntil = std::numeric_limits<double>::infinity();
        if (!(now - p.lastHeard < tuning_.shownUnlinkedFor)) shownUnlinked_.set(p, false);
        p.touch();
    }
    while (!reachesDue_.empty() && reachesDue_.begin()->first <= now) {
        Peer& p = *reachesDue_.begin()->second;
        reachesDue_.erase(reachesDue_.begin());
        p.places.reachesUntil = std::numeric_limits<double>::infinity();
        p.touch();
    }
    takeChanges();

    // Rows are written over those of the snapshot before the published one, which had the same
    // order: only the rows marked since it are written again. Rows hold times, not ages, so a row
    // that the same record wrote, whose aside part did not change since, keeps what it took from
    // there; only the small fields in front are written again. Clocks never go back, but the rows
    // are never trusted across one that did.
    if (now < lastRowsAt_) wholeWrites_ = 2;
    lastRowsAt_ = now;
    s.peers = std::move(spareRows_);
    const std::size_t rows = rowed_.size();
    s.peers.resize(rows);
    std::vector<std::uint32_t> marked;
    if (wholeWrites_ > 0) {
        --wholeWrites_;
        marked.resize(rows);
        for (std::size_t i = 0; i < rows; ++i)
            marked[i] = static_cast<std::uint32_t>(i);
    } else {
        marked = rowsMarkedBefore_;
        marked.insert(marked.end(), rowsMarked_.begin(), rowsMarked_.end());
        std::sort(marked.begin(), marked.end());
        marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    }
    std::swap(rowsMarkedBefore_, rowsMarked_);
    rowsMarked_.clear();
    for (const std::uint32_t at : marked) {
        if (at >= rows) break;
        Peer& p = *rowed_[at];
        MeshPeer& r = s.peers[at];
        writeRow(r, p, now);
        // The row is looked at again once the oldest link it shows grows too old to show.
        if (r.reachesOldest != std::numeric_limits<double>::infinity())
            dueAt(reachesDue_, &Peer::Places::reachesUntil, p,
                  std::min(p.places.reachesUntil, aLittleBefore(r.reachesOldest + tuning_.reachesKept)));
    }
    s.linked = linkedRows_;
    if (!offsets_.empty()) s.clockOffset = offsets_.median() * 0.5;
    assert(rowsAgreeWithTable(s, now) && "every writer of a field a row shows touches its record");
    std::lock_guard guard(snapshotLock_);
    std::swap(snapshot_, s);
    spareRows_ = std::move(s.peers);
}

void MeshNode::writeRow(MeshPeer& r, const Peer& p, double now) const {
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
    // A time that reaches showed keeps it shown until it grows too old; clocks never go back, but
    // a row is never trusted across one that did.
    if (kept && now >= r.reachesAt && now - r.reachesOldest < tuning_.reachesKept) return;
    const Peer::Aside& a = p.aside();
    if (!kept) {
        a.card.copyTo(r.card);
        a.presence.copyTo(r.presence);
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
}

bool MeshNode::rowsAgreeWithTable(const MeshSnapshot& s, double now) const {
    std::int64_t shown = 0, linked = 0;
    std::vector<double> offsets;
    for (const auto& [key, p] : peers_) {
        const Peer::Aside& a = p.aside();
        const bool linkedRow = p.places.linked >= 0 && a.card;
        if (p.places.shown >= 0 && !(now - p.lastHeard < tuning_.shownUnlinkedFor)) return false;
        if ((linkedRow || p.places.shown >= 0) != (p.places.row >= 0)) return false;
        if (p.places.row < 0) continue;
        ++shown;
        if (!linkedRow) continue;
        ++linked;
        if (a.offset && std::fabs(*a.offset) <= tuning_.maxClockOffset && a.card->role != NodeRole::observer)
            offsets.push_back(*a.offset);
    }
    if (static_cast<std::size_t>(shown) != s.peers.size() || linked != s.linked) return false;
    std::sort(offsets.begin(), offsets.end());
    if (!offsets.empty() && offsets[offsets.size() / 2] * 0.5 != s.clockOffset) return false;
    for (std::size_t i = 0; i < s.peers.size(); ++i) {
        const MeshPeer& r = s.peers[i];
        const Peer& p = *rowed_[i];
        const Peer::Aside& a = p.aside();
        std::vector<Bytes> reaches;
        for (const auto& [reached, at] : a.reaches)
            if (now - at < tuning_.reachesKept) reaches.push_back(reached);
        const bool fronts = r.key == p.key && same(r.presenceAt, p.presenceAt) && r.channel == p.channel &&
                            same(r.position, p.position) && r.linked == p.linked &&
                            same(r.linkedAt, p.linkedAt) && r.viaRelay == p.relay.has_value() &&
                            r.relay == p.relay && r.onLAN == p.lan && r.relays == p.relays &&
                            r.endpoint == p.endpoint && same(r.lastHeard, p.lastHeard) &&
                            r.archives == p.archives;
        const bool asides = r.card == a.card && r.presence == a.presence && r.rtt == a.rtt &&
                            r.clockOffset == a.offset && r.source == a.source && r.reaches == reaches;
        if (!fronts || !asides) return false;
    }
    return true;
}

} // namespace voveravu
