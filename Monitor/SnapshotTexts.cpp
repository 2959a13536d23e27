/*
 * Writes the state of the monitor and of the fleet as lines of plain text for snapshots. For each
 * of the two pages a `Facts::of` reads the model and the clock first, and the matching `Lines::of`
 * then builds the lines from those facts without the model, looking up only courses through
 * `MapGroups` and `MapLibrary`. Small helpers at the top pad and join the texts, so that columns
 * line up. Numbers are written without the locale, while the clock is meant to follow it.
 */
#include "Monitor/SnapshotTexts.hpp"

#include "Monitor/BotCells.hpp"
#include "Monitor/CountPhrase.hpp"
#include "Monitor/FleetFormRules.hpp"
#include "Monitor/MapGroups.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/NetworkFacts.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <clocale>
#include <cmath>
#include <ctime>
#include <locale.h>

namespace monitor {

namespace {

std::string integer(std::int64_t value) {
    return voveravu::integerText(value);
}

// printf's "%<width>s" of a number's text: blanks in front up to the width.
std::string rightAligned(std::string text, std::size_t width) {
    // Counted in bytes, which is enough for digits, a sign and a point. A text already at the
    // width or longer is kept whole, so a large figure widens its column instead of losing digits.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// "%5.1f km/h %4d W" without the locale.
std::string speedAndPower(double kph, std::int64_t watts) {
    // Widths 5 and 4 hold 999.9 and 9999, so usual rows line up: 7.5 and 95 give "  7.5 km/h   95
    // W".
    return rightAligned(voveravu::fixedText(kph, 1), 5) + " km/h " + rightAligned(integer(watts), 4) + " W";
}

// The glue goes in front of an item once something has been written. Empty texts at the start
// therefore bring no glue, while an empty text later on still does.
template <class Items, class Text> std::string joined(const Items& items, std::string_view glue, Text text) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += glue;
        out += text(item);
    }
    return out;
}

} // namespace

std::string snapshotPad(std::string_view text, std::size_t units) {
    return rovancore::utf16Padded(text, units);
}

std::string snapshotClock(double now) {
    // Casting a NaN or an infinity to an integer is undefined, so these become 0. Floor keeps
    // times before the epoch in their own second: -0.5 gives -1, where the cast alone would give
    // 0.
    const auto seconds = static_cast<std::time_t>(std::isfinite(now) ? std::floor(now) : 0);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return {};
    // Read from the environment at each call, so that the clock follows it; the C locale when the
    // one named is not installed.
    locale_t times = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!times) times = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (!times) return {};
    char out[64];
    // `strftime_l` returns 0 when the text does not fit, and the clock is then empty rather than
    // cut. Nothing between creating the locale object and freeing it may return, or the object
    // leaks.
    const std::size_t written = ::strftime_l(out, sizeof out, "%X", &local, times);
    ::freelocale(times);
    return std::string(out, written);
}

MonitorSnapshotFacts MonitorSnapshotFacts::of(MonitorModel& model, double now) {
    MonitorSnapshotFacts facts;
    const auto& snap = model.snap();
    facts.network = snap.network;
    facts.time = snapshotClock(now);
    facts.riders = model.riders();
    facts.races = model.races();
    facts.myBots = static_cast<std::int64_t>(model.myBots().size());
    facts.connected = snap.connected;
    facts.known = static_cast<std::int64_t>(snap.peers.size());
    facts.trying = snap.probes;
    facts.dhtBootstrapped = snap.dht.bootstrapped;
    // Two flags carry three states: `lines.figures` tests `dhtBootstrapped` first, and this one
    // only chooses between "off" and "joining" when that is false.
    facts.dhtOff = NetworkFacts::dhtOff(snap);
    facts.dhtNodes = static_cast<std::int64_t>(snap.dht.nodes);
    facts.bytesInPerSec = static_cast<double>(snap.bytesInPerSec);
    return facts;
}

