// Peers and rows for the monitor's rider tests: a rider peer that becomes a row unless the test
// changes it, and a row with only the fields the grouping code reads.
#pragma once

#include "Monitor/RiderRow.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace rovantest {

// 2026-12-16 12:00 UTC, the moment the monitor's tests ride at.
inline constexpr double noon = 1'797'422'400;

// 32 key bytes that differ in their first four by n.
inline voveravu::Bytes riderKey(std::uint32_t n) {
    voveravu::Bytes key(32, 0xA5);
    for (int i = 0; i < 4; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    return key;
}

// The key of a server node: a rider key whose last byte differs.
inline voveravu::Bytes serverKey(std::uint32_t n) {
    voveravu::Bytes key = riderKey(n);
    key[31] = 0x5E;
    return key;
}

// A linked node with a card of role node and that node kind.
inline rovancore::PeerSnapshot serverPeer(std::uint32_t n, std::string name,
                                          std::optional<std::string> kind = "server") {
    rovancore::PeerSnapshot peer;
    peer.key = serverKey(n);
    rovanwire::PeerCard card;
    card.name = std::move(name);
    card.role = rovanwire::PeerCard::Role::node;
    card.node = std::move(kind);
    peer.card = card;
    peer.connected = true;
    return peer;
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

// A varied field of `count` riders for the riders table's tests and benchmark: people and bots (some
// this server's), every link kind, races, hidden names, courses known (1 ... 6) and unknown (70,
// 200), grades across the six bands.
inline std::vector<monitor::RiderRow> riderField(int count) {
    static const std::array<const char*, 8> names{"Ana",  "Bjørn",  "Chloé",  "Dai",
                                                  "Eero", "Fatima", "Giulia", "Hiro"};
    static const std::array<const char*, 6> flags{"🇫🇷", "🇳🇴", "🇬🇧", "🇩🇪", "🇯🇵", ""};
    static const std::array<std::int64_t, 8> courses{1, 2, 3, 4, 5, 6, 70, 200};
    std::vector<monitor::RiderRow> rows;
    for (int i = 0; i < count; ++i) {
        monitor::RiderRow r;
        char key[17];
        std::snprintf(key, sizeof key, "%08x%08x", static_cast<unsigned>(i) * 2654435761u,
                      static_cast<unsigned>(i));
        r.key = key;
        r.shortID = std::string(key).substr(0, 4);
        for (auto& c : r.shortID)
            c = static_cast<char>(c >= 'a' ? c - 32 : c);
        r.name = std::string(names[static_cast<std::size_t>(i) % names.size()]) + " " + std::to_string(i);
        r.flag = flags[static_cast<std::size_t>(i) % flags.size()];
        r.category = std::string(1, "ABCD"[i % 4]);
        r.mapIndex = courses[static_cast<std::size_t>(i) % courses.size()];
        r.mode = i % 5 == 0 ? rovancore::RideMode::scratch : rovancore::RideMode::freeRide;
        r.race = i % 5 == 0 ? 77 : 0;
        r.lap = i % 3;
        r.progressKm = (i * 37 % 4000) / 100.0;
        r.speedKph = 25 + (i % 17) * 0.9;
        r.power = 120 + i * 7 % 300;
        r.wkg = r.power / 70.0;
        r.cadence = 70 + i % 30;
        r.grade = -6 + (i * 13 % 180) / 10.0;
        r.matches = (i % 10) / 10.0;
        r.linked = i % 4 != 3;
        r.viaRelay = i % 4 == 1;
        r.onLAN = i % 4 == 2;
        if (i % 6 != 5) r.rttMs = 12 + i % 90;
        r.seenAgo = (i % 7) * 0.8;
        r.app = i % 9 == 0 ? "rovan/1.0" : "rovan/1.1";
        r.isBot = i % 4 == 0;
        r.mine = i % 8 == 0;
        if (r.isBot && i % 3 != 0) r.botStyle = static_cast<rovancore::BotStyle>(i % 7);
        if (r.isBot && !r.mine && i % 5 != 0) r.botOperator = "C0DE";
        if (i % 7 != 6) r.ageBand = static_cast<rovancore::AgeBand>(i % 6);
        r.nameHidden = i % 13 == 12;
        if (i % 11 == 4) r.flags = rovanwire::RiderState::Flags::drafting;
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace rovantest
