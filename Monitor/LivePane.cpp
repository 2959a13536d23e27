/*
 * Turns one snapshot of races, riders, commentary and time into the facts for one of three boards.
 * BoardFacts::of makes the choice: the followed or fullest race under way, else the busiest
 * course, else a board that says nobody is riding. The race and free-ride builders group riders by
 * road position first and derive the strip, group column and profile from that. The snapshot is
 * only read, and the caller supplies the function that words times of day, so the builders need
 * neither the model nor a clock.
 */
#include "Monitor/LivePane.hpp"

#include "Monitor/MapGroups.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/OverviewTexts.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;
using Flags = rovanwire::RiderState::Flags;

// Counts the riders who are not bots. The result is signed, so LiveRaces::shown can subtract two
// counts and test for a negative difference.
std::int64_t people(const RaceView& race) {
    return std::count_if(race.riders.begin(), race.riders.end(), [](const RiderRow& r) { return !r.isBot; });
}

// A lap counter as the board counts laps: from 1, held to the integer range.
std::int64_t lapNumber(std::int64_t counter) {
    // Counters start at 0, so counter 0 is lap 1. The largest value is returned as it is, because
    // adding 1 would overflow a signed integer, which is undefined.
    return counter == std::numeric_limits<std::int64_t>::max() ? counter : counter + 1;
}

// The leaders' lap, from 1. With nobody on the road, the furthest lap a finisher rode (a field
// that has finished is on its last lap, not its first); 1 with no finisher either.
std::int64_t currentLap(const std::vector<RoadGroup>& groups, const std::vector<RiderRow>& riders) {
    // The first rider of the first group stands for the leaders, so this relies on the groups
    // being ordered from the front.
    if (!groups.empty() && !groups.front().riders.empty())
        return lapNumber(groups.front().riders.front().lap);
    std::optional<std::int64_t> furthest;
    // The first finisher seeds the maximum with their own counter. Finishers with counters 3 and 4
    // give 4, shown as lap 5.
    for (const RiderRow& row : riders)
        if (row.flags.contains(Flags::finished)) furthest = std::max(furthest.value_or(row.lap), row.lap);
    return furthest ? lapNumber(*furthest) : 1;
}

// Takes the riders by value so that callers can move in a list they have finished with.
BoardProfile profile(rovancore::MapLap::Shared lap, std::vector<RiderRow> riders,
                     std::optional<std::string> selected) {
    return {std::move(lap), std::move(riders), std::move(selected)};
}

// The lap must not be null, since it is dereferenced at once. Riders are grouped without a lap
// length, unlike on the free-ride board, which passes one.
RaceBoardFacts raceBoard(const RaceView& race, const rovancore::MapLap::Shared& lap,
                         const BoardValues& values, const std::function<std::string(double)>& timeOfDay) {
    RaceBoardFacts facts;
    facts.race = race.id;
    const auto groups = RoadGroups::make(race.riders, std::nullopt);
    facts.header = BoardFacts::header(race, groups, *lap);

    std::vector<RiderRow> racing;
    std::int64_t finished = 0;
    // Splits the field for the profile, which gets only those still racing. Finished is tested
    // first, so a rider with both flags counts as a finisher; one who is only eliminated is
    // neither counted here nor drawn on the profile. The people and bots count still covers the
    // whole field.
    for (const RiderRow& row : race.riders) {
        if (row.flags.contains(Flags::finished))
            ++finished;
        else if (!row.flags.contains(Flags::eliminated))
            racing.push_back(row);
    }
    facts.counts = peopleAndBots(race.riders);
    if (finished > 0) facts.counts += rovancore::tr(Words() << " \u00B7 " << finished << " finished");

    // Worked out once and passed to stripLaps too, so that the strip's length and its number of
    // laps agree.
    const double distance = BoardFacts::raceDistance(race, groups, lap->length());
    facts.strip = {groups,          distance,
                   lap->length(),   BoardFacts::stripLaps(race, distance, lap->length()),
                   lap->segments(), false};
    std::optional<std::string> selected;
    if (!groups.empty() && !groups.front().riders.empty()) selected = groups.front().riders.front().key;
    facts.profile = profile(lap, std::move(racing), std::move(selected));
    facts.groups = GroupsColumnFacts::of(groups, true, {}, finished > 0);
    facts.topPower = TopPowerFacts::of(race.riders);
    facts.standings = StandingsFacts::of(race);
    // A race without commentary has no entry in the map and gets an empty list.
    const auto lines = values.commentary.find(race.id);
    facts.commentary = CommentaryFacts::of(
        lines == values.commentary.end() ? std::vector<LogLine>{} : lines->second, timeOfDay);
    return facts;
}

