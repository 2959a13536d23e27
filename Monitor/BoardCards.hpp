// What the live board's cards say: one card per group on the road and one for the riders alone,
// the riders pushing the most W/kg, the race's standings and its latest commentary. Plain texts and
// colour choices worked out from the model's values on every redraw; Monitor/UI/BoardCardViews
// draws them. Numbers whose form is fixed ("%.1f", "%.0f km/h") are locale-free. Main thread only
// (the fixed texts go through the interface language).
#pragma once

#include "Monitor/LogLine.hpp"
#include "Monitor/NamedColour.hpp"
#include "Monitor/RaceView.hpp"
#include "Monitor/RoadGroups.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

// A rider as the cards name it: flag, a space and name on one line; bots get the "cpu" symbol.
struct BoardRider {
    std::string key;
    std::string label;
    bool isBot = false;

    static BoardRider of(const RiderRow& row);
    bool operator==(const BoardRider&) const = default;
};

struct GroupCard {
    static constexpr std::size_t ridersShown = 8;
    // A group row's W/kg turns pink from here up.
    static constexpr double strongWkg = 5;

    struct Row {
        BoardRider rider;
        std::string category;
        std::string wkg; // "%.1f"
        bool strong = false;
        bool operator==(const Row&) const = default;
    };

    std::string id;   // the group's identity
    std::string name; // in capitals
    bool isBreak = false;
    // Races only: "LEAD" (green) for the leading group until a rider is home, else "+1:05" (orange).
    std::optional<std::string> gap{};
    NamedColour gapColour = NamedColour::green;
    std::string summary; // "7 riders · 41.3 km/h · 3.4 W/kg"
    std::vector<Row> rows{};
    std::optional<std::string> more{}; // "and 4 more"

    bool operator==(const GroupCard&) const = default;
};

struct LoneCard {
    static constexpr std::size_t ridersShown = 12;

    struct Row {
        BoardRider rider;
        std::string category;
        std::string speed; // "%.0f km/h"
        std::string wkg;   // "%.1f"
        bool operator==(const Row&) const = default;
    };

    std::string title; // "RIDING ALONE"
    std::string count; // "9 riders"
    std::vector<Row> rows{};
    std::optional<std::string> more{};

    bool operator==(const LoneCard&) const = default;
};

// The groups column: a card per group in road order, then one for the lone riders.
struct GroupsColumnFacts {
    std::vector<GroupCard> groups;
    std::optional<LoneCard> alone{};

    // `race`: gaps are shown; `alone`: riders with a road to themselves, in road order;
    // `winnerHome`: a rider of the race has finished, so the leaders show no "LEAD".
    static GroupsColumnFacts of(const std::vector<RoadGroup>& groups, bool race,
                                const std::vector<RiderRow>& alone, bool winnerHome);
    bool operator==(const GroupsColumnFacts&) const = default;
};

struct TopPowerFacts {
    static constexpr std::size_t ridersShown = 5;

    struct Row {
        BoardRider rider;
        std::string power; // "312 W"
        std::string wkg;   // "4.6 W/kg"
        bool operator==(const Row&) const = default;
    };

    std::string title; // "MOST POWER NOW"
    std::vector<Row> rows{};

    // The riders still riding, most W/kg first (equal values keep their order).
    static TopPowerFacts of(const std::vector<RiderRow>& riders);
    bool operator==(const TopPowerFacts&) const = default;
};

struct StandingsFacts {
    static constexpr std::size_t shown = 10;
    // Positions below this are yellow once the race is under way.
    static constexpr std::int64_t podium = 4;

    struct Row {
        std::string id;
        std::string position; // "·" on the grid
        NamedColour positionColour = NamedColour::secondary;
        BoardRider rider;
        std::optional<std::string> points{}; // "25 pts", races that score points, off the grid
        std::optional<std::string> result{}; // off the grid
        bool operator==(const Row&) const = default;
    };

    std::string title; // "ON THE GRID" or "STANDINGS"
    bool onGrid = false;
    std::optional<std::string> empty{}; // "None yet"
    std::vector<Row> rows{};

    static StandingsFacts of(const RaceView& race);
    bool operator==(const StandingsFacts&) const = default;
};

struct CommentaryFacts {
    static constexpr std::size_t shown = 8;
    // Every line but the newest is drawn at this opacity.
    static constexpr double olderOpacity = 0.8;

    struct Row {
        voveravu::Uuid id;
        std::string time; // short time of day
        std::string symbol;
        std::string text;
        double opacity = 1;
        bool operator==(const Row&) const = default;
    };

    std::string title;                  // "COMMENTARY"
    std::optional<std::string> empty{}; // "Quiet so far."
    std::vector<Row> rows{};

    // `lines` newest first; `timeOfDay` writes a line's time (seconds since 1970).
    static CommentaryFacts of(const std::vector<LogLine>& lines,
                              const std::function<std::string(double)>& timeOfDay);
    bool operator==(const CommentaryFacts&) const = default;
};

} // namespace monitor