MonitorSnapshotLines MonitorSnapshotLines::of(const MonitorSnapshotFacts& facts) {
    MonitorSnapshotLines lines;
    const auto& riders = facts.riders;
    lines.header = "ROVAN SERVER · " + facts.network + " · " + facts.time;

    const auto botRows = monitor::bots(riders);
    const auto bots = static_cast<std::int64_t>(botRows.size());
    const auto people = static_cast<std::int64_t>(riders.size()) - bots;
    // "course", "map", "race" and "peer linked" follow their number; the other words stay as they are.
    lines.figures = integer(people) + " people · " + integer(bots) + " bots (" + integer(facts.myBots) +
                    " mine) · " + countPhrase(coursesInUse(riders), "course", "courses") + " on " +
                    countPhrase(MapGroups::mapsInUse(riders), "map", "maps") + " · " +
                    countPhrase(static_cast<std::int64_t>(facts.races.size()), "race", "races") + " · " +
                    countPhrase(facts.connected, "peer linked", "peers linked") + " · " +
                    integer(facts.known) + " known · " + integer(facts.trying) + " trying · DHT " +
                    (facts.dhtBootstrapped ? integer(facts.dhtNodes) + " nodes"
                                           : std::string(facts.dhtOff ? "off" : "joining")) +
                    " · " + voveravu::fixedText(facts.bytesInPerSec / 1024, 1) + " KB/s in";
    lines.ages = "By age band: " + groupsLine(ageGroups(riders));

    for (const MapGroup& group : MapGroups::all(riders)) {
        SnapshotGroup shown;
        shown.line = rovancore::uppercased(group.name) + " · " +
                     (group.courses.empty() ? std::string("not on this server")
                                            : countPhrase(static_cast<std::int64_t>(group.courses.size()),
                                                          "course", "courses")) +
                     " · " + peopleAndBots(group.riders(riders));
        for (const auto& design : group.courses) {
            // An entry without a design has no index to look riders up by. It is left out of the
            // list but is still part of the course count in the group's line.
            if (!design) continue;
            auto on = ridersOnCourse(riders, design->index);
            // Items in braces are evaluated left to right, so the size is read for the text before
            // the list is moved out. With the order reversed the text could count an emptied list.
            shown.courses.push_back({design->name + " · " + integer(static_cast<std::int64_t>(on.size())),
                                     design, std::move(on)});
        }
        lines.groups.push_back(std::move(shown));
    }

    for (std::size_t i = 0; i < riders.size() && i < ridersShown; ++i) {
        const RiderRow& row = riders[i];
        lines.riders.push_back(row.flag + " " + snapshotPad(row.name, 16) + " " +
                               snapshotPad(MapGroups::group(row.mapIndex).name, 14) + " " +
                               snapshotPad(MapGroups::courseName(row.mapIndex), 18) + " " +
                               snapshotPad(rovancore::title(row.mode), 14) + " lap " +
                               integer(row.lapNumber()) + "  " + speedAndPower(row.speedKph, row.power) +
                               "  " + row.status());
    }

    for (const RaceView& race : facts.races) {
        // `race.event` may be empty and must not be dereferenced then; a null pointer is passed in
        // its place, next to the race's riders.
        const auto design = MapGroups::courseOf(race.event ? &*race.event : nullptr, race.riders);
        std::string line = "🏁 " + race.title + " · " + MapGroups::onMap(race.subtitle, design.get()) + " · " +
                           integer(static_cast<std::int64_t>(race.riders.size())) + " riders · ";
        // At most the first three standings, or fewer when there are fewer: two give two entries,
        // and none leaves the line ending after the rider count.
        const std::size_t top = std::min<std::size_t>(race.standings.size(), 3);
        for (std::size_t i = 0; i < top; ++i) {
            const auto& standing = race.standings[i];
            if (i > 0) line += "  ";
            line += integer(standing.position) + ". " + standing.name + " " + standing.category;
        }
        lines.races.push_back(std::move(line));
    }
    return lines;
}

BotsSnapshotFacts BotsSnapshotFacts::of(MonitorModel& model, double now) {
    BotsSnapshotFacts facts;
    facts.network = model.network();
    facts.operatorID = model.identity().shortID();
    facts.time = snapshotClock(now);
    facts.fleet = model.fleet();
    facts.myBots = model.myBots();
    facts.riders = model.riders();
    facts.operators = model.botsByOperator();
    return facts;
}

