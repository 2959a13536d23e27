// The daily fitness model: from the rider's rides, one record per calendar day from the first day
// with a ride through today, with that day's stress and the loads that follow (fitness over 42
// days, fatigue over 7); form and its five bands; the figures of any day, coming into a day, and
// projected over planned stress. Day arithmetic is the model's calendar's.
//
// A built model never changes: any number of threads may ask it at once.
#pragma once

#include "RovanCore/Plans/PlanInputs.hpp"
#include "RovanCore/Rider/TrainingRide.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanCore/Training/FTPHistory.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class LocalCalendar;

// Earlier rides first; rides whose date is no number last.
bool ridesInOrder(const TrainingRide& a, const TrainingRide& b);

struct FitnessDay {
    double date = 0;    // the start of the day
    double tss = 0;     // ridden that day
    double fitness = 0; // at the end of the day
    double fatigue = 0;

    double form() const { return fitness - fatigue; }
    // The following day with `tss` ridden on it: dated one calendar day on (86,400 s when the
    // calendar cannot tell), not moved to the start of its day.
    FitnessDay next(double tss, const LocalCalendar& calendar) const;

    bool operator==(const FitnessDay&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

class FormState {
public:
    enum Case : std::uint8_t { rested, fresh, neutral, building, overreaching };
    static constexpr std::array<Case, 5> allCases{rested, fresh, neutral, building, overreaching};

    constexpr FormState(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }

    std::string_view rawValue() const;
    static std::optional<FormState> fromRaw(std::string_view raw);
    // 25 and up rested, from 5 fresh, from -10 neutral, from -30 building, below (and no number)
    // overreaching.
    static FormState of(double form);
    // Localised on every read.
    std::string title() const;
    std::string advice() const;

private:
    Case value_;
};

class FitnessModel : public PlanFitness {
public:
    static constexpr double fitnessDays = TrainingLoad::fitnessDays;
    static constexpr double fatigueDays = TrainingLoad::fatigueDays;
    static constexpr std::int64_t settlingDays = 14;
    // Past this many days after the last entry a day's figures decay in one step, not day by day.
    static constexpr std::int64_t steppedDays = 400;

    // Rides after `now` are left out; rides more than ten calendar years before today count on
    // that day.
    FitnessModel(std::vector<TrainingRide> rides, double ftp, FTPHistory ftpHistory, double now,
                 std::shared_ptr<const LocalCalendar> calendar);

    // Sorted by date (ridesInOrder), equal dates in their given order.
    const std::vector<TrainingRide>& rides() const noexcept { return rides_; }
    const FTPHistory& ftpHistory() const noexcept { return ftpHistory_; }
    double ftp() const override { return ftp_; }
    const std::shared_ptr<const LocalCalendar>& calendar() const noexcept { return calendar_; }
    double now() const noexcept { return now_; }
    // One entry per day from the first day with a ride through today; empty without rides.
    const std::vector<FitnessDay>& days() const noexcept { return days_; }

    // The figures at the end of the day of `date`: zeros before the first entry, decay alone after
    // the last.
    FitnessDay day(double date) const;
    FitnessDay today() const { return day(now_); }
    // The calendar's start of the day of `date`, and its `addingDays`, read from the days held
    // where they tell it.
    std::optional<double> startOfDay(double date) const;
    std::optional<double> addingDays(std::int64_t count, double date) const;
    // The figures coming into the day of `date`: the previous day's, dated at this day's start with
    // no stress.
    FitnessDay morning(double date) const;
    // day() of every day from the day of `from` through the day of `through`.
    std::vector<FitnessDay> days(double from, double through) const;
    // From 14 calendar days after the first entry.
    bool isSettled(double on) const;
    // Morning figures; none while the model is not settled.
    std::optional<double> fitness(double on) const override;
    std::optional<double> fatigue(double on) const;
    std::optional<double> form(double on) const override;
    std::optional<double> ftpSetOn() const override;

    // One day per planned stress after `from` (which is not in the list).
    static std::vector<FitnessDay> project(const FitnessDay& from, std::span<const double> plannedTSS,
                                           const LocalCalendar& calendar);

private:
    // What the calendar told of a day start.
    struct Start {
        std::optional<std::int32_t> offset; // seconds east of UTC at the start
        bool plain = false; // every instant from it to the next start has it as its day's start
    };

    std::vector<TrainingRide> rides_;
    FTPHistory ftpHistory_;
    double ftp_ = 0;
    std::shared_ptr<const LocalCalendar> calendar_;
    double now_ = 0;
    std::vector<FitnessDay> days_;
    // The start of the day after the last entry when every entry's date, and this, is the
    // calendar's own day start; none (NaN) otherwise.
    double end_ = std::numeric_limits<double>::quiet_NaN();
    // Then what the calendar told of each entry's date and of end_ (one more); empty otherwise.
    std::vector<Start> starts_;

    // The last entry dated at or before `date`, which is not before the first.
    const FitnessDay& atOrBefore(double date) const;
    // The entry of the day holding `date` when the entries tell it without the calendar.
    const FitnessDay* holding(double date) const;
    // The index of the entry dated `date` (the count of entries for end_) among starts_.
    std::optional<std::size_t> startIndex(double date) const;
};

} // namespace rovancore
