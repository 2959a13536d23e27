// A training plan laid out on the rider's calendar: every day of every plan week with the session
// planned for it, what became of it and the rides done that day, plus the read-only queries the
// application asks (today's day, the next session, a week's progress). Built complete by its
// constructor from the plan, the enrolment, the rides and the moment (the builder's passes live in
// PlanSchedule*.cpp) and never changed afterwards: an immutable value any thread may read.
#pragma once

#include "RovanCore/Plans/PlanEnrolment.hpp"
#include "RovanCore/Plans/PlanInputs.hpp"
#include "RovanCore/Plans/TrainingPlan.hpp"
#include "RovanCore/Rider/TrainingRide.hpp"
#include "RovanCore/Support/ValueHash.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rovancore {

class LocalCalendar;

// What a pass of the builder did to a session; the application shows it to the rider.
struct PlanAdaptation {
    enum class MoveReason : std::uint8_t { missed, tired, rider };
    enum class Kind : std::uint8_t {
        moved,
        easedForForm,
        restForForm,
        backFromBreak,
        testNotNeeded,
        retestAdded
    };

    Kind kind = Kind::moved;
    double date = 0; // moved: the day it was on; testNotNeeded: when the threshold was set
    MoveReason why = MoveReason::missed; // moved
    double form = 0;                     // easedForForm, restForForm
    std::optional<PlanKind> was;         // restForForm, backFromBreak (always set); retestAdded
    std::optional<double> movedTo;       // restForForm
    std::int64_t days = 0;               // backFromBreak, retestAdded

    static PlanAdaptation moved(double from, MoveReason why);
    static PlanAdaptation easedForForm(double form);
    static PlanAdaptation restForForm(double form, PlanKind was, std::optional<double> movedTo);
    static PlanAdaptation backFromBreak(std::int64_t days, PlanKind was);
    static PlanAdaptation testNotNeeded(double ftpSetOn);
    static PlanAdaptation retestAdded(std::int64_t days, std::optional<PlanKind> was);

    bool operator==(const PlanAdaptation&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct PlanSession {
    PlanKind kind = PlanKind::endurance;
    std::int64_t minutes = 0;
    double tss = 0;                     // the workout's, else estimated from kind and minutes
    std::optional<PlanWorkout> workout; // none: a free ride of the kind
    bool isLong = false;
    std::optional<std::string> note;
    bool raceable = false;
    std::optional<PlanRace> race; // the race offered in its place
    double bias = 0;              // intensity bias; negative when eased
    std::vector<PlanAdaptation> adaptations;

    // A hard kind or the long ride.
    bool isKey() const { return kind.isHard() || isLong; }

    bool operator==(const PlanSession&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct PlanDay {
    struct Status {
        enum class Kind : std::uint8_t { moved, rest, before, planned, today, done, missed, skipped };
        Kind kind = Kind::rest;
        double to = 0; // moved: the day the session went to

        static Status moved(double to) { return {Kind::moved, to}; }
        static Status of(Kind kind) { return {kind, 0}; }
        bool is(Kind k) const { return kind == k; }

        bool operator==(const Status&) const = default;
        std::size_t hash() const { return ValueHash::of(kind, to); }
        using SelfHashed = void;
    };

    double date = 0; // the start of the day
    std::int64_t week = 0;
    std::int64_t weekday = 1; // 1 = Monday to 7 = Sunday
    bool isRidingDay = false;
    std::optional<PlanSession> session;
    Status status;
    std::optional<PlanSession> displaced; // what stood here before another session was put on it
    std::vector<TrainingRide> rides;

    double stress() const;
    bool isAhead() const { return status.is(Status::Kind::planned) || status.is(Status::Kind::today); }

    bool operator==(const PlanDay&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct PlanScheduleWeek {
    std::int64_t index = 0;
    double start = 0; // the Monday
    std::string phase;
    double load = 0;
    std::optional<std::string> note;
    std::vector<PlanDay> days; // seven, Monday first

    // Days with a session that is planned, today, done or missed.
    std::vector<PlanDay> counted() const;
    std::int64_t sessionsPlanned() const;
    std::int64_t sessionsDone() const;
    double stressPlanned() const;
    // The rides of every day from the start on, whatever the day's status.
    double stressDone() const;

    bool operator==(const PlanScheduleWeek&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct PlanProgress {
    std::string planName;
    std::int64_t week = 0; // from 1
    std::int64_t weeks = 0;
    bool repeats = false;
    std::string phase;
    std::int64_t sessionsDone = 0;
    std::int64_t sessionsPlanned = 0;
    double stressDone = 0;
    double stressPlanned = 0;

    bool operator==(const PlanProgress&) const = default;
};

class PlanSchedule {
public:
    static constexpr double tiredForm = -20.0;
    static constexpr double veryTiredForm = -30.0;
    static constexpr std::int64_t retestAfter = 21; // days
    static constexpr std::int64_t retestBy = 42;    // days
    static constexpr std::int64_t breakDays = 8;
    // A stored enrolment may name any start: the schedule never lays out more than 20 years, the
    // last of those that reach the week after the current one.
    static constexpr std::int64_t maxWeeks = 1'044;
    static constexpr double maxHours = 168; // a week's hours

    struct Builder;
    struct Slot;

    PlanSchedule(TrainingPlan plan, PlanEnrolment enrolment, const PlanLibrary& library,
                 const PlanFitness& fitness, const std::vector<TrainingRide>& rides, const PlanRaces& races,
                 double now, std::shared_ptr<const LocalCalendar> calendar);

    const TrainingPlan& plan() const noexcept { return plan_; }
    const PlanEnrolment& enrolment() const noexcept { return enrolment_; }
    const std::vector<PlanScheduleWeek>& weeks() const noexcept { return weeks_; }
    double today() const noexcept { return today_; } // the start of the build's day
    double ftp() const noexcept { return ftp_; }
    const std::shared_ptr<const LocalCalendar>& calendar() const noexcept { return calendar_; }

    std::vector<PlanDay> days() const;
    std::optional<PlanDay> day(double date) const;
    std::optional<PlanDay> todayDay() const { return day(today_); }
    std::optional<std::int64_t> currentWeek() const;
    // The first day from today on with a session planned or for today.
    std::optional<PlanDay> next() const;
    bool isFinished() const;
    bool notStarted() const;
    // The figures of the week whose Monday is date's day; none for another day.
    std::optional<PlanProgress> progress(double weekStarting) const;
    // The threshold moved by a watt or more since enrolment.
    bool ftpChanged() const;

private:
    TrainingPlan plan_;
    PlanEnrolment enrolment_;
    std::vector<PlanScheduleWeek> weeks_;
    double today_ = 0;
    double ftp_ = 0;
    std::shared_ptr<const LocalCalendar> calendar_;
};

} // namespace rovancore
