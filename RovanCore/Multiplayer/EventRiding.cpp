// The rules a peer applies while an event is ridden: start pens and chase delays, a group
// workout's targets, late riders' heats and practice races. Every peer computes the same from the
// same event, so the group waits, starts and rides the workout alike without a message.
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rovancore {

namespace {

constexpr double chaseSecondsPerKm = 28;
constexpr double practiceLead = 75; // s from asking for a practice race to its start
constexpr double unknownLap = 8000; // m

// Metres behind the line of each pen's front, by pen.
double penOffset(std::optional<RiderCategory> pen) {
    if (!pen) return 0;
    switch (*pen) {
    case RiderCategory::a:
        return 0;
    case RiderCategory::b:
        return 24;
    case RiderCategory::c:
        return 48;
    case RiderCategory::d:
        return 72;
    }
    return 0;
}

// The first whole minute since 1970 at or after the instant.
double wholeMinuteFrom(double time) {
    return std::ceil(time / 60) * 60;
}

} // namespace

double EventSpec::startDelay(RiderCategory rider) const {
    if (mode != RideMode::chase) return 0;
    const auto km = distanceKm();
    if (!km) return 0;
    return std::round(chaseSecondsPerKm * *km) - chaseHeadStart(rider, *km);
}

std::optional<RiderCategory> EventSpec::pen(std::optional<RiderCategory> rider) const {
    if (category) return category;
    if (mode == RideMode::chase) return rider;
    return std::nullopt;
}

EventSpec::PenSpot EventSpec::penSpot(double lapLength, std::optional<RiderCategory> pen,
                                      std::string_view key) {
    const std::int64_t h = voveravu::hashValueStable(key);
    return {lapLength - 12 - penOffset(pen) - 3 * static_cast<double>(h % 6), h % 5 - 2};
}

std::optional<double> EventSpec::workoutPct(double t) const {
    if (!workout) return std::nullopt;
    // The warm-up rises from 0.5 to 0.7; the cool-down holds 0.5.
    if (t < workoutWarmUp) return 0.5 + 0.2 * std::max(t, 0.0) / workoutWarmUp;
    // In seconds as a double: a minutes count near the 64-bit limit must not overflow.
    const double mainEnd = static_cast<double>(std::max(minutes, workoutLeastMinutes)) * 60 - workoutCoolDown;
    if (t > mainEnd) return 0.5;
    if (const auto block =
            CourseGenerator::intervalAt(*workout, mainEnd - workoutWarmUp, 1, workoutWarmUp, t))
        return block->pct;
    return 0.6;
}

bool EventSpec::allowsHeat(double now) const {
    return isRace(mode) && !isPrivate && !isHeat() && !waitFor && now - raceStart() >= joinsUntil &&
           now < EventCalendar::nextRaceStart(start);
}

EventSpec EventSpec::heat(double heatStart) const {
    EventSpec copy = *this;
    copy.heatOf = start;
    copy.start = heatStart;
    copy.startedEarly.reset();
    return copy;
}

double EventSpec::heatStart(double joiningNow) {
    return wholeMinuteFrom(joiningNow + heatPen);
}

EventSpec EventSpec::practice(std::string_view map, RiderCategory category, double km, double now) {
    const auto design = MapLibrary::find(map);
    const double lapLength = design ? MapLap::of(design)->length() : unknownLap;
    const std::int64_t laps =
        std::max<std::int64_t>(1, voveravu::rounded<std::int64_t>(km * 1000 / lapLength));
    return EventSpec(RideMode::scratch, std::string(map), laps, std::round(now + practiceLead), 0,
                     std::nullopt, true, practiceNonce, std::nullopt, std::nullopt, category);
}

std::vector<EventSpec> EventCalendar::heats(const EventSpec& race, double now, std::int64_t minutes) {
    if (minutes < 0) throw std::invalid_argument("a negative number of heats");
    if (minutes == 0 || !race.allowsHeat(now)) return {};
    const double first = wholeMinuteFrom(now);
    std::vector<EventSpec> out;
    out.reserve(static_cast<std::size_t>(minutes));
    for (std::int64_t k = 0; k < minutes; ++k)
        out.push_back(race.heat(first + 60 * static_cast<double>(k)));
    return out;
}

std::vector<EventSpec> EventCalendar::heatsAround(double around, double before, double after) {
    if (!(before >= 0) || !(after >= 0)) throw std::invalid_argument("a negative span of heats");
    // Heats may start until shortly after the next race: a race a few slots back may still have
    // them (the rotation has a race at least every other slot; a longer gap only shortens this).
    const auto slots = voveravu::truncated<std::int64_t>(std::ceil(std::min(before, 86400.0) / slot)) + 3;
    const double from = wholeMinuteFrom(around - before);
    const double until = around + after;
    std::vector<EventSpec> out;
    for (const EventSpec& race : events(around, slots, 0)) {
        if (!isRace(race.mode) || race.isPrivate || race.isHeat() || race.waitFor) continue;
        const double first = std::max(wholeMinuteFrom(race.raceStart() + EventSpec::joinsUntil), from);
        const double last = std::min(nextRaceStart(race.start) + heatSpread, until);
        if (!std::isfinite(first) || !std::isfinite(last) || last < first) continue;
        const auto minutes = voveravu::truncated<std::int64_t>(std::min((last - first) / 60, 1440.0));
        for (std::int64_t k = 0; k <= minutes; ++k)
            for (EventSpec& copy : race.heat(first + 60 * static_cast<double>(k)).categoryRaces())
                out.push_back(std::move(copy));
    }
    return out;
}

} // namespace rovancore
