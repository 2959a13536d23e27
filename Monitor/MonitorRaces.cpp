// The races under way, built on every read from the calendar around now, the rider rows and the
// crossings and results the watcher collected; and their live standings.
#include "Monitor/MonitorModel.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace monitor {

namespace {

// An empty race starts showing this long before its start and stops an hour after it.
constexpr double showsBefore = 600;
constexpr double showsAfter = 3600;

// Ranks for the order of a group's races: an open race first, then A, B, C, D.
int rankOf(const RaceView& view) {
    // The sort in raceGroups puts higher ranks first, so 9 leads the group only while every
    // category's rank stays below it.
    return view.category ? rovancore::rank(*view.category) : 9;
}

// The top 32 bits of the race number as 8 lower-case hex digits.
std::string raceCode(std::uint64_t race) {
    // Eight digits and the terminating zero. Race 0x00ab12cd00000001 gives "00ab12cd": the shift
    // drops the low half and the padding keeps the leading zeros.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(race >> 32));
    return text;
}

} // namespace

// Works in two passes: first the calendar's races around now, then the race numbers found in rider
// rows that the first pass didn't show. The second pass tells late calendar races and heats from
// private ones.
std::vector<RaceView> MonitorModel::races() const {
    // The clock is read once, so every race time in the list is measured from the same moment.
    const double at = now();

    // Row positions by race number, in row order.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byRace;
    std::vector<std::uint64_t> raceOrder;
    for (std::size_t i = 0; i < riders_.size(); ++i) {
        const std::uint64_t race = riders_[i].race;
        // Zero means the rider is in no race; such rows must not be gathered into a race of their
        // own.
        if (race == 0) continue;
        auto& list = byRace[race];
        // An empty list means this number is new. The map has no dependable order, so raceOrder
        // keeps the order of first appearance for the second pass.
        if (list.empty()) raceOrder.push_back(race);
        list.push_back(i);
    }
    auto rowsOf = [&](std::uint64_t race) {
        std::vector<RiderRow> rows;
        if (auto found = byRace.find(race); found != byRace.end()) {
            rows.reserve(found->second.size());
            for (std::size_t i : found->second)
                rows.push_back(riders_[i]);
        }
        return rows;
    };

    std::vector<RaceView> views;
    std::unordered_set<std::uint64_t> shown;
    for (const rovancore::EventSpec& event : rovancore::EventCalendar::events(at, 2, 2)) {
        if (!rovancore::isRace(event.mode)) continue;
        std::string group;
        // The reference is mutable because a shown race is moved into its view at the end of the
        // loop body.
        for (rovancore::EventSpec& race : event.categoryRaces()) {
            const std::uint64_t number = race.race64();
            std::vector<RiderRow> riders = rowsOf(number);
            const double raceTime = at - race.start;
            // Riders keep a race listed whatever its time. Without them it needs an entry in
            // results_ and a time strictly inside the window: with a start at 1000, a clock of 500
            // gives -500, which is inside, while 400 gives -600, which is not.
            if (riders.empty() &&
                !(raceTime > -showsBefore && raceTime < showsAfter && results_.contains(number)))
                continue;
            if (group.empty()) group = event.id();
            // Recorded so that the second pass doesn't list the same race again from its rider
            // rows.
            shown.insert(number);
            RaceView view;
            view.id = number;
            view.title = race.title();
            view.subtitle = race.subtitle();
            // Must run before the riders and the race are moved into the view, since it reads
            // both.
            view.standings = standings(race, riders, raceTime);
            view.riders = std::move(riders);
            view.raceTime = raceTime;
            view.group = group;
            view.category = race.category;
            view.event = std::move(race);
            views.push_back(std::move(view));
        }
    }

    // Numbers of calendar events that aren't races. Riders in them have a race number too, and the
    // second pass skips those numbers.
    std::unordered_set<std::uint64_t> social;
    for (const rovancore::EventSpec& event : rovancore::EventCalendar::events(at, 3, 2))
        if (!rovancore::isRace(event.mode)) social.insert(event.race64());

    for (std::uint64_t race : raceOrder) {
        if (shown.contains(race) || social.contains(race)) continue;
        // A heat of a calendar race (or a race of the calendar a little further back).
        if (auto event = eventFor(race); event && rovancore::isRace(event->mode)) {
            RaceView view;
            view.id = race;
            view.title = event->title();
            view.subtitle = event->subtitle();
            view.riders = rowsOf(race);
            view.raceTime = at - event->start;
            view.standings = standings(*event, view.riders, at - event->start);
            // The open form's id is shared by the event's categories, so raceGroups gathers them
            // under one heading.
            view.group = event->open().id();
            view.category = event->category;
            // Moved last, as the title, start, standings and group above are all read from it.
            view.event = std::move(*event);
            views.push_back(std::move(view));
            continue;
        }
        std::vector<RiderRow> riders;
        // The number came from raceOrder, so the lookup always finds a list and adds nothing. Rows
        // whose mode isn't a race are dropped, and if none remain the number gets no view.
        for (std::size_t i : byRace[race])
            if (rovancore::isRace(riders_[i].mode)) riders.push_back(riders_[i]);
        if (riders.empty()) continue;
        RaceView view;
        view.id = race;
        // With no calendar event to ask, the first rider's row supplies the mode and map. The
        // view's event, category, standings and race time keep their defaults.
        view.title = "Private " + rovancore::lowercased(rovancore::title(riders.front().mode));
        view.subtitle = riders.front().mapName + " · " + raceCode(race);
        view.riders = std::move(riders);
        // Uses the whole number, not the short code, so two private races with equal top halves
        // still get separate groups.
        view.group = "private-" + std::to_string(race);
        views.push_back(std::move(view));
    }
    return views;
}

