// The figures of one Monday-to-Sunday week of riding, worked out from the fitness model: rides,
// races, time, stress and distance, days ridden, and how fitness moved over the week. Weeks begin
// on Monday in every calendar. Pure functions over the model; any thread.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace rovancore {

class FitnessModel;
class LocalCalendar;

struct WeekSummary {
    double start = 0; // the start of its Monday
    double end = 0;   // the start of the next Monday (exclusive)
    std::int64_t rides = 0;
    std::int64_t races = 0;
    std::int64_t minutes = 0;
    double tss = 0;
    double distance = 0;
    double fitnessBefore = 0; // at the end of the day before the week
    double fitnessAfter = 0;  // at the end of the week's last counted day
    double fatigueAfter = 0;
    std::int64_t daysRidden = 0;
    bool isCurrent = false; // the model's now lies within the week

    double formAfter() const { return fitnessAfter - fatigueAfter; }
    double fitnessChange() const { return fitnessAfter - fitnessBefore; }
    double hours() const { return static_cast<double>(minutes) / 60; }

    bool operator==(const WeekSummary&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // The start of the Monday of the week holding `date`; the start of its day when the calendar
    // cannot tell.
    static double weekStart(double date, const LocalCalendar& calendar);
    // The week holding `date`; `through`, when given, ends it after that day (a week so far).
    static WeekSummary week(double date, const FitnessModel& model,
                            std::optional<double> through = std::nullopt);
    // The `count` most recent weeks, this one first.
    static std::vector<WeekSummary> recent(std::int64_t count, const FitnessModel& model);
};

} // namespace rovancore
