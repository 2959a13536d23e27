// The walk over the schedule's days against what the rider rode: done, missed (a key session moved
// on where the week still allows), today or planned; and whether a day's rides count as a session.
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

#include <algorithm>

namespace rovancore {

// The span views the vector inside rides, so it is valid only while that entry is unchanged.
std::span<const TrainingRide> PlanSchedule::Builder::ridesOn(std::int64_t n) const {
    const auto found = rides.find(n);
    if (found == rides.end()) return {};
    return found->second;
}

bool PlanSchedule::Builder::matches(std::span<const TrainingRide> dayRides, const PlanSession& session,
                                    std::int64_t day) const {
    if (session.kind == PlanKind::test) {
        // Setting the threshold on that day counts as the test, even with no ride recorded.
        if (const auto set = setN(); set && *set == day) return true;
        const auto isTest = [&](const std::string& id) {
            if (id == PlanWorkout::rampTest().id) return true;
            return std::any_of(library.begin(), library.end(),
                               [&](const PlanWorkout& w) { return w.kind == "test" && w.id == id; });
        };
        // A test needs a ride of a test workout; it never falls through to the stress rule below.
        return std::any_of(dayRides.begin(), dayRides.end(),
                           [&](const TrainingRide& r) { return r.workoutID && isTest(*r.workoutID); });
    }
    // Without this check a session with zero stress would count as ridden on a day without rides.
    if (dayRides.empty()) return false;
    if (session.workout && std::any_of(dayRides.begin(), dayRides.end(), [&](const TrainingRide& r) {
            return r.workoutID == session.workout->id;
        }))
        return true;
    if (session.raceable &&
        std::any_of(dayRides.begin(), dayRides.end(), [](const TrainingRide& r) { return r.isRace; }))
        return true;
    // The day's rides are judged together, so two short ones can make up one session.
    double stress = 0;
    double minutes = 0;
    for (const TrainingRide& r : dayRides) {
        stress += r.tss;
        minutes += static_cast<double>(r.minutes);
    }
    // For a session of 60 minutes and stress 50, a stress of 30 is enough by itself; from 45
    // minutes on, 20 will do.
    if (stress >= 0.6 * session.tss) return true;
    if (minutes >= 0.75 * static_cast<double>(session.minutes)) return stress >= 0.4 * session.tss;
    return false;
}

// Goes through the days in ascending order. A missed session always moves to a later day, so the
// same pass still comes to its new day. Days that the rider's changes gave a status are left as
// they are.
void PlanSchedule::Builder::walk() {
    using Status = PlanDay::Status;
    for (std::int64_t n = std::max<std::int64_t>(firstN(), 0); n < 7 * weekCount; ++n) {
        const auto found = slots.find(n);
        if (found == slots.end() || !found->second.session || found->second.status) continue;
        const PlanSession session = *found->second.session;
        if (matches(ridesOn(n), session, n)) {
            found->second.status = Status::of(Status::Kind::done);
        } else if (n < todayN) {
            // Only key sessions get a second chance. The search may return a past day whose rides
            // match, or today.
            const auto target = session.isKey() ? moveTarget(session, n, true) : std::nullopt;
            if (target) {
                PlanSession copy = session;
                copy.adaptations.push_back(
                    PlanAdaptation::moved(date(n), PlanAdaptation::MoveReason::missed));
                // The old day keeps the session, marked as moved, while the copy goes to the
                // target with a note of where it came from.
                found->second.status = Status::moved(date(*target));
                put(std::move(copy), *target);
            } else {
                found->second.status = Status::of(Status::Kind::missed);
            }
        } else {
            found->second.status = Status::of(n == todayN ? Status::Kind::today : Status::Kind::planned);
        }
    }
}

} // namespace rovancore
