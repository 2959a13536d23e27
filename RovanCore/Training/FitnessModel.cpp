#include "RovanCore/Training/FitnessModel.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rovancore {
namespace {

constexpr double daySeconds = 86'400;
constexpr std::int64_t tenYears = 10;

double dayStart(const LocalCalendar& calendar, double date) {
    return calendar.startOfDay(date).value_or(date);
}

double dayAfter(const LocalCalendar& calendar, double date) {
    return calendar.addingDays(1, date).value_or(date + daySeconds);
}

double dayBefore(const LocalCalendar& calendar, double date) {
    return calendar.addingDays(-1, date).value_or(date - daySeconds);
}

// The day after `day`, dated `date`, with `tss` ridden on it.
FitnessDay following(const FitnessDay& day, double tss, double date) {
    return {date, tss, day.fitness + (tss - day.fitness) / FitnessModel::fitnessDays,
            day.fatigue + (tss - day.fatigue) / FitnessModel::fatigueDays};
}

// The start of the next day, from the start of a day: the calendar's next day set to the start of
// its day.
double startAfter(const LocalCalendar& calendar, double start) {
    return dayStart(calendar, dayAfter(calendar, start));
}

// The next day with `tss` ridden, dated at the start of its day: the model's one step.
FitnessDay step(const FitnessDay& day, double tss, const LocalCalendar& calendar) {
    return following(day, tss, startAfter(calendar, day.date));
}

// Steps a run of days from day start to day start as startAfter does, without the calendar's
// fields where the zone's offset stays the same from a day before a start to two days after it:
// there the start is midnight, the next one follows 86,400 s later, and every instant in between
// has that day's start. Only for starts the calendar gave.
class DaySteps {
public:
    explicit DaySteps(const LocalCalendar& calendar) : calendar_(calendar) {}

    struct Next {
        double start = 0;
        bool given = false; // the calendar's start, not a fallback
        bool plain = false; // every instant from the start before to this one is of that day
    };

    Next after(double start) {
        if (steady(start)) return {start + daySeconds, true, true};
        const auto next = calendar_.addingDays(1, start);
        const double date = next.value_or(start + daySeconds);
        const auto nextStart = calendar_.startOfDay(date);
        return {nextStart.value_or(date), next && nextStart, false};
    }

private:
    bool steady(double start) {
        const double from = start - daySeconds;
        // The change found last is the first after `from` too while none lies in between.
        if (!(from >= changeFrom_ && from < change_)) {
            const auto change = calendar_.nextOffsetChange(from);
            if (!change) return false;
            changeFrom_ = from;
            change_ = *change;
        }
        return change_ > start + 2 * daySeconds;
    }

    const LocalCalendar& calendar_;
    double changeFrom_ = std::numeric_limits<double>::quiet_NaN();
    double change_ = std::numeric_limits<double>::quiet_NaN();
};

// Seconds east of UTC at the instant, when the calendar tells them.
std::optional<std::int32_t> offsetOf(const LocalCalendar& calendar, double time) {
    const auto offset = calendar.offsetFromUTC(time);
    if (!offset || *offset < std::numeric_limits<std::int32_t>::min() ||
        *offset > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*offset);
}

// Dates in ridesInOrder's order: those that are no number after every other.
bool earlier(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// A stable sort by ridesInOrder that moves each ride about once: the dates are sorted with the
// rides' places (equal dates by place), and the rides then moved round the cycles of that order.
void sortRides(std::vector<TrainingRide>& rides) {
    if (std::is_sorted(rides.begin(), rides.end(), ridesInOrder)) return;
    std::vector<std::pair<double, std::size_t>> order(rides.size());
    for (std::size_t i = 0; i < rides.size(); ++i)
        order[i] = {rides[i].date, i};
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (earlier(a.first, b.first)) return true;
        return !earlier(b.first, a.first) && a.second < b.second;
    });
    // The ride for place i is at order[i].second; a place is marked done by pointing at itself.
    for (std::size_t start = 0; start < rides.size(); ++start) {
        if (order[start].second == start) continue;
        TrainingRide first = std::move(rides[start]);
        std::size_t i = start;
        while (order[i].second != start) {
            const std::size_t from = order[i].second;
            rides[i] = std::move(rides[from]);
            order[i].second = i;
            i = from;
        }
        rides[i] = std::move(first);
        order[i].second = i;
    }
}

} // namespace

bool ridesInOrder(const TrainingRide& a, const TrainingRide& b) {
    // Dates that are no number go last, so the order stays one.
    return earlier(a.date, b.date);
}

FitnessDay FitnessDay::next(double t, const LocalCalendar& calendar) const {
    return following(*this, t, dayAfter(calendar, date));
}

std::size_t FitnessDay::hash() const {
    return ValueHash::of(date, tss, fitness, fatigue);
}

std::string_view FormState::rawValue() const {
    switch (value_) {
    case rested:
        return "rested";
    case fresh:
        return "fresh";
    case neutral:
        return "neutral";
    case building:
        return "building";
    case overreaching:
        return "overreaching";
    }
    return {};
}