BotsSnapshotLines BotsSnapshotLines::of(const BotsSnapshotFacts& facts) {
    using namespace rovancore;
    BotsSnapshotLines lines;
    const FleetSettings& fleet = facts.fleet;
    lines.header = "ROVAN SERVER · YOUR BOTS · " + facts.network + " · operator " + facts.operatorID + " · " +
                   facts.time;

    const auto ids = fleet.mapIDs();
    // The order the fleet form lists the styles in.
    static constexpr std::array<BotStyle, 7> styleOrder{
        BotStyle::climber,      BotStyle::sprinter,   BotStyle::rouleur, BotStyle::puncheur,
        BotStyle::timeTrialist, BotStyle::allRounder, BotStyle::pace};
    lines.fleet = "Fleet: " + integer(fleet.count) + " bots on " +
                  countPhrase(static_cast<std::int64_t>(ids.size()), "course", "courses") + " (" +
                  MapGroups::summary(ids) + ") · " + voveravu::fixedText(fleet.wkgLow, 1) + "–" +
                  voveravu::fixedText(fleet.wkgHigh, 1) + " W/kg · " +
                  (fleet.racing ? "ride and race" : "ride only") + " · turnout " +
                  turnoutText(fleet.turnout) + " · " + joined(styleOrder, ", ", [&](BotStyle style) {
                      // Cut to the whole number before it is formatted, so 2.7 shows as 2 and is
                      // not rounded up to 3.
                      return title(style) + " " + voveravu::fixedText(std::trunc(fleet.weight(style)), 0);
                  });

    // Ages left unset show the fleet's standard ones. The two ends may be stored in either order
    // and are sorted only for the text: 60 and 20 read as 20–60.
    const std::int64_t low = fleet.ageLow.value_or(FleetSettings::defaultAgeLow);
    const std::int64_t high = fleet.ageHigh.value_or(FleetSettings::defaultAgeHigh);
    const auto ages = fleet.agePreview();
    lines.ages = "Ages " + integer(std::min(low, high)) + "–" + integer(std::max(low, high)) + ": " +
                 joined(allAgeBands, " · ", [&](AgeBand band) {
                     const auto found = ages.find(band);
                     return title(band) + " " + integer(found == ages.end() ? 0 : found->second);
                 });

    const auto categories = fleet.categoryPreview();
    lines.categories = std::string("Categories") +
                       (fleet.evenCategories.value_or(false) ? " (shared evenly)" : "") + ": " +
                       joined(allRiderCategories, " · ", [&](RiderCategory category) {
                           const auto found = categories.find(category);
                           std::string text = "Cat " + std::string(toRaw(category)) + " " +
                                              integer(found == categories.end() ? 0 : found->second);
                           // Two counts stand side by side: the preview from the fleet, and the
                           // bots in `myBots`. Bots in the pen count as racing: with one in the
                           // pen, one racing and one doing something else, `own` is 3 and the text
                           // adds "(2 racing)".
                           std::int64_t own = 0, racing = 0;
                           for (const BotStatus& bot : facts.myBots) {
                               if (bot.category != toRaw(category)) continue;
                               ++own;
                               if (bot.activity == BotActivity::pen || bot.activity == BotActivity::racing)
                                   ++racing;
                           }
                           // Tested on `own`, not on `racing`: a category with bots but none
                           // racing shows "(0 racing)", and one without bots shows nothing.
                           if (own > 0) text += " (" + integer(racing) + " racing)";
                           return text;
                       });

    // The qualifier is needed: `bots` alone would name the member of `BotsSnapshotLines` inside
    // its own function.
    const auto botRows = monitor::bots(facts.riders);
    // The subtraction is unsigned and done before the cast, so it relies on `botRows` being drawn
    // from the same riders and never longer than their list.
    const auto people = static_cast<std::int64_t>(facts.riders.size() - botRows.size());
    lines.network = "Network: " + integer(people) + " people · " +
                    integer(static_cast<std::int64_t>(botRows.size())) + " bots · " +
                    joined(facts.operators, ", ", [](const OperatorRow& entry) {
                        return entry.id + (entry.mine ? " (you)" : "") + ": " + integer(entry.count);
                    });

    for (const BotStatus& bot : facts.myBots) {
        // The design may be missing; the map name the bot carries itself then fills the column, so
        // the row still tells where it is.
        const auto design = MapLibrary::find(bot.mapID);
        std::string doing(toRaw(bot.activity));
        // The place joins the activity before padding, so both share one column of 14.
        if (bot.place) doing += " P" + integer(*bot.place);
        lines.bots.push_back(FlagChoice::emojiToShow(bot.flag) + " " + snapshotPad(bot.name, 14) + " " +
                             snapshotPad(title(bot.style), 13) + " " + voveravu::fixedText(bot.wkg, 1) +
                             " W/kg " + bot.category + "  " +
                             snapshotPad(bot.ageBand ? title(*bot.ageBand) : std::string("-"), 6) + " " +
                             snapshotPad(design ? MapGroups::place(*design) : bot.mapName, 30) + " " +
                             snapshotPad(doing, 14) + " " + speedAndPower(bot.speedKph, bot.power) +
                             "  lap " + integer(botLapShown(bot.lap)) + "  " + integer(bot.links) + " links");
    }
    return lines;
}

} // namespace monitor
