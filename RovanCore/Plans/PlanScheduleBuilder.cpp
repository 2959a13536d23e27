/*
 * Lays the plan out on numbered days, where day 0 is the Monday of the enrolment's first week, and
 * keeps what stands on each in a map of slots. The constructor does the whole build: it fixes the
 * numbering, files the rides under their days, lays out the weeks and runs the adapting passes.
 * pick() chooses a workout for a kind and length, and put() places a session in a slot. weeks()
 * comes last and turns slots and rides into dated days, settling each day's status.
 */
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

#include "RovanCore/Support/LocalCalendar.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rovancore {
namespace {

// The enrolment as the builder trusts it: weekdays 1 to 7 once each, finite hours of a week.
PlanEnrolment sane(PlanEnrolment enrolment) {
    enrolment.days = PlanEnrolment::cleanedDays(std::move(enrolment.days));
    const double hours = enrolment.hours;
    // The finite check is needed because std::clamp passes NaN through and would turn infinity
    // into 168. So 200 gives 168, -3 gives 0 and NaN gives 0.
    enrolment.hours = std::isfinite(hours) ? std::clamp(hours, 0.0, PlanSchedule::maxHours) : 0.0;
    return enrolment;
}

} // namespace

// The kinds that pick() may hand out as a free ride, without a workout.
bool PlanSchedule::Builder::rideable(PlanKind kind) {
    return kind == PlanKind::recovery || kind == PlanKind::endurance || kind == PlanKind::cadence;
}

PlanSchedule::Builder::Builder(const TrainingPlan& plan, const PlanEnrolment& enrolment,
                               const PlanLibrary& library, const PlanFitness& fitness,
                               const std::vector<TrainingRide>& givenRides, const PlanRaces& races,
                               double now, std::shared_ptr<const LocalCalendar> calendar)
    : plan(plan), enrolment(sane(enrolment)), library(library.planWorkouts()), fitness(fitness), races(races),
      now(now), cal(std::move(calendar)) {
    const double s = cal->startOfDay(enrolment.start).value_or(enrolment.start);
    const int weekday = cal->weekday(s).value_or(2);
    // The calendar numbers Sunday 1 and Monday 2, so this gives 0 for Monday, 3 for Thursday (5)
    // and 6 for Sunday. Days before startN belong to the first week but precede the plan.
    startN = (weekday + 5) % 7;
    monday = cal->addingDays(-startN, s).value_or(s);
    // dayNumber() measures from monday, which must be set by now.
    todayN = dayNumber(now);
    weekCount = static_cast<std::int64_t>(plan.weeks.size());
    // With today on day 10, in week 1, this is 3: weeks 0 to 2. A start still in the future counts
    // as day 0.
    const std::int64_t reach = std::max<std::int64_t>(todayN, 0) / 7 + 2; // the week after this one
    if (plan.repeats) weekCount = std::max(weekCount, reach);
    // The bound on work counts back from the weeks that must be reached, so that a plan begun
    // long ago (or a damaged start) still has today and the week after it.
    if (weekCount > maxWeeks) {
        // A repeating plan that must reach 1,200 weeks keeps that count and begins at week 156. A
        // fixed plan of 1,500 weeks with a reach of 10 is cut to its first 1,044.
        weekCount = std::max(maxWeeks, std::min(weekCount, reach));
        firstWeek = weekCount - maxWeeks;
    }

    for (const TrainingRide& ride : givenRides) {
        const std::int64_t n = dayNumber(ride.date);
        // Taken from all the given rides, even those outside the laid-out weeks, but not from
        // today's.
        if (n < todayN) lastRideN = std::max(lastRideN.value_or(n), n);
        if (firstN() <= n && n < 7 * weekCount) rides[n].push_back(ride);
    }

    // All weeks are laid out before the first pass, and each pass starts from what the earlier
    // ones left, so their order is part of the result.
    for (std::int64_t w = firstWeek; w < weekCount; ++w)
        layOut(w);
    testsNotNeeded();
    retest();
    riderChanges();
    walk();
    adaptToday();
    offerRaces();
}

