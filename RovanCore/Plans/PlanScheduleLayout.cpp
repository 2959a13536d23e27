// The first pass: one plan week on the rider's days. The placement search is exhaustive (at most
// 7! assignments) so that ties always fall to the first assignment in depth-first order.
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace rovancore {
namespace {

// The placement's inputs, one per session: the kind and long flag that the following-day rule
// reads, and the planned session's day preference with its test flag.
struct Seat {
    bool hard = false; // the kind is hard
    bool tempo = false;
    bool recovery = false;
    bool test = false; // the session's kind
    bool isLong = false;
    int preference = 0;       // 0 none, 1 first, 2 last
    bool plannedTest = false; // the planned session's kind is test
};

// Tries every way of giving each seat a day of its own and keeps the one with the lowest score.
// onDay_ maps a weekday to its seat and current_ maps a seat to its index in the day list; walk()
// keeps both in step, and score() reads them once all seats are placed.
class Search {
public:
    // The spans are only viewed, so seats and days must outlive the search. A long day that is not
    // among the days switches its penalty off, as no assignment could avoid it.
    Search(std::span<const Seat> seats, std::span<const std::int64_t> days, std::int64_t longDay)
        : seats_(seats), days_(days), longDay_(longDay) {
        longDayIsRiding_ = std::find(days.begin(), days.end(), longDay) != days.end();
        onDay_.fill(-1);
        current_.assign(seats.size(), 0);
    }

    // Gives nothing when no full assignment exists, for instance with more seats than days. With
    // no seats at all it gives an empty list.
    std::optional<std::vector<std::int64_t>> run() {
        walk(0);
        return best_;
    }

private:
    // Places seat i on each free day in turn and recurses for the next seat; past the last seat
    // the assignment is complete and gets scored.
    void walk(std::size_t i) {
        if (i == seats_.size()) {
            const std::int64_t s = score();
            // The strict comparison is what leaves a tie with the assignment found first; with <=
            // the last one would win.
            if (!best_ || s < bestScore_) {
                bestScore_ = s;
                std::vector<std::int64_t> weekdays;
                for (const std::size_t j : current_)
                    weekdays.push_back(days_[j]);
                best_ = std::move(weekdays);
            }
            return;
        }
        for (std::size_t j = 0; j < days_.size(); ++j) {
            const std::int64_t b = days_[j];
            // onDay_ is indexed by weekday, so a number outside 1 to 7 must be dropped before the
            // lookup.
            if (b < 1 || b > 7 || onDay_[static_cast<std::size_t>(b)] >= 0) continue;
            onDay_[static_cast<std::size_t>(b)] = static_cast<int>(i);
            current_[i] = j;
            walk(i + 1);
            // The day is freed again before the next one is tried; otherwise later branches would
            // find it taken.
            onDay_[static_cast<std::size_t>(b)] = -1;
        }
    }

    // Adds up penalties, so lower is better. The weights rank the wishes: a long session off the
    // long day costs 60, while each step away from a preferred end of the week costs 15.
    std::int64_t score() const {
        const auto n = static_cast<std::int64_t>(days_.size());
        std::int64_t total = 0;
        for (std::size_t i = 0; i < seats_.size(); ++i) {
            const Seat& seat = seats_[i];
            const auto j = static_cast<std::int64_t>(current_[i]);
            const std::int64_t b = days_[current_[i]];
            if (seat.isLong && longDayIsRiding_ && b != longDay_) total += 60;
            // Distance is counted in usable days, not calendar days. With four days and j = 1, a
            // wish for last costs 15 * (4 - 1 - 1) = 30 and a wish for first costs 15. A planned
            // test without a preference is treated as wanting the first day.
            if (seat.preference == 2)
                total += 15 * (n - 1 - j);
            else if (seat.preference == 1 || seat.plannedTest)
                total += 15 * j;
            // The following weekday, where 7 wraps to 1: Sunday is weighed against Monday of the
            // same layout, which stands in for the week after.
            const int m = onDay_[static_cast<std::size_t>(b % 7 + 1)];
            if (m < 0) continue;
            const Seat& next = seats_[static_cast<std::size_t>(m)];
            // The cost of two demanding days in a row is a product, so it vanishes when either day
            // is light. Hard then hard gives 6 * 2 = 12, hard then tempo 6, tempo then hard 6,
            // tempo then tempo 3.
            const int wi = seat.hard || seat.isLong ? 6 : seat.tempo ? 3 : 0;
            const int wm = next.hard || next.isLong ? 2 : next.tempo ? 1 : 0;
            total += wi * wm;
            // Recovery straight after a hard or long day earns a small bonus. A test after a hard
            // day costs 10 more, on top of the product.
            if (next.recovery && (seat.hard || seat.isLong))
                total -= 2;
            else if (next.test && seat.hard)
                total += 10;
        }
        return total;
    }

    std::span<const Seat> seats_;
    std::span<const std::int64_t> days_;
    std::int64_t longDay_;
    bool longDayIsRiding_ = false;
    // Indexed by weekday 1 to 7, with -1 for a free day; entry 0 is unused.
    std::array<int, 8> onDay_{};
    std::vector<std::size_t> current_;
    std::optional<std::vector<std::int64_t>> best_;
    // Means something only once best_ is set.
    std::int64_t bestScore_ = 0;
};

} // namespace

// The result depends on the arguments alone, which is what lets layOut() reuse it for weeks with
// the same key. Sessions and specs are matched by index.
std::vector<std::int64_t> PlanSchedule::Builder::place(std::span<const PlanSession> sessions,
                                                       std::span<const PlanSessionSpec> specs,
                                                       std::span<const std::int64_t> days,
                                                       std::int64_t longDay) {
    std::vector<Seat> seats;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const PlanSession& s = sessions[i];
        Seat seat;
        seat.hard = s.kind.isHard();
        seat.tempo = s.kind == PlanKind::tempo;
        seat.recovery = s.kind == PlanKind::recovery;
        seat.test = s.kind == PlanKind::test;
        seat.isLong = s.isLong;
        if (i < specs.size()) {
            const auto& day = specs[i].day;
            seat.preference = !day ? 0 : *day == PlanSessionSpec::Day::first ? 1 : 2;
            seat.plannedTest = specs[i].kind == PlanKind::test;
        }
        seats.push_back(seat);
    }
    if (auto best = Search(seats, days, longDay).run()) return std::move(*best);
    // Without a full assignment the sessions simply take the days in order, and those beyond the
    // last day get none.
    return {days.begin(), days.begin() + static_cast<std::ptrdiff_t>(std::min(days.size(), sessions.size()))};
}

