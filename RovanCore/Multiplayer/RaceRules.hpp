// Race scoring: the riders on a race's field with the line crossings each announced, turned into
// ordered standings with points, finish times and eliminations. Every peer runs the same pure
// functions over the crossings it holds, so peers holding the same crossings agree on places.
// Nothing is kept between calls; any thread may call at any time.
#pragma once

#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanWire/RaceMessages.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

struct EventSpec;

// One rider on a race's field as the caller sees it.
struct Entrant {
    std::string id; // standings, points and eliminations are keyed by it
    std::string name;
    std::string flag;
    std::string category; // the card's letter "A" to "D"; any other text is no category
    bool isYou = false;
    bool isBot = false;
    double progress = 0;                           // metres covered in the race
    std::vector<rovanwire::CrossingMsg> crossings; // in the order received
    std::optional<RiderGender> gender{};
    std::optional<AgeBand> ageBand{};
    std::optional<std::string> host{}; // the server that runs a bot
    bool genuine = true;               // false leaves the rider out of the standings

    bool operator==(const Entrant&) const = default;
};

// One line of the standings.
struct Standing {
    std::string id;
    std::string name;
    std::string flag;
    std::string category;
    bool isYou = false;
    bool isBot = false;
    std::int64_t position = 0; // 1 for the leader
    std::int64_t points = 0;
    std::optional<double> time{}; // the finish time on the race clock; none before the finish
    double progress = 0;
    std::optional<std::int64_t> eliminatedOnLap{};
    std::optional<std::string> note{}; // a caller's remark; scoring leaves it empty
    std::optional<RiderGender> gender{};
    std::optional<AgeBand> ageBand{};
    std::optional<std::string> host{};

    bool operator==(const Standing&) const = default;
};

struct RaceScoring final {
    RaceScoring() = delete;

    // Points for the first four riders over each sprint or climb banner on each lap.
    static constexpr std::array<std::int64_t, 4> sprintPoints{5, 3, 2, 1};
    // Points for the first six over the finish line. Solo race formats keep a shorter table of
    // their own; the two differ on purpose.
    static constexpr std::array<std::int64_t, 6> finishPoints{10, 6, 4, 3, 2, 1};

    // How long after the first rider crosses a lap the stragglers are waited for.
    static constexpr double eliminationWait = 60;

    // The standings of the entrants (in any order) at race time now, positions 1 to n. Riders
    // whose category may not ride the event's category race, and riders not genuine, are left
    // out. Order: points (in points races), then not eliminated or eliminated later, then
    // finished and sooner, then more progress, then id.
    static std::vector<Standing> standings(const EventSpec& event, const std::vector<Entrant>& entrants,
                                           double now);
    // The same, each entrant's crossings read from `crossings` (the i-th for the i-th entrant; none
    // past its end) in place of its own: crossings kept elsewhere are lent, not copied.
    static std::vector<Standing> standings(const EventSpec& event, const std::vector<Entrant>& entrants,
                                           std::span<const std::span<const rovanwire::CrossingMsg>> crossings,
                                           double now);
    // The riders eliminated by race time now, by id, with the lap each went out on. Only
    // elimination races of 2 laps or more eliminate anyone.
    static std::map<std::string, std::int64_t> eliminations(const EventSpec& event,
                                                            const std::vector<Entrant>& entrants, double now);
};

} // namespace rovancore