// Days are counted by the calendar, not by dividing seconds, since a local day need not last 24
// hours. Dates before monday give negative numbers.
std::int64_t PlanSchedule::Builder::dayNumber(double date) const {
    const double day = cal->startOfDay(date).value_or(date);
    return cal->days(monday, day).value_or(0);
}

std::optional<std::int64_t> PlanSchedule::Builder::setN() const {
    const auto set = fitness.ftpSetOn();
    if (!set) return std::nullopt;
    return dayNumber(*set);
}

// Tries the pinned workout, then the ramp test for a test, then the kind and its fallbacks in
// order. The first kind with a workout in the library decides, and the kind returned may therefore
// differ from the one asked for.
PlanSchedule::Builder::Pick PlanSchedule::Builder::pick(PlanKind kind, std::int64_t asked,
                                                        const std::optional<std::string>& pinned,
                                                        std::int64_t week,
                                                        std::span<const PlanWorkout> library) {
    // A pinned workout keeps the asked kind but brings its own minutes. An id that the library
    // lacks falls through to the ordinary choice.
    if (pinned) {
        for (const PlanWorkout& w : library)
            if (w.id == *pinned) return {kind, w, w.minutes};
    }
    if (kind == PlanKind::test) {
        const PlanWorkout& ramp = PlanWorkout::rampTest();
        // The library's own entry is preferred; the built-in one stands in, so a test always has a
        // workout.
        for (const PlanWorkout& w : library)
            if (w.id == ramp.id) return {PlanKind::test, w, w.minutes};
        return {PlanKind::test, ramp, ramp.minutes};
    }
    std::vector<PlanKind> tried{kind};
    for (const PlanKind k : kind.fallbacks())
        tried.push_back(k);
    const double wanted = static_cast<double>(asked);
    for (const PlanKind k : tried) {
        std::vector<const PlanWorkout*> candidates;
        for (const PlanWorkout& w : library)
            if (w.kind == k.rawValue()) candidates.push_back(&w);
        if (candidates.empty()) continue;
        const auto distance = [asked](const PlanWorkout* w) { return std::llabs(w->minutes - asked); };
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const PlanWorkout* a, const PlanWorkout* b) {
                             const auto da = distance(a), db = distance(b);
                             // Ties are broken by id, so the weekly rotation below does not hang
                             // on the library's order.
                             return da != db ? da < db : a->id < b->id;
                         });
        const auto d = static_cast<double>(distance(candidates.front()));
        // For 60 minutes asked, a nearest workout of 80 is 20 off, more than 15, and a free ride
        // of 60 is given instead; one of 75 is still taken. Other kinds accept the nearest however
        // far off it is.
        if (rideable(k) && d > 0.25 * wanted) return {k, std::nullopt, asked};
        // 60 minutes asked gives 9, 20 asked gives the floor of 5. The tolerance is added to the
        // nearest distance, so near holds at least the nearest workout and count is never 0.
        const double tolerance = std::max(0.15 * wanted, 5.0);
        std::vector<const PlanWorkout*> near;
        for (const PlanWorkout* w : candidates)
            if (static_cast<double>(distance(w)) <= d + tolerance) near.push_back(w);
        const auto count = static_cast<std::int64_t>(near.size());
        // Rotates through the near workouts from week to week. With three of them, weeks 0 to 3
        // take 0, 1, 2, 0; the second remainder keeps a negative week in range.
        const PlanWorkout& chosen = *near[static_cast<std::size_t>(((week % count) + count) % count)];
        return {k, chosen, chosen.minutes};
    }
    // No tried kind has a workout: a kind that cannot be ridden freely becomes endurance.
    return {rideable(kind) ? kind : PlanKind(PlanKind::endurance), std::nullopt, asked};
}

