// What the overview pane and the snapshot views say and compute, Qt-free: riders counted as
// people and bots, the age bands in one line, the bots grouped by the server running them, the
// tiles' values, the operators card's notes, the map sections' texts, who is in a coming event and
// the riders-online line's points. All texts are fixed English with locale-free numbers.
#pragma once

#include "Monitor/MapGroups.hpp"
#include "Monitor/RiderRow.hpp"
#include "Monitor/ServerCardFacts.hpp"
#include "RovanCore/Bots/BotEngine.hpp"
#include "RovanCore/Multiplayer/Events.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {
struct NetSnapshot;
} // namespace rovancore

namespace monitor {

class MonitorModel;

// "0 people · 0 bots", "1 person · 1 bot".
std::string peopleAndBots(const std::vector<RiderRow>& rows);
// "30-39 2p+5b · 40-49 1p+0b"; empty for no groups.
std::string groupsLine(const std::vector<AgeGroup>& groups);

struct OperatorRow {
    std::string id; // the operator's short id, "?" for bots naming none
    std::int64_t count = 0;
    bool mine = false; // this server's own fleet
    bool operator==(const OperatorRow&) const = default;
};
// The bots grouped by operator: this server's (`mine`, its watcher's short id) first, then by
// count, most first; equal counts in the order of each operator's first bot.
std::vector<OperatorRow> botsByOperator(const std::vector<RiderRow>& bots, std::string_view mine);

struct OverviewTexts {
    OverviewTexts() = delete;

    // The operators card shows this many operators, then "and N more".
    static constexpr std::size_t operatorsShown = 5;

    // The hash table's node count once bootstrapped, "off" without one, else "…".
    static std::string dhtNodes(const rovancore::NetSnapshot& snap);
    // The operators card's line when no bot is out.
    static std::string noBots(rovancore::BotEngine::State::Kind engine);
    // "and 2 more" past the first five operators; none for five or fewer.
    static std::optional<std::string> moreOperators(std::size_t operators);
    // "3 courses"; none for a group without courses.
    static std::optional<std::string> courseCount(const MapGroup& group);
    // The note of a group without courses; none for a group with courses.
    static std::optional<std::string> missingCourses(const MapGroup& group);
    // "2 people · 3 bots in" of the riders in the event's races; empty when none is.
    static std::string inEvent(const rovancore::EventSpec& event, const std::vector<RiderRow>& riders);
    // The largest people + bots of any group, at least 1: the age bars' full width.
    static std::int64_t ageScale(const std::vector<AgeGroup>& groups);
};

// Everything the overview page shows, read from the model at one moment.
struct OverviewFacts {
    // "Coming up": the event of the current half-hour slot and of this many after it.
    static constexpr std::int64_t eventsAfter = 5;

    ServerCardFacts server;
    std::int64_t people = 0;
    std::int64_t bots = 0;
    std::int64_t races = 0;
    std::int64_t peers = 0;
    std::string dhtNodes;
    std::vector<double> history; // riders online, oldest first
    std::vector<OperatorRow> operators;
    rovancore::BotEngine::State::Kind botState = rovancore::BotEngine::State::Kind::stopped;
    std::vector<AgeGroup> ageGroups;
    std::vector<RiderRow> riders;
    std::vector<rovancore::EventSpec> events;

    // `now`: seconds since 1970.
    static OverviewFacts of(MonitorModel& model, double now);
};

// The riders-online line drawn into w × h: evenly spaced by index, scaled to the largest value
// (at least 1) over 90 % of the height, zero on the bottom edge. Empty for fewer than 2 values.
struct SparkPoint {
    double x = 0;
    double y = 0;
    bool operator==(const SparkPoint&) const = default;
};
std::vector<SparkPoint> sparklinePoints(const std::vector<double>& values, double w, double h);

} // namespace monitor
