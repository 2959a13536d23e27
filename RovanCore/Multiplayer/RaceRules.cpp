/*
 * Scores a race from the banner, lap and finish crossings received for each entrant. standings
 * filters the entrants into a field, works out points and eliminations for it, builds one row per
 * rider and sorts the rows into places. The helpers share the field's index: a rider's number
 * means the same entry in the field, the points and the lap times. The field only borrows the
 * entrants and crossings, so both must outlive the call. Nothing is kept between calls; the result
 * follows from the arguments, `now` included.
 */
#include "RovanCore/Multiplayer/RaceRules.hpp"

#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace rovancore {
namespace {

using Kind = rovanwire::CrossingMsg::Kind;

// Times and distances come from peers' messages; a NaN would break the sort's ordering, so it
// sorts after every number and equal to another NaN.
bool before(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Neither comes before the other: exact equality for numbers, with no tolerance, and true for two
// NaNs, where == would say false.
bool sameTime(double a, double b) {
    return !before(a, b) && !before(b, a);
}

// An entrant as scored: its record and the crossings read for it.
struct Scored {
    // Borrowed from the caller's entrants, as are the id pointers taken from it later.
    const Entrant* entrant;
    std::span<const rovanwire::CrossingMsg> crossings;
};

// Takes the first crossing of the kind in the order of the list, not the one with the smallest
// time, so a repeated finish message changes nothing.
std::optional<double> firstTime(const Scored& rider, Kind kind) {
    for (const auto& crossing : rider.crossings)
        if (crossing.kind == kind) return crossing.time;
    return std::nullopt;
}

// Ordered by time, equal times by rider id.
struct TimedRider {
    double time;
    const std::string* id;
    std::size_t rider;

    // The id settles equal times, so the order doesn't depend on how the entrants were listed.
    bool operator<(const TimedRider& other) const {
        if (before(time, other.time)) return true;
        if (before(other.time, time)) return false;
        return *id < *other.id;
    }
};

// The first riders over one banner: each rider's earliest passage, ordered by time and id. A
// rider pushed out never comes back with a later passage, since the places only get faster.
struct Podium {
    std::array<TimedRider, RaceScoring::sprintPoints.size()> riders;
    std::size_t count = 0;

    void pass(const TimedRider& passage) {
        std::size_t at = 0;
        // Looks for the rider's present place first, so that one rider never holds two places on a
        // podium.
        while (at < count && riders[at].rider != passage.rider)
            ++at;
        if (at < count) {
            // A repeat that isn't faster is dropped; a faster one takes over the rider's place and
            // moves up below.
            if (!(passage < riders[at])) return;
        } else if (count < riders.size()) {
            ++count;
        } else if (passage < riders[count - 1]) {
            // The podium is full and the passage beats its last place, whose rider drops out.
            at = count - 1;
        } else {
            return;
        }
        riders[at] = passage;
        // The other places are already in order, so moving this one entry up restores it. With
        // times 10, 12 and 15 held, a new 11 on a podium of three replaces the 15, then swaps with
        // the 12 and stops behind the 10.
        for (; at > 0 && riders[at] < riders[at - 1]; --at)
            std::swap(riders[at], riders[at - 1]);
    }
};

// A banner is a kind, an index and a lap: each lap's passage of a banner scores apart.
struct Banner {
    Kind kind;
    std::int64_t index, lap;

    bool operator==(const Banner&) const = default;
};

struct BannerHash {
    std::size_t operator()(const Banner& b) const noexcept {
        // The unsigned casts make an overflow wrap, which is defined, whatever index and lap a
        // message holds. Collisions cost only time, since operator== compares all three fields.
        const auto mixed =
            static_cast<std::uint64_t>(b.index) * 1'000'003u + static_cast<std::uint64_t>(b.lap);
        return std::hash<std::uint64_t>{}(mixed) ^ static_cast<std::size_t>(b.kind);
    }
};

std::vector<std::int64_t> pointsOf(const std::vector<Scored>& field) {
    std::vector<std::int64_t> points(field.size(), 0);

    // A sprint and a kom with the same index and lap are separate banners, each with its own
    // podium.
    std::unordered_map<Banner, Podium, BannerHash> banners;
    for (std::size_t i = 0; i < field.size(); ++i)
        for (const auto& crossing : field[i].crossings)
            if (crossing.kind == Kind::sprint || crossing.kind == Kind::kom)
                banners[{crossing.kind, crossing.index, crossing.lap}].pass(
                    {crossing.time, &field[i].entrant->id, i});
    // The map has no fixed order, but the points are only summed, so the totals come out the same.
    for (const auto& [banner, podium] : banners)
        for (std::size_t place = 0; place < podium.count; ++place)
            points[podium.riders[place].rider] += RaceScoring::sprintPoints[place];

    std::vector<TimedRider> finishers;
    for (std::size_t i = 0; i < field.size(); ++i)
        if (const auto time = firstTime(field[i], Kind::finish))
            finishers.push_back({*time, &field[i].entrant->id, i});
    std::sort(finishers.begin(), finishers.end());
    for (std::size_t place = 0; place < finishers.size() && place < RaceScoring::finishPoints.size(); ++place)
        points[finishers[place].rider] += RaceScoring::finishPoints[place];
    return points;
}

// Works through the laps from 1, putting riders out at each lap that is decided, and returns the
// lap on which each id went out. It starts afresh at each call, so a crossing received late can
// change an earlier result.
std::map<std::string, std::int64_t> eliminationsOf(const EventSpec& event, const std::vector<Scored>& field,
                                                   double now) {
    std::map<std::string, std::int64_t> out;
    if (event.mode != RideMode::elimination || event.laps < 2) return out;

    // Each rider's lap crossings, the first received for each lap, sorted by lap.
    struct LapTime {
        std::int64_t lap;
        double time;
    };
    std::vector<std::vector<LapTime>> lapTimes(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto& times = lapTimes[i];
        for (const auto& crossing : field[i].crossings)
            if (crossing.kind == Kind::lap) times.push_back({crossing.lap, crossing.time});
        // The sort must be stable: equal laps keep their order of arrival, and unique then keeps
        // the first of them.
        std::stable_sort(times.begin(), times.end(),
                         [](const LapTime& a, const LapTime& b) { return a.lap < b.lap; });
        times.erase(std::unique(times.begin(), times.end(),
                                [](const LapTime& a, const LapTime& b) { return a.lap == b.lap; }),
                    times.end());
    }
    const auto crossedAt = [&](std::size_t rider, std::int64_t lap) -> std::optional<double> {
        const auto& times = lapTimes[rider];
        // Relies on the laps being sorted and free of duplicates, as the step above leaves them.
        const auto it = std::lower_bound(times.begin(), times.end(), lap,
                                         [](const LapTime& t, std::int64_t value) { return t.lap < value; });
        if (it == times.end() || it->lap != lap) return std::nullopt;
        return it->time;
    };

    // Riders are out by id: entrants that share one go out together.
    std::vector<std::size_t> sameID(field.size());
    {
        std::unordered_map<std::string_view, std::size_t> firstOf;
        for (std::size_t i = 0; i < field.size(); ++i)
            sameID[i] = firstOf.try_emplace(field[i].entrant->id, i).first->second;
    }
    std::vector<bool> isOut(field.size(), false);
    const auto eliminate = [&](std::size_t rider, std::int64_t lap) {
        if (isOut[sameID[rider]]) return;
        isOut[sameID[rider]] = true;
        out.emplace(field[rider].entrant->id, lap);
    };

    // Every decided lap puts at least one rider out, so this runs at most once per rider.
    std::vector<std::size_t> stillIn;
    std::vector<TimedRider> crossers;
    // The last lap puts nobody out: with 5 laps, only laps 1 to 4 do.
    for (std::int64_t lap = 1; lap < event.laps; ++lap) {
        stillIn.clear();
        for (std::size_t i = 0; i < field.size(); ++i)
            if (!isOut[sameID[i]]) stillIn.push_back(i);
        // The last rider left is never put out.
        if (stillIn.size() < 2) break;

        crossers.clear();
        for (const std::size_t i : stillIn)
            if (const auto time = crossedAt(i, lap)) crossers.push_back({*time, &field[i].entrant->id, i});
        if (crossers.empty()) break; // nobody has reached this lap yet
        // The wait runs from the earliest crossing. If all the times are NaN, so is the difference
        // below, the comparison is false, and the lap is decided only once everyone has crossed.
        double first = crossers.front().time;
        for (const auto& crosser : crossers)
            if (before(crosser.time, first)) first = crosser.time;
        const bool decided = crossers.size() == stillIn.size() || now - first > RaceScoring::eliminationWait;
        // Later laps wait too, even if they have crossings: who is still in there depends on this
        // lap's outcome.
        if (!decided) break;

        // One rider in ten, rounded down, but at least one: 9 and 19 riders give 1, 20 give 2, 35
        // give 3.
        const std::size_t quota = stillIn.size() < 10 ? 1 : stillIn.size() / 10;
        std::size_t gone = 0;
        // Everyone who hasn't crossed by the time the lap is decided goes out, even beyond the
        // quota. Crossers are taken only to fill what remains: of 20 riders with one missing, that
        // one and the slowest crosser go.
        for (const std::size_t i : stillIn)
            if (!crossedAt(i, lap)) {
                eliminate(i, lap);
                ++gone;
            }
        if (gone < quota) {
            // The slowest crossers: latest time first, equal times by id.
            const std::size_t more = std::min(quota - gone, crossers.size());
            std::partial_sort(crossers.begin(), crossers.begin() + static_cast<std::ptrdiff_t>(more),
                              crossers.end(), [](const TimedRider& a, const TimedRider& b) {
                                  // The arguments are swapped to put the latest time first, so a
                                  // NaN time counts as the slowest of all.
                                  if (!sameTime(a.time, b.time)) return before(b.time, a.time);
                                  return *a.id < *b.id;
                              });
            for (std::size_t k = 0; k < more; ++k)
                eliminate(crossers[k].rider, lap);
        }
    }
    return out;
}

} // namespace

std::vector<Standing> RaceScoring::standings(const EventSpec& event, const std::vector<Entrant>& entrants,
                                             double now) {
    std::vector<std::span<const rovanwire::CrossingMsg>> crossings;
    // The spans view the entrants' own lists, so nothing is copied.
    crossings.reserve(entrants.size());
    for (const auto& entrant : entrants)
        crossings.emplace_back(entrant.crossings);
    return standings(event, entrants, crossings, now);
}

std::vector<Standing>
RaceScoring::standings(const EventSpec& event, const std::vector<Entrant>& entrants,
                       std::span<const std::span<const rovanwire::CrossingMsg>> crossings, double now) {
    std::vector<Scored> field;
    field.reserve(entrants.size());
    for (std::size_t i = 0; i < entrants.size(); ++i)
        if (entrants[i].genuine && event.admits(entrants[i].category))
            field.push_back({&entrants[i], i < crossings.size() ? crossings[i]
                                                                : std::span<const rovanwire::CrossingMsg>()});

    const bool byPoints = scoresPoints(event.mode);
    // Other modes get zeros, so points[i] is valid for each row.
    const std::vector<std::int64_t> points =
        byPoints ? pointsOf(field) : std::vector<std::int64_t>(field.size(), 0);
    const auto out = eliminationsOf(event, field, now);

    std::vector<Standing> rows;
    rows.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const Entrant& e = *field[i].entrant;
        Standing row{.id = e.id,
                     .name = e.name,
                     .flag = e.flag,
                     .category = e.category,
                     .isYou = e.isYou,
                     .isBot = e.isBot,
                     .position = 0,
                     .points = points[i],
                     .time = firstTime(field[i], Kind::finish),
                     .progress = e.progress,
                     .gender = e.gender,
                     .ageBand = e.ageBand,
                     .host = e.host};
        // Looked up by id, so entrants that share one all show the same lap.
        if (const auto it = out.find(e.id); it != out.end()) row.eliminatedOnLap = it->second;
        rows.push_back(std::move(row));
    }