PlanSession PlanSchedule::Builder::Pick::session() const {
    PlanSession s;
    s.kind = kind;
    s.minutes = minutes;
    s.tss = workout ? workout->tss : estimatedStress(kind, minutes);
    s.workout = workout;
    return s;
}

double PlanSchedule::Builder::estimatedStress(PlanKind kind, std::int64_t minutes) {
    double factor = 0.85;
    switch (kind) {
    case PlanKind::recovery:
        factor = 0.55;
        break;
    case PlanKind::endurance:
    case PlanKind::cadence:
        factor = 0.65;
        break;
    case PlanKind::tempo:
        factor = 0.8;
        break;
    default:
        break;
    }
    // Hours times the factor squared times 100: 60 minutes of endurance give 42.25, 90 minutes at
    // the default 0.85 give about 108.4.
    return static_cast<double>(minutes) / 60 * factor * factor * 100;
}

// Returns a copy, so changing it leaves the map as it was; a day without an entry reads as an
// empty slot.
PlanSchedule::Slot PlanSchedule::Builder::slot(std::int64_t n) const {
    const auto found = slots.find(n);
    return found == slots.end() ? Slot{} : found->second;
}

void PlanSchedule::Builder::put(PlanSession session, std::int64_t n) {
    Slot& s = slots[n];
    // Must come before the assignment below, which would overwrite the old session. A second put
    // on the same day replaces the earlier displaced one.
    if (s.session) s.displaced = std::move(s.session);
    s.session = std::move(session);
    if (n > todayN)
        s.status = PlanDay::Status::of(PlanDay::Status::Kind::planned);
    else
        s.status.reset();
}

double PlanSchedule::Builder::date(std::int64_t n) const {
    return cal->addingDays(n, monday).value_or(monday);
}

std::vector<PlanScheduleWeek> PlanSchedule::Builder::weeks() const {
    using Kind = PlanDay::Status::Kind;
    std::vector<PlanScheduleWeek> out;
    // Also keeps the remainder below from dividing by zero, as a repeating plan has weeks to reach
    // even when it is empty.
    if (plan.weeks.empty()) return out;
    const auto count = static_cast<std::int64_t>(plan.weeks.size());
    for (std::int64_t w = firstWeek; w < weekCount; ++w) {
        // Week 9 of a repeating four-week plan uses entry 1.
        const PlanWeek& p = plan.weeks[static_cast<std::size_t>(plan.repeats ? w % count : w)];
        PlanScheduleWeek week;
        week.index = w;
        week.start = date(7 * w);
        week.phase = p.phase;
        week.load = p.load;
        week.note = p.note;
        week.days.reserve(7);
        for (std::int64_t j = 0; j < 7; ++j) {
            const std::int64_t n = 7 * w + j;
            const auto found = slots.find(n);
            const Slot empty;
            const Slot& s = found == slots.end() ? empty : found->second;
            PlanDay day;
            day.date = date(n);
            day.week = w;
            day.weekday = j + 1;
            day.isRidingDay = s.riding;
            day.displaced = s.displaced;
            if (const auto r = rides.find(n); r != rides.end()) day.rides = r->second;
            if (n >= startN) day.session = s.session;
            // The order matters: days before the start win over a status set by a pass, and that
            // wins over what the session and the day number imply.
            if (n < startN)
                day.status = PlanDay::Status::of(Kind::before);
            else if (s.status)
                day.status = *s.status;
            else if (!s.session)
                day.status = PlanDay::Status::of(Kind::rest);
            else
                day.status = PlanDay::Status::of(n < todayN    ? Kind::missed
                                                 : n == todayN ? Kind::today
                                                               : Kind::planned);
            week.days.push_back(std::move(day));
        }
        out.push_back(std::move(week));
    }
    return out;
}

} // namespace rovancore
