// Race offers for the coming week: for every raceable session still ahead, the race of a suiting
// mode, not yet started, near the rider's usual hour and of a similar length.
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

#include "RovanCore/Support/LocalCalendar.hpp"

#include <algorithm>
#include <cstdlib>

namespace rovancore {

void PlanSchedule::Builder::offerRaces() {
    using Kind = PlanDay::Status::Kind;
    // Looks at today and the six days after it, clipped to the weeks laid out.
    const std::int64_t first = std::max<std::int64_t>({todayN, firstN(), 0});
    const std::int64_t last = std::min(todayN + 6, 7 * weekCount - 1);
    for (std::int64_t d = first; d <= last; ++d) {
        const auto found = slots.find(d);
        if (found == slots.end() || !found->second.session || !found->second.session->raceable) continue;
        const auto& status = found->second.status;
        // Relies on the statuses walk() sets: a day without one, or one that is done, moved or
        // skipped, gets no offer.
        if (!status || !(status->is(Kind::today) || status->is(Kind::planned))) continue;
        PlanSession& s = *found->second.session;
        const auto minutes = static_cast<double>(s.minutes);

        std::optional<PlanRace> best;
        std::int64_t bestHour = 0;
        for (PlanRace& r : races.races(date(d), *cal)) {
            if (!s.kind.suits(r.event.mode) || !(r.event.start > now)) continue;
            const auto hour = cal->hour(r.event.start);
            if (!hour) continue;
            const std::int64_t hourGap = std::llabs(*hour - enrolment.rideHour);
            const auto length = static_cast<double>(r.minutes);
            // A 60-minute session accepts races of 36 to 96 minutes that start at most two clock
            // hours from the usual one.
            if (hourGap > 2 || length < 0.6 * minutes || length > 1.6 * minutes) continue;
            // The closest hour wins, then the closest length, then the earlier start. With a usual
            // hour of 18, a race at 18 beats one at 19 even if the later one fits the length
            // better.
            const bool better = [&] {
                if (!best) return true;
                if (hourGap != bestHour) return hourGap < bestHour;
                const auto gap = std::llabs(r.minutes - s.minutes),
                           bestGap = std::llabs(best->minutes - s.minutes);
                if (gap != bestGap) return gap < bestGap;
                return r.event.start < best->event.start;
            }();
            if (better) {
                // Moving out of the loop element is fine because r is not read again in this
                // round.
                best = std::move(r);
                bestHour = hourGap;
            }
        }
        // Assigned even when nothing suited, which clears the race of the session.
        s.race = std::move(best);
    }
}

} // namespace rovancore
