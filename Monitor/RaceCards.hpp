// What the races pane shows: one block per race group (its heading line) holding one card per race
// (badge, people and bots, then the first standings or, before any exist, the riders). Plain texts
// computed from the model's race groups on every redraw; the window only draws them. Main thread
// only (it reads the language).
#pragma once

#include "Monitor/RaceView.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

struct RaceCards {
    RaceCards() = delete;

    // A card lists at most this many standings.
    static constexpr std::size_t maxStandings = 15;
    static constexpr std::string_view noRaces =
        "No races running. The calendar puts one on every hour; riders show up here when they join.";
};

struct StandingLine {
    std::string id;
    std::string position;
    std::string rider; // flag, a space, the name
    bool isBot = false;
    std::optional<std::string> category{}; // only where it tells something: cyan
    std::optional<std::string> points{};   // only in races that score points: green
    std::string result;                    // finish time, distance ridden or the lap of elimination

    bool operator==(const StandingLine&) const = default;
};

struct RaceCard {
    std::uint64_t id = 0;
    // "CAT A" on the category's colour; without a category "OPEN" for a calendar race, else the
    // race's own title, uncoloured.
    std::string badge;
    std::optional<rovancore::RiderCategory> category{}; // the badge's fill and the card's border
    std::string peopleAndBots;                          // "3 people · 1 bots"
    std::optional<std::string> course{};                // private races only: where it is ridden
    std::vector<StandingLine> standings{};              // the first maxStandings
    std::vector<std::string> riders{};                  // only while there are no standings

    bool operator==(const RaceCard&) const = default;
};

struct RaceGroupCard {
    std::string id;
    std::string title;
    std::string place;  // map and course
    std::string riders; // "12 riders in 4 categories"
    // "starts in 1:30" before the start, else the race time, standing at the last finish once
    // every category is over.
    std::optional<std::string> clock{};
    std::vector<RaceCard> races{};

    bool operator==(const RaceGroupCard&) const = default;
};

// What a standing shows as its result: the finish time; else "out lap N" for an elimination; else
// the distance ridden, "12.4 km".
std::string standingResult(const rovancore::Standing& standing);

RaceCard raceCard(const RaceView& race);
RaceGroupCard raceGroupCard(const RaceGroup& group);
std::vector<RaceGroupCard> raceGroupCards(const std::vector<RaceGroup>& groups);

} // namespace monitor
