// Peers and rows for the monitor's rider tests: a rider peer that becomes a row unless the test
// changes it, and a row with only the fields the grouping code reads.
#pragma once

#include "Monitor/RiderRow.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <cstdint>
#include <string>

namespace rovantest {

// 32 key bytes that differ in their first four by n.
inline voveravu::Bytes riderKey(std::uint32_t n) {
    voveravu::Bytes key(32, 0xA5);
    for (int i = 0; i < 4; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    return key;
}

inline rovancore::PeerSnapshot riderPeer(std::uint32_t n, std::uint8_t map = 1) {
    rovancore::PeerSnapshot peer;
    peer.key = riderKey(n);
    rovanwire::PeerCard card;
    card.name = "Rider" + std::to_string(n);
    card.flag = "FR";
    card.category = "B";
    card.massKg = 70;
    card.app = "rovan/1.1";
    peer.card = card;
    rovanwire::RiderState state;
    state.map = map;
    state.s = 100;
    state.progress = 2500;
    state.speed = 10;
    state.power = 244;
    peer.state = state;
    peer.stateAge = 1;
    peer.connected = true;
    return peer;
}

inline monitor::RiderRow row(std::string key, std::int64_t map, double progressKm, double speedKph = 36) {
    monitor::RiderRow r;
    r.key = std::move(key);
    r.mapIndex = map;
    r.progressKm = progressKm;
    r.speedKph = speedKph;
    return r;
}

} // namespace rovantest
