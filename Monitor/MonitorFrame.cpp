/*
 * Turns the monitor's riders, races and bot state into plain values for the window's frame. The
 * centre is sidebar(): it counts riders and races once, builds the fixed rows through paneRow,
 * which asks paneTitle and paneSymbol, and takes the course rows from mapRows. Ids and symbols of
 * the named panes come from one table, while a course pane takes its title from its course. The
 * functions keep no state of their own between calls, so the sidebar is built anew each time and
 * two results can be compared by value.
 */
#include "Monitor/MonitorFrame.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;

// The views point at string literals, which last as long as the program, so pointers into the
// table can be handed out freely.
struct NamedPane {
    Pane::Kind kind;
    std::string_view id;
    std::string_view symbol;
};

// The named panes with their "-pane" names (the overview's stands for any other name) and symbols,
// in sidebar order.
constexpr NamedPane namedPanes[] = {
    {Pane::Kind::overview, "overview", "gauge.with.dots.needle.67percent"},
    {Pane::Kind::live, "live", "tv"},
    {Pane::Kind::riders, "riders", "person.3.fill"},
    {Pane::Kind::races, "races", "flag.checkered"},
    {Pane::Kind::records, "records", "trophy"},
    {Pane::Kind::network, "network", "point.3.connected.trianglepath.dotted"},
    {Pane::Kind::map, "map", "circle.hexagongrid"},
    {Pane::Kind::ledger, "ledger", "books.vertical"},
    {Pane::Kind::activity, "activity", "list.bullet.rectangle"},
    {Pane::Kind::bots, "bots", "cpu"},
};

// Null for Kind::course, the one kind without an entry in the table.
const NamedPane* named(Pane::Kind kind) {
    for (const auto& pane : namedPanes)
        if (pane.kind == kind) return &pane;
    return nullptr;
}

// The lookup is dereferenced untested, so the pane must be of a kind in namedPanes; course rows
// are built in mapRows instead.
SidebarRow paneRow(Pane pane, std::int64_t riders, std::int64_t races) {
    SidebarRow row;
    row.id = std::string(named(pane.kind)->id);
    row.title = paneTitle(pane, riders, races);
    row.symbol = std::string(paneSymbol(pane));
    row.pane = pane;
    return row;
}

