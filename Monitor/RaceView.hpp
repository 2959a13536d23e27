#pragma once
// A race as the monitor shows it: built on every read from the calendar, the rider rows and what
// the network reported about the race. Nothing here is stored.

#include "Monitor/RiderRow.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <algorithm>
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

// The race's people and bots, counted as riderCount counts them.
struct PeopleAndBots {
    std::int64_t people = 0, bots = 0;
};
inline PeopleAndBots peopleAndBotsIn(const RaceView& race) {
    PeopleAndBots count;
    if (race.standings.empty())
        for (const RiderRow& row : race.riders)
            ++(row.isBot ? count.bots : count.people);
    else
        for (const rovancore::Standing& standing : race.standings)
            ++(standing.isBot ? count.bots : count.people);
    return count;
}

// Every rider in the standings has crossed the line or is out: the race is over, whoever is still
// on its course.
inline bool raceOver(const RaceView& race) {
    return !race.standings.empty() &&
           std::all_of(race.standings.begin(), race.standings.end(), [](const rovancore::Standing& s) {
               return s.time.has_value() || s.eliminatedOnLap.has_value();
           });
}

// The race clock at its last finish, where the clock of a race that is over stands.
inline double lastFinish(const RaceView& race) {
    double last = 0;
    for (const rovancore::Standing& standing : race.standings)
        last = std::max(last, standing.time.value_or(0));
    return last;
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