// Builds two parallel lists, entrants and their crossings, first from the live rows and then from
// stored results, and hands both to the scoring.
std::vector<rovancore::Standing> MonitorModel::standings(const rovancore::EventSpec& event,
                                                         const std::vector<RiderRow>& rows,
                                                         double raceTime) const {
    const std::uint64_t number = event.race64();
    const RaceCrossings* kept = nullptr;
    if (auto found = crossings_.find(number); found != crossings_.end()) kept = &found->second;
    // The kept crossings are lent to the scoring, not copied into each entrant.
    auto crossingsOf = [&](const std::string& key) -> std::span<const rovanwire::CrossingMsg> {
        // The span points into crossings_, which must stay unchanged until the scoring returns. A
        // rider with no crossings gets an empty span.
        if (kept)
            if (auto found = kept->find(key); found != kept->end()) return found->second;
        return {};
    };

    std::vector<rovancore::Entrant> entrants;
    std::vector<std::span<const rovanwire::CrossingMsg>> crossings;
    entrants.reserve(rows.size());
    crossings.reserve(rows.size());
    // The views refer to the keys in rows, which outlive this set; the entrants' own strings are
    // moved about as the vector fills.
    std::unordered_set<std::string_view> entered;
    for (const RiderRow& row : rows) {
        rovancore::Entrant entrant;
        entrant.id = row.key;
        entrant.name = row.name;
        entrant.flag = row.flag;
        entrant.category = row.category;
        entrant.isBot = row.isBot;
        // Kilometres to metres: 12.5 becomes 12500.
        entrant.progress = row.progressKm * 1000;
        entrant.ageBand = row.ageBand;
        entrants.push_back(std::move(entrant));
        // Pushed even when empty, so that crossings[i] always belongs to entrants[i].
        crossings.push_back(crossingsOf(row.key));
        entered.insert(row.key);
    }

    // Riders who finished and left: their result keeps them in the standings. Their names are
    // judged as the rows' are, from the verdicts kept from one refresh to the next.
    if (auto results = results_.find(number); results != results_.end()) {
        for (const auto& [key, result] : results->second) {
            // A rider who still has a row is already entered; the live row wins and nobody is
            // listed twice.
            if (entered.contains(key)) continue;
            rovancore::Entrant entrant;
            entrant.id = key;
            const RowMemory::Verdict& verdict = rowMemory_.verdict(result.name);
            if (moderation_.hidesName(key, verdict)) {
                const auto bytes = voveravu::fromHex(key);
                entrant.name = "Rider " + (bytes ? voveravu::Identity::shortID(*bytes) : std::string());
            } else {
                entrant.name = verdict.tidied;
            }
            entrant.flag = rovancore::FlagChoice::emojiToShow(result.flag);
            entrant.category = result.category;
            entrant.isBot = result.bot == true;
            if (result.ageBand) entrant.ageBand = rovancore::ageBandFromRaw(*result.ageBand);
            entrants.push_back(std::move(entrant));
            crossings.push_back(crossingsOf(key));
        }
    }
    return rovancore::RaceScoring::standings(event, entrants, crossings, raceTime);
}

std::vector<RaceGroup> MonitorModel::raceGroups() const {
    std::vector<RaceView> all = races();
    std::vector<RaceGroup> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (RaceView& view : all) {
        // Stores the group's position rather than a pointer, because groups may reallocate as it
        // grows. With two groups present, a new id gets index 2, which emplace_back then fills.
        auto [at, added] = index.try_emplace(view.group, groups.size());
        if (added) {
            groups.emplace_back();
            groups.back().id = view.group;
        }
        groups[at->second].races.push_back(std::move(view));
    }
    for (RaceGroup& group : groups) {
        // Stable, so races of equal rank keep the order races() gave them.
        std::stable_sort(group.races.begin(), group.races.end(),
                         [](const RaceView& a, const RaceView& b) { return rankOf(a) > rankOf(b); });
        // Always present: a group is created only when a view is about to be put in it.
        const RaceView& first = group.races.front();
        if (first.event) {
            // The heading comes from the open form, so it doesn't carry one category's title even
            // when only that category is shown.
            const rovancore::EventSpec open = first.event->open();
            group.title = open.title();
            group.subtitle = open.subtitle();
        } else {
            group.title = first.title;
            group.subtitle = first.subtitle;
        }
        group.raceTime = first.raceTime;
    }
    return groups;
}

} // namespace monitor