// The map groups: a disclosure of course rows for a group with courses, else one row that cannot be
// selected.
std::vector<SidebarRow> mapRows(const std::vector<RiderRow>& riders) {
    // One pass over the riders tallies each map index, so that a row's count below is a lookup and
    // not another pass.
    std::map<std::int64_t, std::int64_t> onCourse;
    for (const auto& rider : riders)
        ++onCourse[rider.mapIndex];
    // Uses find and not the subscript, so asking for a course nobody rides gives 0 without adding
    // an entry.
    const auto count = [&](std::int64_t index) {
        const auto found = onCourse.find(index);
        return found == onCourse.end() ? std::int64_t{0} : found->second;
    };
    std::vector<SidebarRow> rows;
    for (const auto& group : MapGroups::all(riders)) {
        SidebarRow row;
        row.id = group.id;
        row.title = group.name;
        row.trailing = SidebarRow::Trailing::count;
        // The set drops repeated indexes, which would count their riders twice: with 2 riders on
        // index 3 and 1 on index 5, the indexes 3, 3, 5 give 3 and not 5.
        for (const std::int64_t index : std::set<std::int64_t>(group.indexes.begin(), group.indexes.end()))
            row.count += count(index);
        if (!group.courses.empty()) {
            row.symbol = "map";
            row.disclosure = true;
            const auto courses = static_cast<std::int64_t>(group.courses.size());
            const std::string counted =
                voveravu::integerText(courses) + " course" + (courses == 1 ? "" : "s");
            row.tooltip = rovancore::tr(Words() << group.name << ": " << counted);
            for (const auto& design : group.courses) {
                SidebarRow course;
                course.id = design->id;
                course.title = design->name;
                course.symbol = std::string(courseSymbol);
                course.pane = Pane::course(design->index);
                course.trailing = SidebarRow::Trailing::count;
                course.count = count(design->index);
                row.children.push_back(std::move(course));
            }
        } else if (group.kind == MapGroup::Kind::file) {
            row.symbol = "doc";
            row.tooltip = rovancore::tr(
                "A map file a rider added. This server hasn't got it, so it can't show its courses.");
        } else {
            row.symbol = "questionmark.folder";
            row.tooltip = rovancore::tr("Courses this server doesn't know.");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

bool botsActive(const rovancore::BotEngine::State& state) {
    using Kind = rovancore::BotEngine::State::Kind;
    return state.kind == Kind::preparing || state.kind == Kind::running;
}

std::string paneTitle(const Pane& pane, std::int64_t riders, std::int64_t races) {
    // There is no default case, so a compiler can warn here when a new kind of pane is added
    // without a title.
    switch (pane.kind) {
    case Pane::Kind::overview:
        return rovancore::tr("Overview");
    case Pane::Kind::live:
        return rovancore::tr("Live race");
    case Pane::Kind::course:
        return MapGroups::courseName(pane.index);
    case Pane::Kind::riders:
        return rovancore::tr(Words() << "Riders (" << riders << ")");
    case Pane::Kind::races:
        return rovancore::tr(Words() << "Races (" << races << ")");
    case Pane::Kind::records:
        return rovancore::tr("Records");
    case Pane::Kind::network:
        return rovancore::tr("Network");
    case Pane::Kind::map:
        return rovancore::tr("Network map");
    case Pane::Kind::ledger:
        return rovancore::tr("Ledger");
    case Pane::Kind::activity:
        return rovancore::tr("Activity");
    case Pane::Kind::bots:
        return rovancore::tr("Your bots");
    }
    return {};
}

std::string_view paneSymbol(const Pane& pane) {
    // Tested before the lookup because the table has no course entry and would give an empty
    // symbol.
    if (pane.kind == Pane::Kind::course) return courseSymbol;
    const NamedPane* found = named(pane.kind);
    return found ? found->symbol : std::string_view{};
}

std::vector<SidebarSection> sidebar(const std::vector<RiderRow>& riders,
                                    const std::vector<RaceView>& raceViews, bool botsActive,
                                    std::int64_t myBots) {
    const auto riderCount = static_cast<std::int64_t>(riders.size());
    const auto races = static_cast<std::int64_t>(raceViews.size());
    // Live as the live board is: a race with riders on its course, not one whose riders all finished.
    const bool live = std::any_of(raceViews.begin(), raceViews.end(), underWay);
    SidebarSection network{rovancore::tr("Rovan network"), {}};
    for (const Pane pane : {Pane::overview, Pane::live, Pane::riders, Pane::races, Pane::records,
                            Pane::network, Pane::map, Pane::ledger, Pane::activity}) {
        network.rows.push_back(paneRow(pane, riderCount, races));
        // The badge goes on the row just added, so this test must follow the push_back.
        if (pane == Pane::live && live) network.rows.back().trailing = SidebarRow::Trailing::live;
    }
    SidebarSection run{rovancore::tr("Run"), {paneRow(Pane::bots, riderCount, races)}};
    // The count is set only for active bots; otherwise it stays 0, so that two sidebars without
    // bots compare equal whatever myBots was.
    if (botsActive) {
        run.rows.back().trailing = SidebarRow::Trailing::bots;
        run.rows.back().count = myBots;
    }
    return {std::move(network), std::move(run), SidebarSection{rovancore::tr("Maps"), mapRows(riders)}};
}

// A paused pill still carries botsActive in `running`, though its text no longer mentions the
// bots.
StatusPill statusPill(bool botsActive, std::int64_t myBots, bool paused) {
    // Held panes show what was so when the button was pressed: said first, before anything else.
    if (paused) return {rovancore::tr("paused: the panes are not updating"), botsActive, true};
    if (!botsActive) return {rovancore::tr("watching"), false};
    return {rovancore::tr(Words() << "running " << myBots << " bots"), true};
}

TvChange tvChange(bool on, std::optional<bool> fullScreen) {
    // Full screen toggles only when the window's state differs from the wanted one: turning TV
    // mode on over a window that is already full screen changes the columns alone, and with no
    // window the test is false.
    return {on ? TvChange::Columns::detailOnly : TvChange::Columns::both, fullScreen && *fullScreen != on};
}

} // namespace monitor
