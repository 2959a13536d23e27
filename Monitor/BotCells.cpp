/*
 * Turns bot statuses into table cells, one BotCells per status and in the same order. The free
 * functions work out single texts, and BotCellMaker combines them with titles and map names it
 * caches as it goes. botCells() uses one maker for a whole batch and then drops it, so the next
 * batch reads its titles afresh. A maker kept for longer would go on showing the texts of its
 * first lookups, even after a change of language.
 */
#include "Monitor/BotCells.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/Names.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace monitor {

namespace {

// The returned reference stays valid while the cache grows, because std::map doesn't move its
// elements on insertion.
template <class Key> const std::string& cachedTitle(std::map<Key, std::string>& cache, Key key) {
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, rovancore::title(key)).first;
    return found->second;
}

} // namespace

std::int64_t botLapShown(std::int64_t lap) {
    if (lap < 1) return 1;
    // The largest value is returned as it is, since adding 1 would overflow a signed integer.
    // Otherwise 0 shows as 1 and 4 as 5, and negative laps were already raised to 1.
    return lap == std::numeric_limits<std::int64_t>::max() ? lap : lap + 1;
}

std::string botDoing(const rovancore::BotStatus& status) {
    std::string out = status.fill ? "Fill \u00B7 " : "";
    // A tactic takes precedence over the activity, and the place is added after either one.
    out += status.tactic ? rovancore::title(*status.tactic) : rovancore::toRaw(status.activity);
    if (status.place) {
        out += " \u00B7 P";
        voveravu::appendInteger(out, *status.place);
    }
    return out;
}

std::string botDoingDetail(const rovancore::BotStatus& status) {
    if (!status.event || *status.event == rovancore::toRaw(status.activity)) return {};
    return *status.event;
}

std::string botDoingHelp(const rovancore::BotStatus& status) {
    if (!status.archetype) return {};
    return rovancore::title(*status.archetype) + ": " + rovancore::blurb(*status.archetype);
}

BotCellMaker::BotCellMaker() : none_(rovancore::tr("\u2014")) {}

const std::string& BotCellMaker::mapOf(const std::string& mapID) {
    auto found = maps_.find(mapID);
    if (found == maps_.end()) {
        // An id without a design is cached as an empty name, so a miss isn't searched for again by
        // this maker.
        const auto design = rovancore::MapLibrary::find(mapID);
        found = maps_.emplace(mapID, design ? MapGroups::mapName(*design) : std::string()).first;
    }
    return found->second;
}

BotCells BotCellMaker::operator()(const rovancore::BotStatus& status) {
    using Column = BotColumn;
    BotCells out;
    out.key = status.id;
    out.flag = rovancore::FlagChoice::emojiToShow(status.flag);
    out.name = status.name;
    out.shortID = status.shortID;
    out.styleSymbol = rovancore::symbol(status.style);
    // The finite check comes first because clamp would let a NaN through. NaN and infinities
    // become 0, while 1.3 becomes 1.
    out.matches = std::isfinite(status.matches) ? std::clamp(status.matches, 0.0, 1.0) : 0;
    out.doingDetail = botDoingDetail(status);
    out.doingHelp = botDoingHelp(status);

    // Cells are addressed by column index, which has to match the order of botColumns.
    auto& c = out.cells;
    c[Column::bot] = {status.name};
    c[Column::style] = {cachedTitle(styles_, status.style)};
    c[Column::wkg] = {voveravu::fixedText(status.wkg, 1)};
    c[Column::cat] = {status.category};
    c[Column::age] = {status.ageBand ? cachedTitle(ages_, *status.ageBand) : none_};
    c[Column::map] = {mapOf(status.mapID)};
    c[Column::course] = {status.mapName};
    c[Column::doing] = {botDoing(status)};
    c[Column::kmh] = {voveravu::fixedText(status.speedKph, 1)};
    c[Column::watts] = {voveravu::integerText(status.power)};
    c[Column::lap] = {voveravu::integerText(botLapShown(status.lap))};
    // The text is empty because this cell is drawn as a bar. The tint uses the clamped share: 0.2
    // is pink, 0.25 already yellow.
    c[Column::matches] = {{}, out.matches < 0.25 ? CellTint::pink : CellTint::yellow};
    // A bot with no links is drawn in the secondary colour, and one link is enough for green.
    c[Column::links] = {voveravu::integerText(status.links),
                        status.links < 1 ? CellTint::secondary : CellTint::green};
    return out;
}

std::vector<BotCells> botCells(const std::vector<rovancore::BotStatus>& statuses) {
    BotCellMaker make;
    std::vector<BotCells> cells;
    cells.reserve(statuses.size());
    for (const auto& status : statuses)
        cells.push_back(make(status));
    return cells;
}

} // namespace monitor
