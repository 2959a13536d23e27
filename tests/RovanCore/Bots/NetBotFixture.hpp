// Net bots for tests: fixed identities, so every run builds the same bots, each on its own node.
// A fleet alone keeps its nodes unstarted on an in-memory network, so nothing is sent; a fleet
// given a peer world puts its bots' nodes into that world, started, to be linked with listeners.
#pragma once

#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <memory>
#include <optional>
#include <string>

namespace rovantest {

inline constexpr double day0 = 1'790'000'000; // a Tuesday in 2026, seconds since 1970

inline std::string home() {
    return rovancore::MapLibrary::multiplayerIDs().front();
}

// A fixed identity per number.
inline voveravu::Identity identityOf(int n) {
    voveravu::Bytes raw(voveravu::Identity::exportedSize, 0);
    for (std::size_t i = 0; i < 32; ++i)
        raw[i] = static_cast<std::uint8_t>((n * 131 + static_cast<int>(i) * 7 + 11) & 0xFF);
    raw[31] = static_cast<std::uint8_t>(n);
    raw[30] = static_cast<std::uint8_t>(n >> 8);
    return *voveravu::Identity::fromExported(raw);
}

inline rovancore::BotRecord recordOf(const voveravu::Identity& identity, rovancore::BotStyle style,
                                     rovancore::RiderGender gender = rovancore::RiderGender::man) {
    rovancore::BotRecord record;
    record.key = voveravu::base64Encode(identity.exported());
    record.name = "Quorra Testrider";
    record.flag = "NO";
    record.style = style;
    record.seed = 0.5;
    record.gender = gender;
    return record;
}

struct Fleet {
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0.01, 0, 0, 97);
    PeerWorld* world = nullptr;

    std::shared_ptr<rovancore::PeerNode> node(const voveravu::Identity& identity,
                                              const rovanwire::PeerCard& card) {
        if (world) return world->add(PeerWorld::quiet(), card.name, nullptr, identity).node;
        return rovancore::PeerNode::make(
            identity, card, PeerWorld::quiet(),
            net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
            std::make_shared<voveravu::ManualQueue>(), [] { return 0.0; }, [] { return day0; });
    }

    std::unique_ptr<rovancore::NetBot> bot(const rovancore::BotRecord& record, double wkg, double now = day0,
                                           std::optional<std::string> homeMap = {},
                                           std::optional<rovancore::NetBot::Fill> fill = {},
                                           std::optional<std::int64_t> age = {}) {
        const auto identity = *record.identity();
        const auto card = rovancore::NetBot::makeCard(record, identity, wkg, "AB12",
                                                      rovanwire::VoverAvuwork::test, age, fill);
        return std::make_unique<rovancore::NetBot>(record, identity, node(identity, card), wkg,
                                                   homeMap.value_or(home()), card, now, fill);
    }
    std::unique_ptr<rovancore::NetBot> bot(int n, rovancore::BotStyle style, double wkg, double now = day0) {
        return bot(recordOf(identityOf(n), style), wkg, now);
    }
};

} // namespace rovantest
