// The events of the calendar's slots: specials, the world championship, the daily series stage and
// the rotation over the home and touring maps.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Worlds.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace rovancore {

namespace {

using voveravu::euclidMod;
using voveravu::floorDiv;

// The one list of specials in the process, behind its lock. As a function-local static it is built
// on the first call, so it can be used even while other statics are still being initialised.
LockedBox<std::vector<SpecialEvent>>& installed() {
    static LockedBox<std::vector<SpecialEvent>> box;
    return box;
}

// The list's entry at n modulo its size; the empty text (a missing map) for an empty list.
std::string pick(const std::vector<std::string>& maps, std::int64_t n) {
    // An empty list has to leave here, because its size is the divisor below.
    if (maps.empty()) return {};
    return maps[static_cast<std::size_t>(euclidMod(n, static_cast<std::int64_t>(maps.size())))];
}

// One visit of the tour: the map, and how many full passes through the touring list came before
// it.
struct TourStop {
    std::string map;
    std::int64_t round = 0;
};

// Every cycle of eight slots makes two stops, k 0 and 1. With 3 touring maps, cycle 4 and k 1 give
// c = 9, so the first map on round 3.
TourStop tourStop(std::int64_t cycle, std::int64_t k) {
    const auto touring = EventCalendar::touringMaps();
    const std::int64_t c = 2 * cycle + k;
    if (touring.empty()) return {};
    const auto count = static_cast<std::int64_t>(touring.size());
    return {touring[static_cast<std::size_t>(euclidMod(c, count))], floorDiv(c, count)};
}

// The race for a touring stop, fitted to the map's lap: its climb is tested first, then its length
// picks a list and the stop's round an entry of it.
EventSpec tourRace(const TourStop& stop, double start) {
    const auto design = MapLibrary::find(stop.map);
    // A map the library doesn't find still gets a race under its name, so the slot is never left
    // without an event.
    if (!design) return EventCalendar::race(RideMode::scratch, stop.map, 20, start);
    const auto lap = MapLap::of(design);
    // Tested before the length, so a lap with enough climb is a hill climb on every round.
    if (EventCalendar::summitRise(*lap) >= EventCalendar::hillClimbRise)
        return EventSpec(RideMode::hillClimb, stop.map, 1, start);
    using Entry = std::pair<RideMode, double>;
    static const std::vector<Entry> shortLaps{
        {RideMode::crit, 25}, {RideMode::points, 24}, {RideMode::elimination, 18}};
    static const std::vector<Entry> middleLaps{{RideMode::points, 24},
                                               {RideMode::timeTrial, 16},
                                               {RideMode::elimination, 18},
                                               {RideMode::scratch, 20}};
    static const std::vector<Entry> longLaps{
        {RideMode::points, 24}, {RideMode::timeTrial, 16}, {RideMode::scratch, 20}};
    const double length = lap->length();
    // Both bounds belong to the middle list: 6500 and 10'000 exactly are middle laps.
    const auto& list = length < 6500 ? shortLaps : length <= 10'000 ? middleLaps : longLaps;
    // The round moves on by one each time the tour comes back, so a map changes its race from
    // visit to visit. A middle lap on round 5 takes entry 5 mod 4 = 1, the 16 km time trial.
    const auto& [mode, km] =
        list[static_cast<std::size_t>(euclidMod(stop.round, static_cast<std::int64_t>(list.size())))];
    return EventCalendar::race(mode, stop.map, km, start);
}

// The day's stage of the series, on one of the first two home maps. A single home map serves for
// both.
EventSpec seriesStage(double start) {
    const auto home = EventCalendar::homeMaps();
    const std::string a = home.empty() ? std::string() : home[0];
    const std::string b = home.size() > 1 ? home[1] : a;
    struct Stage {
        RideMode mode;
        bool onA;
        double km;
    };
    // Indexed by weekday, so the order is the week's, Monday first: Wednesday is the 38 km points
    // race on b. An entry put in the middle would shift the days after it.
    static constexpr std::array<Stage, 7> stages{{{RideMode::scratch, false, 25},
                                                  {RideMode::crit, true, 22},
                                                  {RideMode::points, false, 38},
                                                  {RideMode::elimination, true, 33},
                                                  {RideMode::chase, false, 25},
                                                  {RideMode::timeTrial, true, 22},
                                                  {RideMode::scratch, true, 44}}};
    const int day = UTCDate::of(start).weekday; // Monday 1 ... Sunday 7
    const Stage& stage = stages[static_cast<std::size_t>(day - 1)];
    EventSpec spec = EventCalendar::race(stage.mode, stage.onA ? a : b, stage.km, start);
    spec.series = EventCalendar::series(start);
    spec.stage = day;
    return spec;
}

} // namespace

// A special displaces the regular event only if it can be resolved; otherwise the slot keeps what
// regular gives it.
EventSpec EventCalendar::event(std::int64_t slot) {
    if (auto special = EventCalendar::special(slotStart(slot))) return std::move(*special);
    return regular(slot);
}

