// What lies right ahead, fitted to the rider's state: the hard sessions of the week eased after a
// break, and today's hard session eased or turned to rest when the form is low.
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

void PlanSchedule::Builder::adaptToday() {
    using Kind = PlanDay::Status::Kind;
    // There is nothing to adapt when today lies outside the laid-out days.
    if (todayN < std::max<std::int64_t>(firstN(), 0) || todayN >= 7 * weekCount) return;
    const auto ahead = [](const Slot& s) {
        return s.status && (s.status->is(Kind::today) || s.status->is(Kind::planned));
    };

    // Without any known ride there is no gap to measure, so no break is assumed.
    if (lastRideN && todayN - *lastRideN >= breakDays) {
        const std::int64_t gap = todayN - *lastRideN;
        // Easing reaches to the Sunday of the current week; later weeks keep their sessions.
        for (std::int64_t d = todayN; d <= 7 * (todayN / 7) + 6; ++d) {
            const auto found = slots.find(d);
            if (found == slots.end() || !found->second.session || !ahead(found->second)) continue;
            PlanSession& s = *found->second.session;
            const auto e = s.kind.isHard() ? s.kind.easier() : std::nullopt;
            if (!e) continue;
            const auto range = e->range();
            // Cuts to 80 percent in steps of five: 60 minutes give 48, rounded to 50. The result
            // is then held to the range of the easier kind.
            const auto m = std::min(
                std::max(static_cast<std::int64_t>(std::round(static_cast<double>(s.minutes) * 0.8 / 5)) * 5,
                         range.lower),
                range.upper);
            const PlanSession chosen = pick(*e, m, std::nullopt, d / 7, library).session();
            // Must come before the kind is replaced, as it records the kind the session had. The
            // fields are then set one by one so that the note, the long flag and earlier
            // adaptations survive.
            s.adaptations.push_back(PlanAdaptation::backFromBreak(gap, s.kind));
            s.kind = chosen.kind;
            s.workout = chosen.workout;
            s.minutes = chosen.minutes;
            s.tss = chosen.tss;
            s.raceable = false;
        }
    }

    const auto found = slots.find(todayN);
    if (found == slots.end() || !found->second.session || !found->second.status ||
        !found->second.status->is(Kind::today) || !found->second.session->kind.isHard())
        return;
    // A copy, because the slot's session is replaced below while its kind and minutes are still
    // needed.
    const PlanSession s = *found->second.session;
    const auto form = fitness.form(date(todayN));
    if (!form || std::isnan(*form)) return;

    // Lower form means more tired. A test already gives way below tiredForm, where other hard
    // sessions are merely eased.
    if (*form < veryTiredForm || (s.kind == PlanKind::test && *form < tiredForm)) {
        // Without a free day the session is not kept; today becomes rest and the note carries no
        // new date.
        const auto target = moveTarget(s, todayN, false);
        std::optional<double> movedTo;
        if (target) {
            PlanSession moving = s;
            moving.adaptations.push_back(
                PlanAdaptation::moved(date(todayN), PlanAdaptation::MoveReason::tired));
            put(std::move(moving), *target);
            movedTo = date(*target);
        }
        // Half the session, held between 30 and 45 minutes: 50 gives 30, 80 gives 40, 120 gives
        // 45.
        const std::int64_t r = std::min<std::int64_t>(std::max<std::int64_t>(s.minutes / 2, 30), 45);
        PlanSession rest = pick(PlanKind::recovery, r, std::nullopt, todayN / 7, library).session();
        rest.adaptations = {PlanAdaptation::restForForm(*form, s.kind, movedTo)};
        found->second.session = std::move(rest); // map entries stay put when put() adds a slot
    } else if (*form < tiredForm) {
        PlanSession& eased = *found->second.session;
        // Kind, workout and minutes stay; only the bias and the expected stress drop, for example
        // from 80 to 72.
        eased.bias = -0.05;
        eased.tss *= 0.9;
        eased.adaptations.push_back(PlanAdaptation::easedForForm(*form));
    }
}

} // namespace rovancore
