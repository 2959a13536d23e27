// What the fleet form's two spreads show: how the fleet being set up spreads over the race
// categories (a bar per category with its breakdown per map and course, the live bots of each, and
// a warning with the one change that covers every category) and over the age bands, next to the
// bots out now. Every figure is worked out afresh from the settings' previews and the live
// statuses; the toolkit only draws (Monitor/UI/CategorySpread, Monitor/UI/AgeSpread). Main thread
// only (it reads the language and the map library).
#pragma once

#include "RovanCore/Bots/BotFleet.hpp"
#include "RovanCore/Bots/BotStatus.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace monitor {

struct CategorySpreadRow {
    rovancore::RiderCategory category = rovancore::RiderCategory::a;
    std::string badge;        // "CAT " and the letter
    std::int64_t planned = 0; // bots a deploy would give the category
    double share = 0;         // planned over the largest category's count: the bar's part of its room
    std::string help;         // "Harbour: Crit 3, Coast 2 · Uplands: Col 0"; empty with no map group
    std::string live;         // "3 out now · 2 in a Cat B race"; empty with no live bot of the category

    bool operator==(const CategorySpreadRow&) const = default;
};

struct CategorySpreadFigures {
    std::array<CategorySpreadRow, 4> rows{}; // A to D
    // "Harbour: Crit A 1 B 2 C 3 D 3 · Coast A 0 B 4 C 4 D 3", one per map group, only when the
    // fleet rides two courses or more.
    std::vector<std::string> mapLines;
    std::string warning; // empty when every category gets bots

    bool operator==(const CategorySpreadFigures&) const = default;
};

// "CAT " and the category's letter.
std::string categoryBadge(rovancore::RiderCategory category);

// The one change that covers the uncovered categories (given in category order), by which they are
// and, when only B and C lack bots, by the fleet's size.
std::string categoryHint(std::span<const rovancore::RiderCategory> uncovered, std::int64_t count);

// `preview` is the fleet's categoryPreview(), `live` the live bots.
CategorySpreadFigures categorySpread(const rovancore::FleetSettings& fleet,
                                     const std::map<rovancore::RiderCategory, std::int64_t>& preview,
                                     const std::vector<rovancore::BotStatus>& live);

struct AgeSpreadColumn {
    rovancore::AgeBand band = rovancore::AgeBand::under30;
    std::string title;
    std::int64_t planned = 0; // drawn in the secondary colour at 0

    bool operator==(const AgeSpreadColumn&) const = default;
};

struct AgeSpreadFigures {
    std::array<AgeSpreadColumn, 6> columns{};
    std::string outNow; // "Out now: U30 2 30–39 0 ..."; empty with no live bot

    bool operator==(const AgeSpreadFigures&) const = default;
};

// `preview` is the fleet's agePreview(), `live` the live bots; a live bot without a band counts in
// none.
AgeSpreadFigures ageSpread(const std::map<rovancore::AgeBand, std::int64_t>& preview,
                           const std::vector<rovancore::BotStatus>& live);

} // namespace monitor
