/*
 * Buckets rides by calendar day and runs two decaying averages over the daily totals to get
 * fitness and fatigue.
 */
#include "RovanCore/Rider/TrainingRide.hpp"

#include "RovanCore/Support/LocalCalendar.hpp"

#include <array>

namespace rovancore {
namespace {

constexpr std::int64_t windowDays = 120;
constexpr std::int64_t weekDays = 7;

} // namespace

std::size_t TrainingRide::hash() const {
    return ValueHash::of(date, tss, workoutID, minutes, isRace, courseKey, heartBased, distance, id);
}

std::int64_t TrainingRide::daysBefore(double today, const LocalCalendar& calendar) const {
    return calendar.days(calendar.startOfDay(date).value_or(date), today).value_or(0);
}

TrainingLoad TrainingLoad::from(std::span<const TrainingRide> rides, double now,
                                const LocalCalendar& calendar) {
    const double today = calendar.startOfDay(now).value_or(now);
    std::array<double, windowDays> totals{};
    for (const TrainingRide& ride : rides) {
        const std::int64_t index = ride.daysBefore(today, calendar);
        // Must come before the array access: later days give negative indexes.
        if (index < 0 || index >= windowDays) continue;
        totals[static_cast<std::size_t>(index)] += ride.tss;
    }
    TrainingLoad load;
    // Oldest day first, since each step builds on the one before. Days without rides count too, as
    // zeros that let both averages decay. A single 70 today gives fatigue 10 and fitness about
    // 1.67.
    for (std::int64_t index = windowDays - 1; index >= 0; --index) {
        const double t = totals[static_cast<std::size_t>(index)];
        load.fatigue += (t - load.fatigue) / fatigueDays;
        load.fitness += (t - load.fitness) / fitnessDays;
        if (index < weekDays) load.week += t;
    }
    return load;
}

} // namespace rovancore
