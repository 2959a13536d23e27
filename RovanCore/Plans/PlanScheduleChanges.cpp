// The rider's own changes (moves and skips, in stored order) and the search for the day a key
// session can move to.
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>

namespace rovancore {

// Changes build on each other: every change sees the slots as the earlier ones left them, so a
// session moved to Friday can be moved again by a later change to Friday. A day that already has a
// status is passed over, so after a skip no further change to that day has any effect.
void PlanSchedule::Builder::riderChanges() {
    using Status = PlanDay::Status;
    for (const PlanChange& change : enrolment.changes) {
        const std::int64_t n = dayNumber(change.day);
        const auto found = slots.find(n);
        if (found == slots.end() || !found->second.session || found->second.status) continue;
        if (!change.action.isMove()) {
            found->second.status = Status::of(Status::Kind::skipped);
            continue;
        }
        const std::int64_t t = dayNumber(change.action.to);
        // The target must be another day inside the laid-out weeks. With weekCount 4 the last day
        // accepted is 27.
        if (t == n || t < firstN() || t >= 7 * weekCount) continue;
        PlanSession moving = *found->second.session;
        moving.adaptations.push_back(PlanAdaptation::moved(date(n), PlanAdaptation::MoveReason::rider));
        Slot& target = slots[t]; // created empty when missing; map references stay valid
        std::optional<PlanSession> old = target.session;
        target.session = std::move(moving);
        Slot& from = slots[n];
        // A target that held an open session makes this a swap: both days stay without a status,
        // so walk() judges each of them later.
        if (old && !target.status) {
            old->adaptations.push_back(PlanAdaptation::moved(date(t), PlanAdaptation::MoveReason::rider));
            from.session = std::move(old);
        } else {
            // The source keeps its copy of the session, and the status makes walk() leave it
            // alone.
            from.status = Status::moved(date(t));
        }
    }
}

std::optional<std::int64_t> PlanSchedule::Builder::moveTarget(const PlanSession& session, std::int64_t n,
                                                              bool past) const {
    using Kind = PlanDay::Status::Kind;
    // A session stays in its Monday to Sunday week: from n = 9, a Wednesday, the last day is 13. A
    // test gets seven days, up to 16.
    std::int64_t last = session.kind == PlanKind::test ? n + 7 : 7 * voveravu::floorDiv(n, 7) + 6;
    last = std::min(last, 7 * weekCount - 1);
    if (!(n < last)) return std::nullopt;

    // Tells whether a neighbouring day rules out a candidate. Day n does not count because the
    // session is leaving it, and neither does a hard session that was moved, missed or skipped, as
    // it is not ridden there.
    const auto blocks = [&](std::int64_t neighbour) {
        if (neighbour == n) return false;
        const auto found = slots.find(neighbour);
        if (found == slots.end() || !found->second.session || !found->second.session->kind.isHard())
            return false;
        const auto& status = found->second.status;
        return !(status &&
                 (status->is(Kind::moved) || status->is(Kind::missed) || status->is(Kind::skipped)));
    };

    std::optional<std::int64_t> ridden, free, easy;
    for (std::int64_t d = n + 1; d <= last; ++d) {
        const auto found = slots.find(d);
        if (found == slots.end()) continue;
        const Slot& s = found->second;
        if (!s.riding || d < firstN()) continue;
        if (s.session && !(s.status && s.status->is(Kind::rest)) && s.session->isKey()) continue;
        if (s.status && (s.status->is(Kind::skipped) || s.status->is(Kind::done))) continue;
        if (d < todayN) {
            // A past day qualifies only if its rides already match the session. The neighbour
            // check is not reached, since that riding is over.
            if (past && !ridden && matches(ridesOn(d), session, d)) ridden = d;
            continue;
        }
        if (!past && d == todayN) continue;
        if (blocks(d - 1) || blocks(d + 1)) continue;
        if (!s.session) {
            if (!free) free = d;
        } else if (!easy) {
            easy = d;
        }
    }
    // A match in the past wins, then an empty training day, even when an easy day comes earlier in
    // the week.
    if (ridden) return ridden;
    if (free) return free;
    return easy;
}

} // namespace rovancore