// The championship goes before the series stage, and both before the rotation. The rotation counts
// slot numbers, not events held, so a slot taken by either doesn't shift the later ones.
EventSpec EventCalendar::regular(std::int64_t slot) {
    const double start = slotStart(slot);
    if (Worlds::isSlot(start)) return Worlds::event(start);
    if (isSeriesSlot(start)) return seriesStage(start);

    // Floor division pairs with the Euclidean remainder below: slot 19 is cycle 2, position 3, and
    // slot -1 is cycle -1, position 7.
    const std::int64_t cycle = floorDiv(slot, 8);
    switch (euclidMod(slot, 8)) {
    case 0:
        return race(RideMode::scratch, pick(homeMaps(), cycle), 20, start);
    case 1:
        // The same stop as the race in the next slot, so riders can see the map before racing on
        // it; positions 5 and 6 pair up likewise.
        return social(RideMode::groupRide, tourStop(cycle, 0).map, 45, start);
    case 2:
        return tourRace(tourStop(cycle, 0), start);
    case 3: {
        static constexpr std::array<IntervalStyle, 6> workouts{
            IntervalStyle::sweetSpot, IntervalStyle::threshold, IntervalStyle::overUnders,
            IntervalStyle::vo2,       IntervalStyle::tempo,     IntervalStyle::pyramid};
        // One map further on than the cycle's first race, which differs from it whenever there are
        // at least two different home maps.
        EventSpec spec = social(RideMode::groupWorkout, pick(homeMaps(), cycle + 1), 45, start);
        spec.workout = workouts[static_cast<std::size_t>(euclidMod(cycle, 6))];
        return spec;
    }
    case 4: {
        static constexpr std::array<std::pair<RideMode, double>, 3> races{
            {{RideMode::points, 24}, {RideMode::elimination, 18}, {RideMode::timeTrial, 16}}};
        const auto& [mode, km] = races[static_cast<std::size_t>(euclidMod(cycle, 3))];
        return race(mode, pick(homeMaps(), cycle + 1), km, start);
    }
    case 5:
        return social(RideMode::groupRide, tourStop(cycle, 1).map, 60, start);
    case 6:
        return tourRace(tourStop(cycle, 1), start);
    default:
        return race(RideMode::chase, pick(homeMaps(), cycle), 16, start);
    }
}

// Start times are compared exactly, so a special must start on the very instant of its slot. The
// first in the list with that start decides, even when it can't be resolved.
std::optional<EventSpec> EventCalendar::special(double at) {
    // Keeps a special from displacing the championship.
    if (Worlds::isSlot(at)) return std::nullopt;
    const auto list = specials();
    const auto found =
        std::find_if(list.begin(), list.end(), [at](const SpecialEvent& s) { return s.start == at; });
    if (found == list.end()) return std::nullopt;
    const auto ready = found->resolved();
    if (!ready) return std::nullopt;
    return ready->event();
}

// One event per slot from s - before to s + after. Either count may be negative while their sum
// isn't: before -1 and after 3 give the three slots s + 1 to s + 3.
std::vector<EventSpec> EventCalendar::events(double around, std::int64_t before, std::int64_t after) {
    if (before + after < 0)
        throw std::invalid_argument("the events around an instant need a span of at least one slot");
    const std::int64_t s = slotOf(around);
    std::vector<EventSpec> result;
    result.reserve(static_cast<std::size_t>(before + after + 1));
    for (std::int64_t n = s - before; n <= s + after; ++n)
        result.push_back(event(n));
    return result;
}

// Searches the 48 slots after the current one, specials included. If none holds a race, the answer
// is the next slot's start, so a caller can't take the result as proof of a race there.
double EventCalendar::nextRaceStart(double after) {
    const std::int64_t a = slotOf(after);
    for (std::int64_t k = 1; k <= 48; ++k) {
        const EventSpec spec = event(a + k);
        if (isRace(spec.mode) && spec.start > after) return spec.start;
    }
    return slotStart(a + 1);
}

// Specials not yet over that start less than `within` seconds after `after`, earliest first.
std::vector<EventSpec> EventCalendar::upcomingSpecials(double after, double within) {
    std::vector<EventSpec> result;
    for (const auto& special : specials()) {
        // The negated form also drops a start that isn't a number.
        if (!(special.start - after < within)) continue;
        // A special at the championship's start never takes its slot, so it isn't announced
        // either.
        const auto championship = Worlds::start(Worlds::month(special.start));
        if (championship && *championship == special.start) continue;
        const auto ready = special.resolved();
        if (!ready) continue;
        EventSpec spec = ready->event();
        // One already under way stays listed until its end, counted as at least 40 minutes after
        // the start: a 20-minute special is still there after 30.
        if (spec.start + static_cast<double>(std::max<std::int64_t>(spec.minutes, 40)) * 60 > after)
            result.push_back(std::move(spec));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const EventSpec& a, const EventSpec& b) { return a.start < b.start; });
    return result;
}

double EventCalendar::summitRise(const MapLap& lap) {
    return summitRise(lap.segments(), lap.course().segments());
}

// Net rise from the course's start to the end of the first KOM in the list; descents on the way
// count against it. With the summit at 1500, 1000 m at 5% and 1000 m at 8% give 50 + 40 = 90. No
// KOM gives 0.
double EventCalendar::summitRise(std::span<const RaceSegment> timed, std::span<const Segment> course) {
    const auto kom = std::find_if(timed.begin(), timed.end(),
                                  [](const RaceSegment& s) { return s.kind == RaceSegment::Kind::kom; });
    if (kom == timed.end()) return 0;
    const double summit = kom->end;
    double rise = 0;
    double at = 0;
    for (const auto& segment : course) {
        // The part of this segment before the summit: all of it, a piece, or 0 once past. A
        // segment's length must not be negative, as clamp needs its bounds in order.
        const double before = std::clamp(summit - at, 0.0, segment.length);
        rise += segment.grade / 100 * before;
        at += segment.length;
    }
    return rise;
}

// Hands out a copy made under the lock, so callers can walk it and resolve entries without holding
// the lock.
std::vector<SpecialEvent> EventCalendar::specials() {
    return installed().withLock([](const std::vector<SpecialEvent>& list) { return list; });
}

// Replaces the whole list in one step; a reader gets the old list or the new one, never a mixture.
void EventCalendar::setSpecials(std::vector<SpecialEvent> specials) {
    installed().withLock([&specials](std::vector<SpecialEvent>& list) { list = std::move(specials); });
}

} // namespace rovancore