    // Each test decides only when the two rows differ in it: points where the mode scores them,
    // then elimination, finish, time, progress and id. With a rider out on lap 2, one out on lap 4
    // and one still in, the order is still in, lap 4, lap 2.
    std::stable_sort(rows.begin(), rows.end(), [byPoints](const Standing& a, const Standing& b) {
        if (byPoints && a.points != b.points) return a.points > b.points;
        if (a.eliminatedOnLap != b.eliminatedOnLap) {
            if (!a.eliminatedOnLap || !b.eliminatedOnLap) return !a.eliminatedOnLap;
            return *a.eliminatedOnLap > *b.eliminatedOnLap;
        }
        if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
        if (a.time && !sameTime(*a.time, *b.time)) return before(*a.time, *b.time);
        // Progress sorts greatest first, and swapping the arguments of before would also bring NaN
        // to the front. This test keeps it last.
        if (std::isnan(a.progress) != std::isnan(b.progress)) return !std::isnan(a.progress);
        if (!sameTime(a.progress, b.progress)) return before(b.progress, a.progress);
        return a.id < b.id;
    });
    // Positions run from 1 without gaps or ties, even when only the id separated two riders.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].position = static_cast<std::int64_t>(i) + 1;
    return rows;
}

std::map<std::string, std::int64_t>
RaceScoring::eliminations(const EventSpec& event, const std::vector<Entrant>& entrants, double now) {
    std::vector<Scored> field;
    field.reserve(entrants.size());
    // Takes all entrants as given, without the genuine and category test of standings, so each of
    // them counts towards the quota.
    for (const auto& entrant : entrants)
        field.push_back({&entrant, entrant.crossings});
    return eliminationsOf(event, field, now);
}

} // namespace rovancore
