// The relay's state and the other servers this one is linked to, each told in one line of fixed
// English for the menu-bar menu and the network pane. Pure functions of what the model holds: the
// relay settings, the relay's and the watcher's last snapshots and the router port mapping's
// state. The model's members of the same names call them on the main thread whenever a view reads
// them; nothing is stored.
#pragma once

#include "Monitor/PortMap.hpp"
#include "VoverAvu/Mesh/MeshTypes.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace rovancore {
struct NetSnapshot;
}

namespace monitor {

// What the relay lines read of the model.
struct RelayFacts {
    bool relayEnabled = false;                         // the setting that switches the relay on
    bool relayRunning = false;                         // a relay node exists (it started)
    std::uint16_t relayPort = 0;                       // the relay's UDP port
    bool opensPort = false;                            // the setting that asks the router to open the port
    PortMap::State portState{};                        // the router port mapping
    const rovancore::NetSnapshot* relaySnap = nullptr; // the relay's last snapshot; null reads as empty
    bool routerAsked = true;                           // false on loopback: no router to ask
};

// The port mapping's line on a host kept to loopback.
inline constexpr std::string_view noRouterAsked = "On loopback no router is asked";

// Linked nodes with node cards, by the kind their card names.
struct OtherNodes {
    std::int64_t servers = 0;
    std::int64_t relays = 0;
    std::int64_t tools = 0;
    std::int64_t others = 0;
    std::int64_t ledgerKeepers = 0; // of all the above, those that keep an archive
    bool operator==(const OtherNodes&) const = default;
};

// The relay's NAT is open, or the router port is open or the address direct.
bool relayReachable(voveravu::NATKind nat, const PortMap::State& portState);
bool relayReachable(const RelayFacts& facts);
// One line on the relay: off, couldn't start, on loopback, offline, blocked, reachable, or what
// stands in the way.
std::string relayStatus(const RelayFacts& facts);
// The router port mapping's sentence, shown only while the operator asks for the port and the
// mapping is not off.
std::optional<std::string> portLine(bool opensPort, const PortMap::State& portState);
// A byte count as file sizes show it (1 KB = 1000 bytes); none reads "0 KB", a number, not a word.
std::string relayedBytes(std::int64_t bytes);
// "Carrying 3 of 40 riders · 2 turned away".
std::string relaySeats(const voveravu::RelayStats& stats);
// Linked peers of the relay snapshot that carry a rider card.
std::int64_t relayRiders(const rovancore::NetSnapshot& relaySnap);
// The linked node-card peers of the watcher and relay snapshots, each key counted once (as an
// archive keeper when either snapshot saw it keep one, with the kind of its last record), leaving
// out this server's own keys.
OtherNodes otherNodes(const rovancore::NetSnapshot& watcher, const rovancore::NetSnapshot& relay,
                      const std::set<voveravu::Bytes>& ownKeys);
// "2 other Rovan Servers · 1 rovan-relay · 3 keep the ledger", or
// "No other servers or relays linked".
std::string otherNodesText(const OtherNodes& nodes);

} // namespace monitor
