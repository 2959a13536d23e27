// Which race messages to count: crossings, results and starts about the tracked race count only
// from riders seen in it, that is whose live state names the race. Messages of riders not yet seen
// are held, within fixed limits, and handed out once their rider is seen; other races' messages
// and other kinds of event pass untouched. One value tracks one race: a call with another race
// number forgets everything. A plain value without locks, used from one thread by its owner.
//
// Bounded by what peers can make it hold: at most maxWaiting events in all (maxWaitingEach per
// sender), each one decoded message that passed the wire's caps. An event is under 512 bytes
// (424 on x86-64); the largest message, a result, adds at most 480 bytes of texts on the heap, and
// the sender's key 32. With allocator overhead, list slack and one map node per sender that is
// under 2 KiB an event, so under 1 MiB for a full value.
#pragma once

#include "RovanCore/Multiplayer/Network/NetEvent.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace rovancore {

struct RaceEntrants {
    static constexpr std::int64_t maxWaiting = 512;
    static constexpr std::int64_t maxWaitingEach = 64;

    std::uint64_t race = 0; // 0: none
    std::set<voveravu::Bytes> seen;
    std::map<voveravu::Bytes, std::vector<NetEvent>> waiting; // per sender, in arrival order
    std::int64_t waitingCount = 0;

    // Whether the event may be used now; false when it was held (it comes back from note) or
    // dropped because the limits are reached.
    bool admit(const NetEvent& event, std::uint64_t race);
    // Marks the peers whose card is known and whose live state names the race as seen, and hands
    // out their held events once: grouped by peer in the given order, each in arrival order.
    std::vector<NetEvent> note(const std::vector<PeerSnapshot>& peers, std::uint64_t race);
    bool contains(voveravu::ByteView key) const;

private:
    void track(std::uint64_t race);
};

} // namespace rovancore
