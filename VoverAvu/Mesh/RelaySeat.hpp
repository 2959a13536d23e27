// The relay's side of one seat, and the client's lease on a seat at a relay: plain values kept in
// the mesh node's `seats` and `leases` maps and touched only on its queue.
#pragma once

#include "VoverAvu/Mesh/MeshTuning.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>

namespace voveravu {

// One seat held by a directly linked peer: a byte bucket and a packet bucket refilled at the seat's
// allowance, a quarter of each kept back for important packets.
struct RelaySeat {
    static constexpr double lifetime = 90;
    static constexpr double bytesPerPacket = 64;
    static constexpr double reserve = 0.25;
    static constexpr std::size_t maxTargets = 256;

    double allowance = 0;
    double tokens = 0;
    double packets = 0;
    double filledAt = 0;
    std::map<Bytes, double> sentTo;
    double renewedAt = 0;
    std::int64_t carried = 0;
    std::int64_t dropped = 0;

    RelaySeat() = default;
    RelaySeat(double allowance, double now)
        : allowance(allowance), tokens(2 * allowance), packets(2 * allowance / bytesPerPacket), filledAt(now),
          renewedAt(now) {}

    bool isExpired(double now) const { return now - renewedAt > lifetime; }
    bool hasSent(const Bytes& key, double now) const {
        auto it = sentTo.find(key);
        return it != sentTo.end() && now - it->second < 60;
    }
    bool admit(std::int64_t bytes, bool important, double now);
    void noteSent(const Bytes& key, double now);
};

// Why a relay did not carry a packet; on the wire, the position plus one.
enum class RelayRefusal : std::uint8_t { unreachable = 1, noSeat = 2, full = 3 };
inline std::uint8_t toRaw(RelayRefusal r) {
    return static_cast<std::uint8_t>(r);
}

struct RelayLease {
    bool wanted = false;
    std::int64_t unseated = 0;
    double heardAt = longAgo;
    bool granted = false;
    double askedAt = longAgo;
    double until = 0;
    double refusedUntil = longAgo;
};

} // namespace voveravu
