#include "RovanCore/Training/WeekSummary.hpp"

#include "RovanCore/Model/LocalCalendar.hpp"
#include "RovanCore/Training/FitnessModel.hpp"

#include <algorithm>
#include <set>

namespace rovancore {
namespace {

constexpr double daySeconds = 86'400;
constexpr double weekSeconds = 7 * daySeconds;

// The start of the Monday of the week holding `date`, with the day starts `startOf` gives.
template <class StartOf> double mondayOf(double date, const LocalCalendar& calendar, StartOf startOf) {
    const auto day = startOf(date);
    if (!day) return date;
    const auto weekday = calendar.weekday(*day); // 1 = Sunday
    if (!weekday) return *day;
    const auto monday = calendar.addingDays(-((*weekday + 5) % 7), *day);
    if (!monday) return *day;
    return startOf(*monday).value_or(*monday);
}

} // namespace

std::size_t WeekSummary::hash() const {
    return ValueHash::of(start, end, rides, races, minutes, tss, distance, fitnessBefore, fitnessAfter,
                         fatigueAfter, daysRidden, isCurrent);
}

double WeekSummary::weekStart(double date, const LocalCalendar& calendar) {
    return mondayOf(date, calendar, [&](double time) { return calendar.startOfDay(time); });
}

WeekSummary WeekSummary::week(double date, const FitnessModel& model, std::optional<double> through) {
    const LocalCalendar& calendar = *model.calendar();
    const double now = model.now();
    WeekSummary summary;
    // Day starts come from the model's days where they cover the date: the calendar's own, read.
    const auto startOf = [&](double time) { return model.startOfDay(time); };
    summary.start = mondayOf(date, calendar, startOf);
    summary.end = calendar.addingDays(7, summary.start).value_or(summary.start + weekSeconds);
    double cutOff = summary.end;
    if (through) {
        const auto day = startOf(*through);
        const auto next = day ? calendar.addingDays(1, *day) : std::nullopt;
        cutOff = next ? startOf(*next).value_or(*next) : *through;
    }
    const double until = std::min(cutOff, summary.end);
    std::set<double> days;
    const auto& rides = model.rides();
    TrainingRide first;
    first.date = summary.start;
    for (auto it = std::lower_bound(rides.begin(), rides.end(), first, ridesInOrder); it != rides.end();
         ++it) {
        const TrainingRide& ride = *it;
        if (!(ride.date < until)) break;
        if (!(ride.date <= now)) continue;
        ++summary.rides;
        if (ride.isRace) ++summary.races;
        summary.minutes += ride.minutes;
        summary.tss += ride.tss;
        summary.distance += ride.distance;
        days.insert(startOf(ride.date).value_or(ride.date));
    }
    summary.daysRidden = static_cast<std::int64_t>(days.size());
    summary.isCurrent = summary.start <= now && now < summary.end;
    double last = summary.isCurrent ? now : calendar.addingDays(-1, summary.end).value_or(summary.end);
    if (through && *through < last) last = *through;
    const FitnessDay after = model.day(last);
    summary.fitnessAfter = after.fitness;
    summary.fatigueAfter = after.fatigue;
    const double firstDay = startOf(summary.start).value_or(summary.start);
    summary.fitnessBefore =
        model.day(calendar.addingDays(-1, firstDay).value_or(firstDay - daySeconds)).fitness;
    return summary;
}

std::vector<WeekSummary> WeekSummary::recent(std::int64_t count, const FitnessModel& model) {
    std::vector<WeekSummary> out;
    if (count < 1) return out;
    const LocalCalendar& calendar = *model.calendar();
    const double thisWeek = weekStart(model.now(), calendar);
    for (std::int64_t i = 0; i < count; ++i) {
        const auto start = calendar.addingDays(-7 * i, thisWeek);
        if (!start) continue;
        out.push_back(week(*start, model));
    }
    return out;
}

} // namespace rovancore
