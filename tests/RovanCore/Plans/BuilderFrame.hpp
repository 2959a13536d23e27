// A schedule builder over a plan of empty weeks in Berlin, whose slots a test fills itself before
// running the passes it asks about; fitness and races are fakes the test sets.
#pragma once

#include "RovanCore/Plans/PlanScheduleBuilder.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "tests/RovanCore/Plans/BerlinCalendar.hpp"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rovantest::plans {

using namespace rovancore;
using K = PlanKind;
using Kind = PlanDay::Status::Kind;
using Status = PlanDay::Status;
using Builder = PlanSchedule::Builder;
using Reason = PlanAdaptation::MoveReason;
using rovantest::berlin;

constexpr double day = 86'400;
constexpr double monday = 1'796'598'000; // Monday 7 December 2026, 00:00 in Berlin

inline double dateOf(std::int64_t n) {
    return monday + static_cast<double>(n) * day;
}

inline PlanSession session(PlanKind kind, std::int64_t minutes = 60, double tss = 80, bool isLong = false) {
    PlanSession s;
    s.kind = kind;
    s.minutes = minutes;
    s.tss = tss;
    s.isLong = isLong;
    return s;
}

inline TrainingRide ride(std::int64_t n, double tss, std::int64_t minutes,
                         std::optional<std::string> workout = {}, bool isRace = false) {
    TrainingRide r;
    r.date = dateOf(n) + 10 * 3600;
    r.tss = tss;
    r.minutes = minutes;
    r.workoutID = std::move(workout);
    r.isRace = isRace;
    return r;
}

// Fitness of fixed answers: the form of every day, the threshold's setting.
struct FixedFitness : PlanFitness {
    std::optional<double> formOfDay;
    std::optional<double> setOn;
    std::optional<double> form(double) const override { return formOfDay; }
    std::optional<double> fitness(double) const override { return 50; }
    double ftp() const override { return 250; }
    std::optional<double> ftpSetOn() const override { return setOn; }
};

// The races of each day, by the day's start.
struct FixedRaces : PlanRaces {
    std::map<double, std::vector<PlanRace>> byDay;
    std::vector<PlanRace> races(double on, const LocalCalendar&) const override {
        const auto found = byDay.find(on);
        return found == byDay.end() ? std::vector<PlanRace>{} : found->second;
    }
};

struct Frame {
    TrainingPlan plan;
    PlanWorkoutList library{{PlanWorkout("ramp-x", "Ramp X", "test", 20, 20)}};
    FixedFitness fitness;
    FixedRaces races;
    std::unique_ptr<Builder> b;

    Frame(std::int64_t todayN, std::vector<std::int64_t> days = {2, 4, 5, 6, 7}, std::int64_t weeks = 2,
          std::optional<double> ftpSetOn = {}, std::int64_t startN = 0, double hour = 12) {
        for (std::int64_t w = 0; w < weeks; ++w)
            plan.weeks.push_back(PlanWeek{"W", 1, std::nullopt, {}});
        const PlanEnrolment e("p", dateOf(startN) + 3600, std::move(days), 6, std::nullopt, 18, 250);
        b = std::make_unique<Builder>(plan, e, library, fitness, std::vector<TrainingRide>{}, races,
                                      dateOf(todayN) + hour * 3600, berlin());
        fitness.setOn = ftpSetOn; // after the constructor's passes: the test runs the ones it asks about
    }
    void set(std::int64_t n, PlanSession s, std::optional<Status> status = {}) {
        b->slots[n].session = std::move(s);
        b->slots[n].status = status;
    }
    void rideOn(std::int64_t n, TrainingRide r) { b->rides[n].push_back(std::move(r)); }
    void change(std::int64_t n, std::optional<std::int64_t> to) {
        b->enrolment.changes.push_back(
            PlanChange{dateOf(n) + 7 * 3600,
                       to ? PlanChange::Action::move(dateOf(*to) + 9 * 3600) : PlanChange::Action::skip()});
    }
    const PlanSchedule::Slot& at(std::int64_t n) { return b->slots.at(n); }
};

} // namespace rovantest::plans