// Tests take their fixed time off the week first, and the other sessions split the rest by share.
// With 300 minutes, a 60-minute test and shares 1 and 2, the remaining 240 become 80 and 160. What
// the range limits cut or add is not spread over the other sessions, so the sum can differ from
// the week's minutes.
std::vector<std::int64_t> PlanSchedule::Builder::lengths(std::span<const PlanSessionSpec> specs,
                                                         double weekMinutes,
                                                         std::span<const PlanWorkout> library) {
    // The pinned workout sets a test's length if the library has it; otherwise the ramp test does.
    const auto testMinutes = [&](const PlanSessionSpec& spec) {
        if (spec.workout)
            for (const PlanWorkout& w : library)
                if (w.id == *spec.workout) return w.minutes;
        return PlanWorkout::rampTest().minutes;
    };
    double tests = 0;
    double totalShare = 0;
    for (const PlanSessionSpec& spec : specs) {
        if (spec.kind == PlanKind::test)
            tests += static_cast<double>(testMinutes(spec));
        else
            totalShare += spec.share;
    }
    // Tests longer than the week leave 0, and the other sessions then rise to the bottom of their
    // range.
    const double remaining = std::max(weekMinutes - tests, 0.0);
    std::vector<std::int64_t> out;
    for (const PlanSessionSpec& spec : specs) {
        if (spec.kind == PlanKind::test) {
            out.push_back(testMinutes(spec));
            continue;
        }
        const ClosedRange<std::int64_t> range = spec.minutes.value_or(spec.kind.range());
        // Without any share there is nothing to divide by, so the session starts from its shortest
        // length.
        const double raw =
            totalShare > 0 ? spec.share * remaining / totalShare : static_cast<double>(range.lower);
        // Rounds to whole five minutes, so 82 becomes 80. The limits come afterwards and therefore
        // hold exactly, even when they are not multiples of five.
        std::int64_t length = 5 * voveravu::rounded<std::int64_t>(raw / 5);
        if (length < range.lower) length = range.lower;
        if (length > range.upper) length = range.upper;
        out.push_back(length);
    }
    return out;
}