std::optional<FormState> FormState::fromRaw(std::string_view raw) {
    for (const Case state : allCases)
        if (FormState(state).rawValue() == raw) return FormState(state);
    return std::nullopt;
}

FormState FormState::of(double form) {
    if (form >= 25) return rested;
    if (form >= 5) return fresh;
    if (form >= -10) return neutral;
    if (form >= -30) return building;
    return overreaching; // NaN too
}

std::string FormState::title() const {
    switch (value_) {
    case rested:
        return tr("Rested",
                  "Fitness page: form well above zero (rested, maybe losing fitness). One word, under 14 "
                  "characters.");
    case fresh:
        return tr("Fresh",
                  "Fitness page: form a little above zero (fresh, ready to race). One word, under 14 "
                  "characters.");
    case neutral:
        return tr("Balanced", "Fitness page: form near zero. One word, under 14 characters.");
    case building:
        return tr("Building",
                  "Fitness page: form below zero from training (getting fitter). One word, under 14 "
                  "characters.");
    case overreaching:
        return tr("Overreaching",
                  "Fitness page: form far below zero (too tired). One word, under 14 characters.");
    }
    return {};
}

std::string FormState::advice() const {
    switch (value_) {
    case rested:
        return tr("Well rested. Good for a test or a race, but a long rest costs fitness.",
                  "Fitness page: advice when form is well above zero.");
    case fresh:
        return tr("Fresh: a good day to race, test or go hard.",
                  "Fitness page: advice when form is a little above zero.");
    case neutral:
        return tr("In balance: a normal training day.", "Fitness page: advice when form is near zero.");
    case building:
        return tr("Carrying the tiredness that makes you fitter. Keep the easy days easy.",
                  "Fitness page: advice when form is moderately below zero.");
    case overreaching:
        return tr("Very tired. A couple of easy days will bring your form back.",
                  "Fitness page: advice when form is far below zero.");
    }
    return {};
}

FitnessModel::FitnessModel(std::vector<TrainingRide> rides, double ftp, FTPHistory ftpHistory, double now,
                           std::shared_ptr<const LocalCalendar> calendar)
    : rides_(std::move(rides)), ftpHistory_(std::move(ftpHistory)), ftp_(ftp), calendar_(std::move(calendar)),
      now_(now) {
    sortRides(rides_);
    const LocalCalendar& cal = *calendar_;
    const double today = dayStart(cal, now_);
    const double earliest = cal.addingYears(-tenYears, today).value_or(today);
    // Rides are in date order, those dated after now or with no number last.
    const auto counted = static_cast<std::size_t>(
        std::find_if(rides_.begin(), rides_.end(),
                     [&](const TrainingRide& ride) { return !(ride.date <= now_); }) -
        rides_.begin());
    if (counted == 0) return;
    const auto counting = [&](std::size_t i) {
        return earliest >= rides_[i].date ? earliest : rides_[i].date;
    };

    // The day starts from the first ride's day through today.
    const auto firstStart = cal.startOfDay(counting(0));
    std::vector<double> starts{firstStart.value_or(counting(0))};
    bool fromCalendar = firstStart.has_value();
    DaySteps steps(cal);
    std::vector<Start> held(1); // what the calendar told of each start, while it tells
    held[0].offset = offsetOf(cal, starts[0]);
    const auto steppedTo = [&](const DaySteps::Next& next) {
        // A plain day has no change of the offset up to the next start.
        held.back().plain = next.plain;
        held.push_back({next.plain ? held.back().offset : offsetOf(cal, next.start), false});
    };
    while (starts.back() < today) {
        const DaySteps::Next next =
            fromCalendar ? steps.after(starts.back()) : DaySteps::Next{startAfter(cal, starts.back())};
        if (!(next.start > starts.back())) { // a calendar that stands still
            fromCalendar = false;
            break;
        }
        fromCalendar = fromCalendar && next.given;
        starts.push_back(next.start);
        if (fromCalendar) steppedTo(next);
    }
    if (fromCalendar) {
        const DaySteps::Next end = steps.after(starts.back());
        fromCalendar = end.given && end.start > starts.back();
        if (fromCalendar) {
            end_ = end.start;
            steppedTo(end);
            starts_ = std::move(held);
        }
    }

    // A ride counts on the day of its day start: where the days are the calendar's and plain, that
    // is the day whose span holds it, found without asking the calendar.
    std::vector<double> totals(starts.size(), 0);
    std::size_t span = 0; // the day whose span may hold the ride; rides come in date order
    for (std::size_t r = 0; r < counted; ++r) {
        const double date = counting(r);
        if (!starts_.empty()) {
            while (span + 1 < starts.size() && date >= starts[span + 1])
                ++span;
            const double spanEnd = span + 1 < starts.size() ? starts[span + 1] : end_;
            if (starts_[span].plain && date >= starts[span] && date < spanEnd) {
                totals[span] += rides_[r].tss;
                continue;
            }
        }
        const double key = dayStart(cal, date);
        const auto found = std::lower_bound(starts.begin(), starts.end(), key);
        if (found != starts.end() && *found == key)
            totals[static_cast<std::size_t>(found - starts.begin())] += rides_[r].tss;
    }
    days_.reserve(starts.size());
    days_.push_back(following(FitnessDay{}, totals[0], starts[0]));
    for (std::size_t i = 1; i < starts.size(); ++i)
        days_.push_back(following(days_.back(), totals[i], starts[i]));
}

