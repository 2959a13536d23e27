// What a peer node reports of itself and its peers: the mesh's latest snapshot with each peer's
// game card and live rider state decoded. Built on demand from the snapshot the mesh publishes
// every 0.2 s, so taking one is cheap and may happen on any thread. Plain values.
#pragma once

#include "RovanWire/PeerCard.hpp"
#include "RovanWire/RiderState.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Mesh/MeshTypes.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace rovancore {

struct PeerSnapshot {
    voveravu::Bytes key;
    std::optional<rovanwire::PeerCard> card{};                 // decoded and plausible
    std::optional<rovanwire::RiderState> state{};              // from the presence payload
    double stateAge = std::numeric_limits<double>::infinity(); // seconds; infinite without a state
    bool connected = false;
    double linkedFor = 0;
    bool viaRelay = false;
    std::optional<voveravu::Bytes> relay{};
    bool onLAN = false;
    std::optional<voveravu::Endpoint> endpoint{};
    std::optional<double> rtt{};
    std::optional<double> clockOffset{}; // how far the peer's wall clock runs ahead of ours
    double lastHeardAge = 0;
    std::string source{};
    bool archives = false;
    std::vector<voveravu::Bytes> reaches{};
};

struct NetSnapshot {
    std::vector<PeerSnapshot> peers{};
    std::optional<voveravu::Endpoint> publicEndpoint{};
    std::uint16_t localPort = 0;
    voveravu::MainlineDHT::Stats dht{}; // both address families, see PeerNode::snapshot()
    bool dhtEnabled = false;
    std::int64_t probes = 0;
    std::int64_t connected = 0;
    std::int64_t bytesInPerSec = 0;
    std::int64_t bytesOutPerSec = 0;
    std::int64_t packetsInPerSec = 0;
    std::int64_t packetsOutPerSec = 0;
    std::int64_t relayedBytes = 0;
    std::int64_t itemBytesHeld = 0; // what the gossip store holds in memory
    double clockOffset = 0;
    bool running = false;
    std::string network{rovanwire::VoverAvuwork::main};
    voveravu::NetHealth health{};
    voveravu::RelayStats relay{};
    voveravu::ArchiveStatus archive{};
};

} // namespace rovancore
