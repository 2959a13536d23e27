/*
 * Sums ride stress by calendar day over a fixed window ending today, then runs the daily totals
 * from oldest to newest through two running averages, a slow one for fitness and a fast one for
 * fatigue.
 */
#include "RovanCore/Model/TrainingRide.hpp"

#include "RovanCore/Model/LocalCalendar.hpp"

#include <array>

namespace rovancore {
namespace {

constexpr std::int64_t windowDays = 120;
constexpr std::int64_t weekDays = 7;
// The fitness model's constants.
constexpr double fitnessDays = 42;
constexpr double fatigueDays = 7;

} // namespace

std::size_t TrainingRide::hash() const {
    return ValueHash::of(date, tss, workoutID, minutes, isRace, courseKey, heartBased, distance, id);
}

TrainingLoad TrainingLoad::from(std::span<const TrainingRide> rides, double now,
                                const LocalCalendar& calendar) {
    const double today = calendar.startOfDay(now).value_or(now);
    std::array<double, windowDays> totals{};
    for (const TrainingRide& ride : rides) {
        // Both ends of the count are starts of days, so the hour of a ride doesn't shift its
        // index: 0 is today, and rides after today come out negative and are skipped.
        const double day = calendar.startOfDay(ride.date).value_or(ride.date);
        const std::int64_t index = calendar.days(day, today).value_or(0);
        if (index < 0 || index >= windowDays) continue;
        totals[static_cast<std::size_t>(index)] += ride.tss;
    }
    TrainingLoad load;
    // Days without a ride must be stepped through too, since their zero total is what makes both
    // averages decay. From a load at 0, a total of 84 today adds 12 to fatigue and 2 to fitness.
    for (std::int64_t index = windowDays - 1; index >= 0; --index) {
        const double t = totals[static_cast<std::size_t>(index)];
        load.fatigue += (t - load.fatigue) / fatigueDays;
        load.fitness += (t - load.fitness) / fitnessDays;
        if (index < weekDays) load.week += t;
    }
    return load;
}

} // namespace rovancore
