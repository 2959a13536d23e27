/*
 * Keeps both sides of relaying as time-stamped tables: seats granted to peers, and leases on other
 * relays. On the relay side request fills the seat table, carry charges a packet to one seat's
 * buckets, and expireSeats prunes. On the client side granted, denied and unseated record a
 * relay's answers in its lease, which mayAsk, holds and the other queries read back. Nothing here
 * reads a clock or sends: callers pass in now, and since stored times are compared with it, it
 * must come from one clock.
 */
#include "VoverAvu/Mesh/Relays.hpp"

#include "VoverAvu/Mesh/Guard.hpp"
#include "VoverAvu/Mesh/MeshTuning.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <algorithm>
#include <limits>

namespace voveravu {

Relays::Relays(const MeshTuning& tuning, std::int64_t allowance, std::int64_t budget)
    : tuning_(tuning), allowance_(allowance), budget_(budget), lastRelayAt_(longAgo) {}

bool Relays::isImportant(ByteView packet) {
    // A packet too short for the three header bytes, or without the link magic, counts as
    // important.
    return packet.size() < 3 || packet[0] != Wire::magic0 || packet[1] != Wire::linkMagic1 ||
           packet[2] != toRaw(Wire::LinkKind::presence);
}

void Relays::setBudget(std::int64_t bytesPerSecond) {
    budget_ = std::max<std::int64_t>(0, bytesPerSecond);
}

std::int64_t Relays::allowance() const {
    return std::min<std::int64_t>(allowance_, std::numeric_limits<std::uint32_t>::max());
}

std::int64_t Relays::capacity(bool willRelay) const {
    const std::int64_t each = allowance();
    // Testing each first also avoids a division by zero. A budget of 100000 at 30000 each gives 3
    // seats, the remainder unused.
    return willRelay && each >= 1 ? budget_ / each : 0;
}

std::optional<RelayGrant> Relays::request(const Bytes& from, bool willRelay, double now) {
    const auto held = static_cast<std::int64_t>(seats_.size());
    const auto room = capacity(willRelay);
    auto seat = seats_.find(from);
    if (seat != seats_.end()) {
        // held includes this seat, so a holder still renews when held equals room, while a
        // newcomer needs held below room: with 3 of 3 taken, the holder renews and the newcomer is
        // refused.
        if (held > room) {
            seats_.erase(seat);
            stats_.refused += 1;
            return std::nullopt;
        }
        seat->second.renewedAt = now;
    } else if (held < room) {
        seats_.emplace(from, RelaySeat(static_cast<double>(allowance()), now));
    } else {
        stats_.refused += 1;
        return std::nullopt;
    }
    return RelayGrant{static_cast<std::uint32_t>(allowance()), tuning_.seatSeconds};
}

bool Relays::mayRefuse(const Bytes& to, double now) {
    auto last = lastRefusalSent_.find(to);
    if (last != lastRefusalSent_.end() && now - last->second <= tuning_.refusalGap) return false;
    // Only a permitted refusal moves the time, so repeated requests do not prolong the wait.
    lastRefusalSent_[to] = now;
    return true;
}

Relays::Carry Relays::carry(const Bytes& from, const Bytes& target, ByteView inner, bool willRelay,
                            Guard& guard, double now) {
    RelaySeat* owner = nullptr;
    const auto fromSeat = seats_.find(from);
    if (fromSeat != seats_.end()) {
        owner = &fromSeat->second;
    } else if (auto targetSeat = seats_.find(target); targetSeat != seats_.end()) {
        // A signed packet is judged by the guard as a greeting; an unsigned one passes only if the
        // seat holder sent to this sender within the last 60 seconds, as noteSent recorded.
        const bool covered = Wire::isSigned(inner) ? guard.mayRelayGreeting(from, target, now)
                                                   : targetSeat->second.hasSent(from, now);
        if (covered) {
            if (!guard.mayRelayReply(from, now)) {
                stats_.dropped += 1;
                return Carry::dropped;
            }
            owner = &targetSeat->second;
        }
    }
    // With no seat to charge, the answer tells the sender whether asking for one could succeed.
    if (!owner)
        return static_cast<std::int64_t>(seats_.size()) < capacity(willRelay) ? Carry::noSeat : Carry::full;
    RelaySeat& seat = *owner;
    if (!seat.admit(static_cast<std::int64_t>(inner.size()), isImportant(inner), now)) {
        stats_.dropped += 1;
        return Carry::dropped;
    }
    // Noted only after admission and only for the sender's own seat, since this record is what
    // lets the target's unsigned replies through.
    if (fromSeat != seats_.end()) seat.noteSent(target, now);
    carried_ += static_cast<std::int64_t>(inner.size());
    lastRelayAt_ = now;
    return Carry::carried;
}

void Relays::expireSeats(const std::function<bool(const Bytes&)>& gone, double now) {
    std::erase_if(seats_, [&](const auto& kv) { return kv.second.isExpired(now) || gone(kv.first); });
    std::erase_if(lastRefusalSent_, [&](const auto& kv) { return !(now - kv.second < tuning_.refusalKept); });
}

bool Relays::relayedLately(double now) const {
    return now - lastRelayAt_ < tuning_.relayingShownFor;
}

void Relays::fillSnapshot(MeshSnapshot& s, bool willRelay) const {
    s.relay.seats = capacity(willRelay);
    s.relay.taken = static_cast<std::int64_t>(seats_.size());
    s.relay.refused = stats_.refused;
    s.relay.dropped = stats_.dropped;
    for (const auto& [key, seat] : seats_)
        s.relay.carriedBy[key] = seat.carried;
}

bool Relays::mayAsk(const Bytes& relay, double now) const {
    auto it = leases_.find(relay);
    if (it == leases_.end()) return true;
    return !(it->second.refusedUntil > now || now - it->second.askedAt <= tuning_.askGap);
}

void Relays::noteAsked(const Bytes& relay, double now) {
    leases_[relay].askedAt = now;
}

void Relays::granted(const Bytes& from, std::uint16_t seconds, double now) {
    RelayLease& lease = leases_[from];
    lease.unseated = 0;
    lease.heardAt = now;
    lease.granted = true;
    lease.until = now + seconds;
    lease.refusedUntil = longAgo;
}

void Relays::denied(const Bytes& from, double now) {
    RelayLease& lease = leases_[from];
    lease.granted = false;
    lease.refusedUntil = now + tuning_.refusedFor;
}

bool Relays::unseated(const Bytes& from, std::int64_t limit, bool strict, double now) {
    RelayLease& lease = leases_[from];
    lease.unseated += 1;
    lease.heardAt = now;
    // wanted latches: a later grant resets the count but not this flag. With limit 3 and not
    // strict, the first two answers return false and the third true.
    if (lease.unseated >= limit || strict) lease.wanted = true;
    return lease.wanted;
}

bool Relays::isRefused(const Bytes& relay, double now) const {
    auto it = leases_.find(relay);
    return it != leases_.end() && it->second.refusedUntil > now;
}

bool Relays::holds(const Bytes& relay, double now) const {
    auto it = leases_.find(relay);
    // With until at 1000 and leaseRenewal 30, the lease holds up to 970 and is due for renewal
    // after that.
    return it != leases_.end() && it->second.granted && it->second.until - now >= tuning_.leaseRenewal;
}

std::set<Bytes> Relays::wantedAmong(const std::set<Bytes>& inUse) const {
    std::set<Bytes> want;
    for (const auto& [key, lease] : leases_)
        if (lease.wanted && inUse.count(key)) want.insert(key);
    return want;
}

void Relays::tidyLeases(const std::set<Bytes>& want, double now) {
    std::erase_if(leases_, [&](const auto& kv) {
        // A lease still under refusal is kept even when unwanted, because erasing it would make
        // mayAsk forget the refusal.
        if (want.count(kv.first) || kv.second.refusedUntil > now) return false;
        return now - std::max(kv.second.heardAt, kv.second.askedAt) > tuning_.leaseQuietFor;
    });
}

bool Relays::refusedNow(double now) const {
    for (const auto& [key, lease] : leases_)
        if (lease.refusedUntil > now) return true;
    return false;
}

bool Relays::grantedNow(double now) const {
    for (const auto& [key, lease] : leases_)
        if (lease.granted && lease.until > now) return true;
    return false;
}

bool Relays::upkeepDue(double now) {
    if (!(now - lastUpkeep_ > tuning_.relayUpkeepEvery)) return false;
    // A true answer starts the next interval, so a second call at the same time returns false.
    lastUpkeep_ = now;
    return true;
}

} // namespace voveravu