const FitnessDay& FitnessModel::atOrBefore(double date) const {
    const auto after = std::upper_bound(days_.begin(), days_.end(), date,
                                        [](double d, const FitnessDay& entry) { return d < entry.date; });
    return *(after - 1);
}

const FitnessDay* FitnessModel::holding(double date) const {
    if (starts_.empty() || !(date >= days_.front().date && date < end_)) return nullptr;
    const FitnessDay& entry = atOrBefore(date);
    return starts_[static_cast<std::size_t>(&entry - days_.data())].plain ? &entry : nullptr;
}

std::optional<std::size_t> FitnessModel::startIndex(double date) const {
    if (starts_.empty() || !(date >= days_.front().date && date <= end_)) return std::nullopt;
    if (date == end_) return days_.size();
    const FitnessDay& entry = atOrBefore(date);
    if (entry.date != date) return std::nullopt;
    return static_cast<std::size_t>(&entry - days_.data());
}

std::optional<double> FitnessModel::startOfDay(double date) const {
    if (const FitnessDay* held = holding(date)) return held->date;
    return calendar_->startOfDay(date);
}

std::optional<double> FitnessModel::addingDays(std::int64_t count, double date) const {
    // From one start to another that lies `count` times 86,400 s on at the same offset from UTC, the
    // wall time moves by exactly `count` days: that start is the same wall time `count` days on,
    // and the first instant with it (a start is its day's first instant).
    const double target = date + static_cast<double>(count) * daySeconds;
    if (const auto from = startIndex(date))
        if (const auto to = startIndex(target))
            if (starts_[*from].offset && starts_[*from].offset == starts_[*to].offset) return target;
    return calendar_->addingDays(count, date);
}

FitnessDay FitnessModel::day(double date) const {
    if (const FitnessDay* held = holding(date)) return *held;
    const LocalCalendar& cal = *calendar_;
    const double d = dayStart(cal, date);
    if (days_.empty() || d < days_.front().date) return {d, 0, 0, 0};
    const FitnessDay& last = days_.back();
    // The entries' dates rise, so the last at or before d is d's own entry where there is one, as
    // the calendar's day count from the first entry would index it.
    if (d <= last.date) return atOrBefore(d);
    // Ahead of the series only decay is left. A day far ahead (a typo, a corrupt record) decays in
    // closed form rather than one step per day.
    const auto ahead = cal.days(last.date, d);
    const std::int64_t count = ahead ? *ahead : voveravu::ceiled<std::int64_t>((d - last.date) / daySeconds);
    if (count > steppedDays) {
        const auto k = static_cast<double>(count);
        return {d, 0, last.fitness * std::pow((fitnessDays - 1) / fitnessDays, k),
                last.fatigue * std::pow((fatigueDays - 1) / fatigueDays, k)};
    }
    FitnessDay current = last;
    while (current.date < d) {
        const FitnessDay next = step(current, 0, cal);
        if (!(next.date > current.date)) break;
        current = next;
    }
    return current;
}

FitnessDay FitnessModel::morning(double date) const {
    const LocalCalendar& cal = *calendar_;
    const double s = dayStart(cal, date);
    FitnessDay before = day(dayBefore(cal, s));
    before.date = s;
    before.tss = 0;
    return before;
}

std::vector<FitnessDay> FitnessModel::days(double from, double through) const {
    const LocalCalendar& cal = *calendar_;
    double a = dayStart(cal, from);
    const double b = dayStart(cal, through);
    std::vector<FitnessDay> out;
    while (a <= b) {
        out.push_back(day(a));
        const double next = dayAfter(cal, a);
        if (!(next > a)) break;
        a = next;
    }
    return out;
}

bool FitnessModel::isSettled(double on) const {
    if (days_.empty()) return false;
    const auto count = calendar_->days(days_.front().date, dayStart(*calendar_, on));
    return count && *count >= settlingDays;
}

std::optional<double> FitnessModel::fitness(double on) const {
    if (!isSettled(on)) return std::nullopt;
    return morning(on).fitness;
}

std::optional<double> FitnessModel::fatigue(double on) const {
    if (!isSettled(on)) return std::nullopt;
    return morning(on).fatigue;
}

std::optional<double> FitnessModel::form(double on) const {
    if (!isSettled(on)) return std::nullopt;
    return morning(on).form();
}

std::optional<double> FitnessModel::ftpSetOn() const {
    const auto set = ftpHistory_.lastSet();
    if (!set) return std::nullopt;
    return set->date;
}

std::vector<FitnessDay> FitnessModel::project(const FitnessDay& from, std::span<const double> plannedTSS,
                                              const LocalCalendar& calendar) {
    std::vector<FitnessDay> out;
    FitnessDay current = from;
    for (const double t : plannedTSS) {
        current = step(current, t, calendar);
        out.push_back(current);
    }
    return out;
}

} // namespace rovancore