// Looks only at the riders on this one course, so every count and group leaves out people riding
// elsewhere.
FreeRideFacts freeRideBoard(const rovancore::RouteDesign& design, const BoardValues& values,
                            const std::function<std::string(double)>& timeOfDay) {
    FreeRideFacts facts;
    const auto lap = rovancore::MapLap::of(design);
    auto riders = ridersOnCourse(values.riders, design.index);
    const auto groups = RoadGroups::make(riders, lap->length());
    facts.mapLabel = MapGroups::mapName(design) + " \u203A";
    facts.course = design.name;
    facts.counts = peopleAndBots(riders);
    if (const auto next = LiveRaces::nextRace(values.now))
        facts.nextRace = rovancore::tr(Words() << "Next race " << timeOfDay(next->start) << ": "
                                               << next->title() << ", " << LiveRaces::eventPlace(*next));
    facts.strip = {groups, lap->length(), lap->length(), 1, lap->segments(), true};
    std::vector<RoadGroup> together;
    std::vector<RiderRow> alone;
    // A group of one is not a group to show: its rider goes to the list of those riding alone.
    // Groups of 3, 1 and 2 give two groups and one lone rider, each list in road order. The strip
    // above still takes all the groups.
    for (const RoadGroup& group : groups) {
        if (group.riders.size() > 1)
            together.push_back(group);
        else
            alone.insert(alone.end(), group.riders.begin(), group.riders.end());
    }
    facts.groups = GroupsColumnFacts::of(together, false, alone, false);
    facts.topPower = TopPowerFacts::of(riders);
    // Moves the riders away, so it has to come after the counts, the groups and the top power have
    // read them.
    facts.profile = profile(lap, std::move(riders), std::nullopt);
    return facts;
}

// The next-race line is left unset when the calendar offers no race ahead, and the message stands
// alone.
EmptyBoardFacts emptyBoard(double now, const std::function<std::string(double)>& timeOfDay) {
    EmptyBoardFacts facts;
    facts.message = rovancore::tr("Nobody's riding just now.");
    if (const auto next = LiveRaces::nextRace(now))
        facts.nextRace =
            rovancore::tr(Words() << "Next race: " << next->title() << " on " << LiveRaces::eventPlace(*next)
                                  << " at " << timeOfDay(next->start));
    return facts;
}

} // namespace

// Keeps the order of the races, which matters because LiveRaces::shown settles a full tie by
// taking the earlier one.
std::vector<RaceView> LiveRaces::followable(const std::vector<RaceView>& races) {
    std::vector<RaceView> out;
    std::copy_if(races.begin(), races.end(), std::back_inserter(out), underWay);
    return out;
}

// An event whose course cannot be found still gets a place: its raw map ID.
std::string LiveRaces::eventPlace(const rovancore::EventSpec& event) {
    const auto design = event.design();
    return design ? MapGroups::place(*design) : event.mapID;
}

std::string LiveRaces::label(const RaceView& race) {
    if (!race.event) return race.title;
    return race.event->title() + " \u00B7 " + eventPlace(*race.event);
}

// The result points into the given list, so the list must outlive it; it is null when the list is
// empty. A followed race that is no longer in the list is ignored and the choice falls back to the
// fullest race.
const RaceView* LiveRaces::shown(const std::vector<RaceView>& followable,
                                 std::optional<std::uint64_t> followed) {
    if (followed)
        for (const RaceView& race : followable)
            if (race.id == *followed) return &race;
    const RaceView* best = nullptr;
    for (const RaceView& race : followable) {
        if (best) {
            // People decide first and the whole field, bots included, breaks a tie. A race with 3
            // people and no bots beats one with 2 people and 8 bots; at 3 people each, the larger
            // field wins, and at equal size the earlier race stays.
            const auto morePeople = people(race) - people(*best);
            if (morePeople < 0 || (morePeople == 0 && race.riders.size() <= best->riders.size())) continue;
        }
        best = &race;
    }
    return best;
}

rovancore::MapLibrary::Design LiveRaces::busiestCourse(const std::vector<RiderRow>& riders) {
    std::map<std::int64_t, std::size_t> counts; // ascending indexes: a tie keeps the lowest
    for (const RiderRow& row : riders)
        ++counts[row.mapIndex];
    rovancore::MapLibrary::Design best;
    std::size_t most = 0;
    // An index with no design is passed over without raising the mark to beat, so a known course
    // with fewer riders can still win. With 5 riders on an unknown index and 3 each on 4 and 7,
    // course 4 is chosen. No riders, or none on a known course, gives null.
    for (const auto& [index, count] : counts) {
        if (count <= most) continue;
        if (auto design = rovancore::MapLibrary::findIndex(index)) {
            best = std::move(design);
            most = count;
        }
    }
    return best;
}

// Takes the first match in the calendar's own order. A race starting exactly now is no longer
// next, because the start must lie after now.
std::optional<rovancore::EventSpec> LiveRaces::nextRace(double now) {
    for (auto& event : rovancore::EventCalendar::events(now, 0, 4))
        if (rovancore::isRace(event.mode) && event.start > now) return std::move(event);
    return std::nullopt;
}

