/*
 * Works out the figures behind the category and age spreads of the fleet form from planned counts
 * and live bot statuses. For categories, the fleet's courses are first grouped by map with a
 * preview per course; that one result then feeds both the help texts and the map lines. One pass
 * over the categories fills the rows and gathers those without bots, from which the warning and
 * its hint are made. The age spread is simpler: planned counts per band, then a line counting the
 * live bots. Nothing is kept between calls.
 */
#include "Monitor/BotSpreads.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>

namespace monitor {

namespace {

using rovancore::AgeBand;
using rovancore::BotActivity;
using rovancore::RiderCategory;

constexpr std::string_view dot = " \u00B7 ";

// A key missing from a preview means no bots, so it reads as 0. find() is used because operator[]
// would need a map it can change.
template <class Key> std::int64_t countOf(const std::map<Key, std::int64_t>& counts, Key key) {
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

bool contains(std::span<const RiderCategory> categories, RiderCategory category) {
    return std::find(categories.begin(), categories.end(), category) != categories.end();
}

// One course of the fleet with its own planned bots per category.
struct Course {
    std::string name;
    std::map<RiderCategory, std::int64_t> counts;
};

struct Group {
    std::string name;
    std::vector<Course> courses;
};

// The fleet's courses by built-in map, each with its own preview, asked once per course.
std::vector<Group> groupsOf(const rovancore::FleetSettings& fleet, const std::vector<std::string>& ids) {
    std::vector<Group> out;
    // The grouping decides the order of maps and courses, and the texts below follow it unchanged.
    for (const auto& [group, designs] : MapGroups::grouped(ids)) {
        Group g{group.name, {}};
        for (const auto& design : designs)
            g.courses.push_back({design->name, fleet.categoryPreview(design->id)});
        out.push_back(std::move(g));
    }
    return out;
}

// The same groups serve every category, with that category's count picked out per course. A course
// without such bots is still listed, with a 0.
std::string helpFor(const std::vector<Group>& groups, RiderCategory category) {
    std::string out;
    for (const Group& group : groups) {
        if (!out.empty()) out += dot;
        out += group.name;
        out += ": ";
        for (std::size_t i = 0; i < group.courses.size(); ++i) {
            if (i > 0) out += ", ";
            out += group.courses[i].name;
            out += ' ';
            voveravu::appendInteger(out, countOf(group.courses[i].counts, category));
        }
    }
    return out;
}

// The counterpart of helpFor: one map with every category's count per course, instead of one
// category over all maps.
std::string mapLine(const Group& group) {
    std::string out = group.name + ": ";
    for (std::size_t i = 0; i < group.courses.size(); ++i) {
        if (i > 0) out += dot;
        out += group.courses[i].name;
        for (const RiderCategory category : rovancore::allRiderCategories) {
            out += ' ';
            out += rovancore::toRaw(category);
            out += ' ';
            voveravu::appendInteger(out, countOf(group.courses[i].counts, category));
        }
    }
    return out;
}

std::string liveLine(const std::vector<rovancore::BotStatus>& live, RiderCategory category) {
    const std::string_view letter = rovancore::toRaw(category);
    std::int64_t out = 0, racing = 0;
    for (const auto& bot : live) {
        // A status carries its category as text, so it is compared with the raw letter; any other
        // text counts towards no row.
        if (bot.category != letter) continue;
        ++out;
        // The comparison adds 1 or 0. Bots waiting in the pen count as being in a race along with
        // those racing, so 3 live bots with one in the pen and one racing give "3 out now" and 2
        // in a race.
        racing += bot.activity == BotActivity::pen || bot.activity == BotActivity::racing;
    }
    if (out == 0) return {};
    std::string text = voveravu::integerText(out) + " out now";
    if (racing > 0) {
        text += dot;
        voveravu::appendInteger(text, racing);
        text += " in a Cat ";
        text += letter;
        text += " race";
    }
    return text;
}

} // namespace

std::string categoryBadge(RiderCategory category) {
    return "CAT " + std::string(rovancore::toRaw(category));
}

std::string categoryHint(std::span<const RiderCategory> uncovered, std::int64_t count) {
    const bool a = contains(uncovered, RiderCategory::a), d = contains(uncovered, RiderCategory::d);
    // Both ends missing has to be tested first, or the single-ended hints below would cover just
    // one of them. A missing A or D also outranks gaps in B and C.
    if (a && d) return rovancore::tr("Widen the range (2.0 to 4.6 W/kg reaches all four).");
    if (a) return rovancore::tr("Raise Strongest above 4.0 W/kg.");
    if (d) return rovancore::tr("Lower Weakest below 2.5 W/kg.");
    // Reached when neither A nor D is missing. Four categories need at least four bots, so with 3
    // the hint is to add some, and from 4 on to share them evenly.
    return count >= 4 ? rovancore::tr("Share them evenly between categories.") : rovancore::tr("Add bots.");
}

CategorySpreadFigures categorySpread(const rovancore::FleetSettings& fleet,
                                     const std::map<RiderCategory, std::int64_t>& preview,
                                     const std::vector<rovancore::BotStatus>& live) {
    // Starting at 1 keeps the division below from dividing by zero when the preview is empty or
    // all zeros.
    std::int64_t top = 1;
    for (const auto& [category, bots] : preview)
        top = std::max(top, bots);

    const std::vector<std::string> ids = fleet.mapIDs();
    const std::vector<Group> groups = groupsOf(fleet, ids);

    CategorySpreadFigures out;
    std::vector<RiderCategory> uncovered;
    // Row i belongs to category i, so the fixed array of rows has to be as long as the category
    // list.
    for (std::size_t i = 0; i < rovancore::allRiderCategories.size(); ++i) {
        const RiderCategory category = rovancore::allRiderCategories[i];
        CategorySpreadRow& row = out.rows[i];
        row.category = category;
        row.badge = categoryBadge(category);
        row.planned = countOf(preview, category);
        // Shares are relative to the largest category, not to the whole fleet: planned counts of 2
        // and 8 give 0.25 and 1.
        row.share = std::clamp(static_cast<double>(row.planned) / static_cast<double>(top), 0.0, 1.0);
        row.help = helpFor(groups, category);
        row.live = liveLine(live, category);
        // Gathered in category order, which is the order the warning lists them in.
        if (row.planned == 0) uncovered.push_back(category);
    }

    // The test counts courses, not maps, so two courses on the same map still produce one line.
    if (ids.size() >= 2)
        for (const Group& group : groups)
            out.mapLines.push_back(mapLine(group));

    // With B and C empty the text opens with "No bots in Cat B, Cat C" and ends with the hint
    // chosen by fleet size.
    if (!uncovered.empty()) {
        out.warning = "No bots in ";
        for (std::size_t i = 0; i < uncovered.size(); ++i) {
            if (i > 0) out.warning += ", ";
            out.warning += "Cat ";
            out.warning += rovancore::toRaw(uncovered[i]);
        }
        out.warning += ": those races will have only people in them. ";
        out.warning += categoryHint(uncovered, fleet.count);
    }
    return out;
}

AgeSpreadFigures ageSpread(const std::map<AgeBand, std::int64_t>& preview,
                           const std::vector<rovancore::BotStatus>& live) {
    AgeSpreadFigures out;
    for (std::size_t i = 0; i < rovancore::allAgeBands.size(); ++i) {
        const AgeBand band = rovancore::allAgeBands[i];
        // Every band gets a column even when its planned count is 0, so the columns keep their
        // places.
        out.columns[i] = {band, rovancore::title(band), countOf(preview, band)};
    }
    if (live.empty()) return out;
    out.outNow = "Out now:";
    // Reuses the columns filled above, which keeps the live counts in the same order and under the
    // same titles. Bands with no live bot are written with a 0.
    for (const AgeSpreadColumn& column : out.columns) {
        const auto n = std::count_if(live.begin(), live.end(), [&](const rovancore::BotStatus& bot) {
            return bot.ageBand == column.band;
        });
        out.outNow += ' ';
        out.outNow += column.title;
        out.outNow += ' ';
        voveravu::appendInteger(out.outNow, static_cast<std::int64_t>(n));
    }
    return out;
}

} // namespace monitor
