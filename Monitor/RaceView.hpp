#pragma once
// A race as the monitor shows it: built on every read from the calendar, the rider rows and what
// the network reported about the race. Nothing here is stored.

#include "Monitor/RiderRow.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

struct RaceView {
    std::uint64_t id = 0; // the race number: the first 8 bytes of the race id, big-endian
    std::string title;
    std::string subtitle;
    std::optional<rovancore::EventSpec> event;  // absent for a private race
    std::vector<RiderRow> riders;               // in the order of the model's rows
    std::vector<rovancore::Standing> standings; // empty for a private race
    std::optional<double> raceTime;             // seconds since the start; absent when private
    std::string group;                          // hex race id of the calendar event, or "private-<number>"
    std::optional<rovancore::RiderCategory> category;
};

// Riders on the race's course now: what makes a race live.
inline bool underWay(const RaceView& race) {
    return !race.riders.empty();
}

// The race's riders as its texts count them: those its standings hold (on course, or finished and
// gone), the riders seen on course when it has no standings. Never "0 riders" beside a leader.
inline std::int64_t riderCount(const RaceView& race) {
    return static_cast<std::int64_t>(race.standings.empty() ? race.riders.size() : race.standings.size());
}

// The category races of one scheduled event (or one private race) under one heading.
struct RaceGroup {
    std::string id;
    std::string title;
    std::string subtitle;
    std::optional<double> raceTime;
    std::vector<RaceView> races;
};

} // namespace monitor
