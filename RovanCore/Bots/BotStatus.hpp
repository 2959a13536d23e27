// One row of the bots pane: what a running bot is doing, as the bot engine last published it. A
// plain value, built on the engine's queue and copied to any thread.
#pragma once

#include "RovanCore/Bots/BotActivity.hpp"
#include "RovanCore/Bots/BotArchetype.hpp"
#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Bots/RaceTactic.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rovancore {

struct BotStatus {
    std::string id;      // the bot's public key in lower-case hex; the row's identity
    std::string shortID; // four upper-case hex digits of the key
    std::string name;
    std::string flag;
    BotStyle style = BotStyle::allRounder;
    double wkg = 0;
    std::string category; // "A" to "D"
    std::string mapID;
    std::string mapName;
    BotActivity activity = BotActivity::freeRide;
    // The event's title while not free riding; "Going to " and the planned event's title in lower
    // case while free riding with a plan; else none.
    std::optional<std::string> event{};
    double speedKph = 0;
    std::int64_t power = 0; // watts, rounded half away from zero
    std::int64_t lap = 0;
    double matches = 0;                  // share of the W' reserve left, 0 ... 1
    std::int64_t links = 0;              // connected peers of the bot's node, 0 until counted
    std::optional<std::int64_t> place{}; // its finishing place, else its standing in its race
    std::optional<RiderGender> gender{};
    std::optional<AgeBand> ageBand{};
    bool fill = false; // made to fill one race
    std::optional<RaceTactic> tactic{};
    std::optional<BotArchetype> archetype{};

    bool operator==(const BotStatus&) const = default;
    std::size_t hash() const;
};

} // namespace rovancore

template <> struct std::hash<rovancore::BotStatus> {
    std::size_t operator()(const rovancore::BotStatus& status) const { return status.hash(); }
};
