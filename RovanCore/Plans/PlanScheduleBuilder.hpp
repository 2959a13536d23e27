// The schedule builder's working state, private to the PlanSchedule*.cpp files and their tests:
// every day of the plan is a slot numbered from the Monday of the start week (day 0), which a fixed
// sequence of passes fills and rewrites before the slots become dated weeks. One builder lives for
// one constructor call on its thread; nothing is kept between builds.
#pragma once

#include "RovanCore/Plans/PlanSchedule.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <string>

namespace rovancore {

struct PlanSchedule::Slot {
    std::optional<PlanSession> session;
    std::optional<PlanDay::Status> status; // none: the assembly derives it
    std::optional<PlanSession> displaced;
    bool riding = false;
};

struct PlanSchedule::Builder {
    // Kinds ridden freely without a workout.
    static bool rideable(PlanKind kind);

    struct Pick {
        PlanKind kind = PlanKind::endurance;
        std::optional<PlanWorkout> workout;
        std::int64_t minutes = 0;

        // A plain session of the pick: its kind, minutes and workout, the workout's stress or the
        // estimate without one; nothing else set.
        PlanSession session() const;

        bool operator==(const Pick&) const = default;
    };

    const TrainingPlan& plan;
    PlanEnrolment enrolment; // days cleaned, hours held to [0, 168]
    std::vector<PlanWorkout> library;
    const PlanFitness& fitness;
    const PlanRaces& races;
    double now = 0;
    std::shared_ptr<const LocalCalendar> cal;
    double monday = 0;
    std::int64_t startN = 0;
    std::int64_t todayN = 0;
    std::int64_t weekCount = 0;
    // The first week laid out: 0 unless the weeks to reach are more than maxWeeks.
    std::int64_t firstWeek = 0;
    std::map<std::int64_t, Slot> slots;
    std::map<std::int64_t, std::vector<TrainingRide>> rides;
    std::optional<std::int64_t> lastRideN;
    // place() results of this build, by what decides them: repeated plan weeks search once.
    std::map<std::string, std::vector<std::int64_t>> placements;

    // Sets up the numbering and the rides, then runs every pass in order.
    Builder(const TrainingPlan& plan, const PlanEnrolment& enrolment, const PlanLibrary& library,
            const PlanFitness& fitness, const std::vector<TrainingRide>& rides, const PlanRaces& races,
            double now, std::shared_ptr<const LocalCalendar> calendar);

    // Helpers (PlanScheduleBuilder.cpp).
    std::int64_t dayNumber(double date) const;
    // The first day laid out that is not before the start.
    std::int64_t firstN() const { return std::max(startN, 7 * firstWeek); }
    std::optional<std::int64_t> setN() const;
    static Pick pick(PlanKind kind, std::int64_t minutes, const std::optional<std::string>& pinned,
                     std::int64_t week, std::span<const PlanWorkout> library);
    static double estimatedStress(PlanKind kind, std::int64_t minutes);
    // The slot, or an empty one when there is none.
    Slot slot(std::int64_t n) const;
    void put(PlanSession session, std::int64_t n);
    // The start of day n: monday plus n days, monday when the calendar cannot tell.
    double date(std::int64_t n) const;
    std::vector<PlanScheduleWeek> weeks() const;

    // The week layout (PlanScheduleLayout.cpp).
    void layOut(std::int64_t week);
    static std::vector<std::int64_t> lengths(std::span<const PlanSessionSpec> specs, double weekMinutes,
                                             std::span<const PlanWorkout> library);
    static std::vector<std::int64_t> place(std::span<const PlanSession> sessions,
                                           std::span<const PlanSessionSpec> specs,
                                           std::span<const std::int64_t> days, std::int64_t longDay);

    // The day to move a key session to from day n: within its week (a week on for a test), a day
    // already ridden as the session (only when `past`), else the first free training day, else the
    // first easy one, never beside a hard session (PlanScheduleChanges.cpp).
    std::optional<std::int64_t> moveTarget(const PlanSession& session, std::int64_t n, bool past) const;
    // Whether the rides of day number `day` count as the session ridden (PlanSchedulePast.cpp).
    bool matches(std::span<const TrainingRide> rides, const PlanSession& session, std::int64_t day) const;
    // The rides of day n; empty when none.
    std::span<const TrainingRide> ridesOn(std::int64_t n) const;

    // The later passes, each in its own file.
    void testsNotNeeded(); // PlanScheduleRetest.cpp
    void retest();         // PlanScheduleRetest.cpp
    void riderChanges();   // PlanScheduleChanges.cpp
    void walk();           // PlanSchedulePast.cpp
    void adaptToday();     // PlanScheduleToday.cpp
    void offerRaces();     // PlanScheduleRaces.cpp
};

} // namespace rovancore