// Fills the slots of week w in steps: mark the training days, choose which planned sessions fit,
// give them lengths and workouts, then place them on weekdays.
void PlanSchedule::Builder::layOut(std::int64_t w) {
    if (w < 0 || plan.weeks.empty()) return;
    const auto count = static_cast<std::int64_t>(plan.weeks.size());
    if (!plan.repeats && w >= count) return;
    // A repeating plan starts over, so week 9 of a four-week plan uses plan week 1. A plan that
    // does not repeat has no sessions past its end.
    const PlanWeek& week = plan.weeks[static_cast<std::size_t>(plan.repeats ? w % count : w)];
    const auto& riderDays = enrolment.days;
    // Marks all the rider's days, even those before the start or left without a session, since
    // later passes look for training days by this flag. Weekday 3 of week 2 is slot 7 * 2 + 3 - 1
    // = 16.
    for (const std::int64_t d : riderDays)
        slots[7 * w + d - 1].riding = true;
    if (riderDays.empty()) return;
    std::vector<std::int64_t> usable;
    // A start in the middle of the week leaves only the days from the start on.
    for (const std::int64_t d : riderDays)
        if (7 * w + d - 1 >= startN) usable.push_back(d);
    if (usable.empty()) return;

    const std::size_t h = usable.size();
    // With fewer days than planned sessions, the ones listed first are kept.
    std::vector<PlanSessionSpec> kept(week.sessions.begin(),
                                      week.sessions.begin() +
                                          static_cast<std::ptrdiff_t>(std::min(h, week.sessions.size())));
    const auto test = std::find_if(week.sessions.begin(), week.sessions.end(),
                                   [](const PlanSessionSpec& s) { return s.kind == PlanKind::test; });
    // A test must not fall victim to that cut: with three days and the test fifth in the list, it
    // takes the place of the third session.
    if (test != week.sessions.end() &&
        static_cast<std::size_t>(test - week.sessions.begin()) >= kept.size() && !kept.empty())
        kept.back() = *test;

    // The week's time shrinks with the days that are left. Six hours at load 1 with three of five
    // days usable give 3 * 360 / 5 = 216 minutes.
    const double weekMinutes =
        static_cast<double>(h) * (week.load * (enrolment.hours * 60)) / static_cast<double>(riderDays.size());
    const auto minutes = lengths(kept, weekMinutes, library);
    std::vector<PlanSession> sessions;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const PlanSessionSpec& spec = kept[i];
        PlanSession session = pick(spec.kind, minutes[i], spec.workout, w, library).session();
        session.isLong = spec.isLong;
        session.note = spec.note;
        session.raceable = spec.race;
        sessions.push_back(std::move(session));
    }

    // What decides the placement: the sessions' kinds and long flags, the planned sessions' preferences and
    // test kinds, the usable days and the long day.
    const std::int64_t longDay = enrolment.longRideDay();
    // Each session adds exactly four characters, so two different weeks cannot run together into
    // one key. Usable days 2, 4 and 6 with long day 6 end it in "|246|6". Anything new that
    // place() reads must be added here too, or weeks would share a wrong placement.
    std::string key;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        key += static_cast<char>('a' + static_cast<PlanKind::Case>(sessions[i].kind));
        key += sessions[i].isLong ? 'L' : '-';
        key += !kept[i].day ? '-' : *kept[i].day == PlanSessionSpec::Day::first ? 'F' : 'E';
        key += kept[i].kind == PlanKind::test ? 'T' : '-';
    }
    key += '|';
    for (const std::int64_t d : usable)
        key += static_cast<char>('0' + d);
    key += '|';
    key += static_cast<char>('0' + longDay);
    auto found = placements.find(key);
    if (found == placements.end())
        found = placements.emplace(key, place(sessions, kept, usable, longDay)).first;
    const std::vector<std::int64_t>& assignment = found->second;

    // The assignment holds weekdays in session order. The riding flag set above is left as it is.
    for (std::size_t i = 0; i < sessions.size() && i < assignment.size(); ++i)
        slots[7 * w + assignment[i] - 1].session = std::move(sessions[i]);
}

} // namespace rovancore
