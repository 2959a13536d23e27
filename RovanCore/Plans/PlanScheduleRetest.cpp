// The threshold tests against when the threshold was last set: a test too soon after the setting
// becomes an easy ride, and a threshold grown old gets one test on the first training day it can.
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

namespace rovancore {

// Needs both the day number and the date of the last setting, the first to count days and the
// second for the note. It only replaces sessions in existing slots, so the loop over the map stays
// valid.
void PlanSchedule::Builder::testsNotNeeded() {
    const auto set = setN();
    const auto setOn = fitness.ftpSetOn();
    if (!set || !setOn) return;
    for (auto& [n, s] : slots) {
        if (!s.session || s.session->kind != PlanKind::test) continue;
        // Past tests stay, and so does one on the very day of the setting, which matches() counts
        // as done.
        if (n < todayN || n <= *set || n - *set >= retestAfter) continue;
        PlanSession easy = pick(PlanKind::endurance, 45, std::nullopt, n / 7, library).session();
        easy.adaptations = {PlanAdaptation::testNotNeeded(*setOn)};
        s.session = std::move(easy);
    }
}

// Adds at most one test: it stops at the first current or coming week that already has one, or
// after placing its own.
void PlanSchedule::Builder::retest() {
    const auto set = setN();
    if (!set) return;
    for (std::int64_t w = firstWeek; w < weekCount; ++w) {
        if (7 * w + 6 < todayN) continue;
        for (std::int64_t j = 0; j < 7; ++j) {
            const auto found = slots.find(7 * w + j);
            if (found != slots.end() && found->second.session &&
                found->second.session->kind == PlanKind::test)
                return;
        }
        std::optional<std::int64_t> first;
        for (std::int64_t n = 7 * w; n < 7 * w + 7 && !first; ++n)
            if (n >= todayN && n >= startN && slot(n).riding) first = n;
        if (!first) continue;
        const std::int64_t n = *first;
        // Just the week's first open training day is compared; if the threshold is not old enough
        // by then, the search goes on to the next week.
        if (n - *set <= retestBy) continue;

        Slot& s = slots[n];
        // Copied before the slot is overwritten, because the note and the move below still need
        // the old session.
        const std::optional<PlanSession> old = s.session;
        PlanSession test = pick(PlanKind::test, 25, std::nullopt, w, library).session();
        test.adaptations = {
            PlanAdaptation::retestAdded(n - *set, old ? std::optional<PlanKind>(old->kind) : std::nullopt)};
        s.session = std::move(test);
        if (old && old->isKey()) {
            // A displaced key session moves on if a day is found; otherwise it gives way to the
            // test.
            if (const auto target = moveTarget(*old, n, false)) {
                PlanSession moving = *old;
                moving.adaptations.push_back(
                    PlanAdaptation::moved(date(n), PlanAdaptation::MoveReason::missed));
                put(std::move(moving), *target);
            }
        }
        return;
    }
}

} // namespace rovancore
