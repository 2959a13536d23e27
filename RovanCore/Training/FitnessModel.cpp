#include "RovanCore/Training/FitnessModel.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Model/LocalCalendar.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <map>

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

// The next day with `tss` ridden, dated at the start of its day: the model's one step.
FitnessDay step(const FitnessDay& day, double tss, const LocalCalendar& calendar) {
    return following(day, tss, dayStart(calendar, dayAfter(calendar, day.date)));
}

} // namespace

bool ridesInOrder(const TrainingRide& a, const TrainingRide& b) {
    // Dates that are no number go last, so the order stays one.
    return a.date < b.date || (!std::isnan(a.date) && std::isnan(b.date));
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
    std::stable_sort(rides_.begin(), rides_.end(), ridesInOrder);
    const LocalCalendar& cal = *calendar_;
    const double today = dayStart(cal, now_);
    const double earliest = cal.addingYears(-tenYears, today).value_or(today);
    std::map<double, double> totals; // by day start
    for (const TrainingRide& ride : rides_) {
        // A date that is no number has no day (and no place in an ordered map).
        if (std::isnan(ride.date) || ride.date > now_) continue;
        const double counting = earliest >= ride.date ? earliest : ride.date;
        totals[dayStart(cal, counting)] += ride.tss;
    }
    if (totals.empty()) return;
    const auto& [firstDay, firstTotal] = *totals.begin();
    days_.push_back(following(FitnessDay{}, firstTotal, firstDay));
    while (days_.back().date < today) {
        const double date = dayStart(cal, dayAfter(cal, days_.back().date));
        if (!(date > days_.back().date)) break; // a calendar that stands still
        const auto found = totals.find(date);
        days_.push_back(following(days_.back(), found == totals.end() ? 0 : found->second, date));
    }
}

FitnessDay FitnessModel::day(double date) const {
    const LocalCalendar& cal = *calendar_;
    const double d = dayStart(cal, date);
    if (days_.empty() || d < days_.front().date) return {d, 0, 0, 0};
    const FitnessDay& last = days_.back();
    if (d <= last.date) {
        const std::int64_t i = cal.days(days_.front().date, d).value_or(0);
        if (i >= 0 && i < static_cast<std::int64_t>(days_.size()) &&
            days_[static_cast<std::size_t>(i)].date == d)
            return days_[static_cast<std::size_t>(i)];
        const auto found = std::find_if(days_.rbegin(), days_.rend(),
                                        [&](const FitnessDay& entry) { return entry.date <= d; });
        return *found; // the first entry is at or before d
    }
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