BoardValues BoardValues::of(MonitorModel& model, double now) {
    // Filled by position, so the order here must follow the order of the fields in BoardValues.
    return {model.races(), model.riders(), model.broadcastRace(), model.commentary(), now};
}

RaceHeader BoardFacts::header(const RaceView& race, const std::vector<RoadGroup>& groups,
                              const rovancore::MapLap& lap) {
    RaceHeader header;
    // A heat is headed by its race's own title: on a server it is no one's own heat (the rider's
    // word), and the line has no room to spare at the window's least width.
    if (race.event) {
        // Works on a copy of the open event, so clearing the heat leaves the race itself
        // untouched.
        rovancore::EventSpec open = race.event->open();
        open.heatOf.reset();
        header.title = open.title();
    } else {
        header.title = race.title;
    }
    header.category = race.category;
    if (race.category) header.categoryBadge = "CAT " + std::string(rovancore::toRaw(*race.category));
    header.place = MapGroups::onMap(race.subtitle, &lap.design());

    // A race that is over shows its last finish time as the clock and returns early, so it gets no
    // lap text.
    if (raceOver(race)) {
        header.over = true;
        header.clock = rovancore::Format::clock(lastFinish(race));
        return header;
    }
    const std::int64_t eventLaps = race.event ? race.event->laps : 0;
    const std::int64_t lapNow = currentLap(groups, race.riders);
    // Before the start the clock counts down and no lap is under way, whatever riders sent early.
    const bool started = !race.raceTime || *race.raceTime >= 0;
    // Capped at the event's laps: in a race of 5, a finisher's counter of 5 would otherwise read
    // as lap 6. A race of one lap shows no lap text. A race without a set number of laps shows the
    // bare lap, and only once its clock is past zero.
    if (eventLaps > 1 && started)
        header.lap = rovancore::tr(Words() << "LAP " << std::min(lapNow, eventLaps) << " OF " << eventLaps);
    else if (eventLaps == 0 && race.raceTime && *race.raceTime > 0)
        header.lap = rovancore::tr(Words() << "LAP " << lapNow);

    if (race.raceTime) {
        const double t = *race.raceTime;
        // Minutes count only when the event sets no laps. In a race of 30 minutes, at 1500 seconds
        // the clock shows 300 seconds left, and from 1800 seconds on it reads LAST LAP. Other
        // races show the time ridden.
        const std::int64_t minutes = race.event && race.event->laps == 0 ? race.event->minutes : 0;
        if (t < 0) {
            header.clock = rovancore::tr(Words() << "STARTS IN " << rovancore::Format::clock(-t));
        } else if (minutes > 0) {
            const double left = static_cast<double>(minutes) * 60 - t;
            header.clock = left > 0 ? rovancore::tr(Words() << rovancore::Format::clock(left) << " LEFT")
                                    : rovancore::tr("LAST LAP");
        } else {
            header.clock = rovancore::Format::clock(t);
        }
    }
    return header;
}

// An event's own distance wins. Without one the length grows by whole laps to hold the front
// group: a front at 12500 m on a 5000 m lap gives 3 laps, 15000 m. At least one lap is kept, and a
// lap length that is not positive is returned as it is, which avoids dividing by it.
double BoardFacts::raceDistance(const RaceView& race, const std::vector<RoadGroup>& groups,
                                double lapLength) {
    if (race.event)
        if (const auto km = race.event->distanceKm()) return *km * 1000;
    if (!(lapLength > 0)) return lapLength;
    const double front = groups.empty() ? 0 : groups.front().front;
    const auto laps = std::max<std::int64_t>(1, voveravu::ceiled<std::int64_t>(front / lapLength));
    return static_cast<double>(laps) * lapLength;
}

std::int64_t BoardFacts::stripLaps(const RaceView& race, double distance, double lapLength) {
    const std::int64_t eventLaps = race.event ? race.event->laps : 0;
    if (eventLaps > 0) return eventLaps;
    if (!(lapLength > 0)) return 1;
    // Rounds to the nearest lap instead of cutting off, so a quotient just under 3 from
    // floating-point division still gives 3 laps.
    return std::max<std::int64_t>(1, voveravu::rounded<std::int64_t>(distance / lapLength));
}

BoardFacts BoardFacts::of(const BoardValues& values, const std::function<std::string(double)>& timeOfDay) {
    const auto live = LiveRaces::followable(values.races);
    if (const RaceView* race = LiveRaces::shown(live, values.followed)) {
        // The course comes from the event or, without one, from the riders. If neither gives a
        // design the race cannot be drawn, and the choice goes on to the free-ride board.
        const auto design = MapGroups::courseOf(race->event ? &*race->event : nullptr, race->riders);
        if (design) return {raceBoard(*race, rovancore::MapLap::of(design), values, timeOfDay)};
    }
    if (const auto design = LiveRaces::busiestCourse(values.riders))
        return {freeRideBoard(*design, values, timeOfDay)};
    return {emptyBoard(values.now, timeOfDay)};
}

} // namespace monitor
