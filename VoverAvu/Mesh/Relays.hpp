// Relaying on a node: the seats the node grants to directly linked peers and what it carries for
// them, and the leases it holds on other relays to reach peers it cannot reach directly. Owns the
// seat and lease tables and answers what to do with a request, a packet to carry or a relay's
// answer; the node looks up its peers, sends and unlinks. Plain value, on the node's queue only.
#pragma once

#include "VoverAvu/Mesh/MeshTypes.hpp"
#include "VoverAvu/Mesh/RelaySeat.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace voveravu {

class Guard;
struct MeshTuning;

class Relays {
public:
    // `allowance` is each seat's byte rate, `budget` all seats' together.
    Relays(const MeshTuning& tuning, std::int64_t allowance, std::int64_t budget);

    // The relay's side

    void setBudget(std::int64_t bytesPerSecond);
    // The seat's allowance as the grant carries it (32 bits: a larger setting is held at what the
    // field can say).
    std::int64_t allowance() const;
    // Seats the budget holds at each seat's allowance; none when the node does not relay.
    std::int64_t capacity(bool willRelay) const;

    // A seat request from a directly linked peer: renewed or granted (the grant to send), else
    // refused for a full relay (a held seat over capacity is given up).
    std::optional<RelayGrant> request(const Bytes& from, bool willRelay, double now);
    // Whether a refusal may go to `to` now (at most one a second), noted when so.
    bool mayRefuse(const Bytes& to, double now);

    // Whether a carried packet may use the seat's reserve: everything but presence frames.
    static bool isImportant(ByteView packet);

    enum class Carry { carried, dropped, noSeat, full };
    // A packet `inner` from `from` for `target` (a direct peer): carried on the sender's seat, or
    // as a greeting or reply to a seat holder (within the guard's budgets), else refused.
    Carry carry(const Bytes& from, const Bytes& target, ByteView inner, bool willRelay, Guard& guard,
                double now);
    void seatBanned(const Bytes& key) { seats_.erase(key); }
    // Drops expired seats and the seats whose holder `gone` says is no longer directly linked.
    void expireSeats(const std::function<bool(const Bytes&)>& gone, double now);
    void countRefused() { stats_.refused += 1; }

    const std::map<Bytes, RelaySeat>& seats() const { return seats_; }
    const RelayStats& stats() const { return stats_; }
    std::int64_t carried() const { return carried_; }
    bool relayedLately(double now) const;
    void fillSnapshot(MeshSnapshot& snapshot, bool willRelay) const;

    // The client's side

    // Whether a seat may be asked of `relay` now (not refused lately, not asked a moment ago).
    bool mayAsk(const Bytes& relay, double now) const;
    void noteAsked(const Bytes& relay, double now);
    void granted(const Bytes& from, std::uint16_t seconds, double now);
    void denied(const Bytes& from, double now);
    // The relay had no seat of ours for a packet; true when we now want one (after `limit` such
    // answers, or at once behind a strict NAT).
    bool unseated(const Bytes& from, std::int64_t limit, bool strict, double now);
    bool isRefused(const Bytes& relay, double now) const;
    // Whether the lease at `relay` is granted with enough time left not to renew it yet.
    bool holds(const Bytes& relay, double now) const;
    // Relays whose lease we wanted for a peer we reach through them.
    std::set<Bytes> wantedAmong(const std::set<Bytes>& inUse) const;
    // Drops the leases neither wanted nor refused that were quiet a while.
    void tidyLeases(const std::set<Bytes>& want, double now);
    void clearLeases() { leases_.clear(); }
    bool refusedNow(double now) const;
    bool grantedNow(double now) const;
    const std::map<Bytes, RelayLease>& leases() const { return leases_; }

    // Relayed links near us on our channel (their presence goes more often)

    void setNear(std::set<Bytes> keys) { nearRelayed_ = std::move(keys); }
    bool isNear(const Bytes& key) const { return nearRelayed_.count(key) != 0; }

    // The node's relay upkeep runs every so often.
    bool upkeepDue(double now);

private:
    friend struct MeshNodeTestAccess;

    const MeshTuning& tuning_;
    const std::int64_t allowance_;
    std::int64_t budget_;
    RelayStats stats_;
    std::int64_t carried_ = 0;
    double lastRelayAt_;
    double lastUpkeep_ = 0;
    std::set<Bytes> nearRelayed_;
    std::map<Bytes, RelaySeat> seats_;
    std::map<Bytes, RelayLease> leases_;
    std::map<Bytes, double> lastRefusalSent_;
};

} // namespace voveravu
