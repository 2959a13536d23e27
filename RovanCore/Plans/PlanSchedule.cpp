/*
 * Runs the builder once in the constructor and keeps the finished weeks, the day and the
 * threshold; the queries then scan those stored weeks and hand back copies. A week's figures are
 * recomputed from its days on each call, and progress() gathers them for one week. The adaptation
 * factories and the hash functions serve the value types that the days are made of.
 */
#include "RovanCore/Plans/PlanSchedule.hpp"

#include "RovanCore/Plans/PlanScheduleBuilder.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"

#include <cmath>

namespace rovancore {
namespace {

using StatusKind = PlanDay::Status::Kind;

// None mixes in 0 and a present kind 1 plus its case, so an absent kind differs from the case
// numbered 0.
void kindField(ValueHash& h, const std::optional<PlanKind>& kind) {
    h.add(kind ? 1 + static_cast<std::size_t>(static_cast<PlanKind::Case>(*kind)) : 0);
}

} // namespace

// Like the other factories, this sets just the fields its kind uses. The rest must keep their
// defaults, because equality and the hash take in all fields whatever the kind.
PlanAdaptation PlanAdaptation::moved(double from, MoveReason why) {
    PlanAdaptation a;
    a.kind = Kind::moved;
    a.date = from;
    a.why = why;
    return a;
}

PlanAdaptation PlanAdaptation::easedForForm(double form) {
    PlanAdaptation a;
    a.kind = Kind::easedForForm;
    a.form = form;
    return a;
}

PlanAdaptation PlanAdaptation::restForForm(double form, PlanKind was, std::optional<double> movedTo) {
    PlanAdaptation a;
    a.kind = Kind::restForForm;
    a.form = form;
    a.was = was;
    a.movedTo = movedTo;
    return a;
}

PlanAdaptation PlanAdaptation::backFromBreak(std::int64_t days, PlanKind was) {
    PlanAdaptation a;
    a.kind = Kind::backFromBreak;
    a.days = days;
    a.was = was;
    return a;
}

PlanAdaptation PlanAdaptation::testNotNeeded(double ftpSetOn) {
    PlanAdaptation a;
    a.kind = Kind::testNotNeeded;
    a.date = ftpSetOn;
    return a;
}

PlanAdaptation PlanAdaptation::retestAdded(std::int64_t days, std::optional<PlanKind> was) {
    PlanAdaptation a;
    a.kind = Kind::retestAdded;
    a.days = days;
    a.was = was;
    return a;
}

std::size_t PlanAdaptation::hash() const {
    ValueHash h;
    h.field(kind).field(date).field(why).field(form);
    kindField(h, was);
    h.field(movedTo).field(days);
    return h.value;
}

// Mixes in the same fields that equality compares; equal sessions must give equal hashes, so
// nothing outside that comparison may be added.
std::size_t PlanSession::hash() const {
    ValueHash h;
    kindField(h, kind);
    h.field(minutes).field(tss).field(workout).field(isLong).field(note).field(raceable).field(race);
    h.field(bias).field(adaptations);
    return h.value;
}

double PlanDay::stress() const {
    double sum = 0;
    for (const TrainingRide& ride : rides)
        sum += ride.tss;
    return sum;
}

std::size_t PlanDay::hash() const {
    return ValueHash::of(date, week, weekday, isRidingDay, session, status, displaced, rides);
}

// Moved, skipped, rest and before days drop out, so a session that was moved does not count on the
// day it left. The days are copied, rides included.
std::vector<PlanDay> PlanScheduleWeek::counted() const {
    std::vector<PlanDay> out;
    for (const PlanDay& d : days) {
        const auto k = d.status.kind;
        if (d.session && (k == StatusKind::planned || k == StatusKind::today || k == StatusKind::done ||
                          k == StatusKind::missed))
            out.push_back(d);
    }
    return out;
}

std::int64_t PlanScheduleWeek::sessionsPlanned() const {
    return static_cast<std::int64_t>(counted().size());
}

std::int64_t PlanScheduleWeek::sessionsDone() const {
    std::int64_t done = 0;
    for (const PlanDay& d : counted())
        if (d.status.is(StatusKind::done)) ++done;
    return done;
}

double PlanScheduleWeek::stressPlanned() const {
    double sum = 0;
    // The session is dereferenced unchecked because counted() keeps only days that have one.
    for (const PlanDay& d : counted())
        sum += d.session->tss;
    return sum;
}

// Goes over all the days instead of counted(), so a ride on a rest day adds to the stress done but
// not to the stress planned, and done may exceed planned.
double PlanScheduleWeek::stressDone() const {
    double sum = 0;
    for (const PlanDay& d : days)
        if (!d.status.is(StatusKind::before)) sum += d.stress();
    return sum;
}

std::size_t PlanScheduleWeek::hash() const {
    return ValueHash::of(index, start, phase, load, note, days);
}

PlanSchedule::PlanSchedule(TrainingPlan plan, PlanEnrolment enrolment, const PlanLibrary& library,
                           const PlanFitness& fitness, const std::vector<TrainingRide>& rides,
                           const PlanRaces& races, double now, std::shared_ptr<const LocalCalendar> calendar)
    : plan_(std::move(plan)), enrolment_(std::move(enrolment)), calendar_(std::move(calendar)) {
    // The parameters plan, enrolment and calendar were moved from in the initialiser list, so the
    // builder has to be given the members.
    const Builder builder(plan_, enrolment_, library, fitness, rides, races, now, calendar_);
    weeks_ = builder.weeks();
    today_ = calendar_->startOfDay(now).value_or(now);
    ftp_ = fitness.ftp();
}

std::vector<PlanDay> PlanSchedule::days() const {
    std::vector<PlanDay> out;
    out.reserve(weeks_.size() * 7);
    for (const PlanScheduleWeek& week : weeks_)
        out.insert(out.end(), week.days.begin(), week.days.end());
    return out;
}

// Any moment within the day matches. None is returned for a date outside the weeks laid out.
std::optional<PlanDay> PlanSchedule::day(double date) const {
    for (const PlanScheduleWeek& week : weeks_)
        for (const PlanDay& d : week.days)
            if (calendar_->isSameDay(d.date, date)) return d;
    return std::nullopt;
}

std::optional<std::int64_t> PlanSchedule::currentWeek() const {
    const auto d = todayDay();
    if (!d) return std::nullopt;
    // Counts from 0, unlike PlanProgress::week.
    return d->week;
}

std::optional<PlanDay> PlanSchedule::next() const {
    for (const PlanScheduleWeek& week : weeks_)
        for (const PlanDay& d : week.days)
            if (!(d.date < today_) && d.isAhead() && d.session) return d;
    return std::nullopt;
}

bool PlanSchedule::isFinished() const {
    if (plan_.repeats) return false;
    if (weeks_.empty()) return true;
    // The last day must lie wholly in the past: on the plan's final Sunday this is still false. It
    // relies on a week never having an empty day list.
    return weeks_.back().days.back().date < today_;
}

// The first day that is not marked before is the one that decides. With a Thursday start, Monday
// to Wednesday are passed over and today is compared with Thursday; on the Thursday itself the
// answer is false.
bool PlanSchedule::notStarted() const {
    for (const PlanScheduleWeek& week : weeks_)
        for (const PlanDay& d : week.days)
            if (!d.status.is(StatusKind::before)) return today_ < d.date;
    return false;
}

std::optional<PlanProgress> PlanSchedule::progress(double weekStarting) const {
    const double start = calendar_->startOfDay(weekStarting).value_or(weekStarting);
    for (const PlanScheduleWeek& week : weeks_) {
        if (!calendar_->isSameDay(week.start, start)) continue;
        PlanProgress p;
        p.planName = plan_.name;
        p.week = week.index + 1;
        // The length of the plan itself, not of the schedule. A repeating plan's index keeps
        // counting, so the fifth week of a four-week plan has week 5 and weeks 4.
        p.weeks = static_cast<std::int64_t>(plan_.weeks.size());
        p.repeats = plan_.repeats;
        p.phase = week.phase;
        p.sessionsDone = week.sessionsDone();
        p.sessionsPlanned = week.sessionsPlanned();
        p.stressDone = week.stressDone();
        p.stressPlanned = week.stressPlanned();
        return p;
    }
    return std::nullopt;
}

bool PlanSchedule::ftpChanged() const {
    // A drop counts like a rise: from 250, both 249 and 251 are a change, 249.5 is not.
    return std::abs(ftp_ - enrolment_.ftpAtStart) >= 1.0;
}

} // namespace rovancore
