/*
 * Finds the Monday-to-Monday span holding a date, adds up the model's rides inside it and reads
 * fitness and fatigue at its edges. week() does the main work, and recent() calls it for one
 * Monday after another, stepping back from the model's now. The Monday search is a template, so
 * weekStart can run it on a plain calendar while the other two use the model's days. Nothing is
 * kept between calls.
 */
#include "RovanCore/Training/WeekSummary.hpp"

#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Training/FitnessModel.hpp"

#include <algorithm>
#include <set>

namespace rovancore {
namespace {

constexpr double daySeconds = 86'400;
constexpr double weekSeconds = 7 * daySeconds;

// A week's day arithmetic: the calendar's, with its day starts and whole days read from the model's
// days where they tell them.
class ModelDays {
public:
    explicit ModelDays(const FitnessModel& model) : model_(model) {}
    std::optional<double> startOfDay(double date) const { return model_.startOfDay(date); }
    std::optional<double> addingDays(std::int64_t count, double date) const {
        return model_.addingDays(count, date);
    }
    std::optional<int> weekday(double date) const { return model_.calendar()->weekday(date); }

private:
    const FitnessModel& model_;
};

// The start of the Monday of the week holding `date`.
template <class Days> double mondayOf(double date, const Days& days) {
    const auto day = days.startOfDay(date);
    if (!day) return date;
    const auto weekday = days.weekday(*day); // 1 = Sunday
    if (!weekday) return *day;
    // Days to step back to Monday: Sunday (1) gives 6, Monday (2) gives 0, Saturday (7) gives 5.
    const auto monday = days.addingDays(-((*weekday + 5) % 7), *day);
    if (!monday) return *day;
    // Taken to its day's start again, in case stepping by days does not land exactly on one.
    return days.startOfDay(*monday).value_or(*monday);
}

} // namespace

std::size_t WeekSummary::hash() const {
    return ValueHash::of(start, end, rides, races, minutes, tss, distance, fitnessBefore, fitnessAfter,
                         fatigueAfter, daysRidden, isCurrent);
}

double WeekSummary::weekStart(double date, const LocalCalendar& calendar) {
    return mondayOf(date, calendar);
}

WeekSummary WeekSummary::week(double date, const FitnessModel& model, std::optional<double> through) {
    const ModelDays calendar(model);
    const double now = model.now();
    WeekSummary summary;
    summary.start = mondayOf(date, calendar);
    summary.end = calendar.addingDays(7, summary.start).value_or(summary.start + weekSeconds);
    double cutOff = summary.end;
    if (through) {
        const auto day = calendar.startOfDay(*through);
        const auto next = day ? calendar.addingDays(1, *day) : std::nullopt;
        // The whole day of `through` counts: a Wednesday afternoon moves the cut-off to the start
        // of Thursday.
        cutOff = next ? calendar.startOfDay(*next).value_or(*next) : *through;
    }
    const double until = std::min(cutOff, summary.end);
    std::set<double> days;
    const auto& rides = model.rides();
    // Only a probe for the binary search, which relies on the rides being sorted by ridesInOrder.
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
        // Two rides on one day insert the same day start, so the set's size counts days and not
        // rides.
        days.insert(calendar.startOfDay(ride.date).value_or(ride.date));
    }
    summary.daysRidden = static_cast<std::int64_t>(days.size());
    summary.isCurrent = summary.start <= now && now < summary.end;
    // Stepping back from the exclusive end gives the week's Sunday; the current week is read at
    // now instead, and an earlier `through` pulls either one back.
    double last = summary.isCurrent ? now : calendar.addingDays(-1, summary.end).value_or(summary.end);
    if (through && *through < last) last = *through;
    const FitnessDay after = model.day(last);
    summary.fitnessAfter = after.fitness;
    summary.fatigueAfter = after.fatigue;
    const double firstDay = calendar.startOfDay(summary.start).value_or(summary.start);
    summary.fitnessBefore =
        model.day(calendar.addingDays(-1, firstDay).value_or(firstDay - daySeconds)).fitness;
    return summary;
}

std::vector<WeekSummary> WeekSummary::recent(std::int64_t count, const FitnessModel& model) {
    std::vector<WeekSummary> out;
    if (count < 1) return out;
    const ModelDays calendar(model);
    const double thisWeek = mondayOf(model.now(), calendar);
    for (std::int64_t i = 0; i < count; ++i) {
        // For i = 2 this is 14 days back. A start that cannot be worked out is skipped, so the
        // list may be shorter than `count`.
        const auto start = calendar.addingDays(-7 * i, thisWeek);
        if (!start) continue;
        out.push_back(week(*start, model));
    }
    return out;
}

} // namespace rovancore
