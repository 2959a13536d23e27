// A training plan: a template of weeks, each with a phase, a load (the share of the rider's weekly
// hours it asks for) and the sessions it asks for; the twelve session kinds with their fixed
// tables. Plans say nothing of dates: the schedule lays one out over the rider's calendar. Plain
// values, compared and hashed over all their fields; any thread may read them.
#pragma once

#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanCore/Workouts/Workout.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// Both ends included; lower <= upper where a reader checked it.
template <class T> struct ClosedRange {
    T lower{};
    T upper{};

    constexpr bool contains(T value) const { return lower <= value && value <= upper; }

    bool operator==(const ClosedRange&) const = default;
    std::size_t hash() const { return ValueHash::of(lower, upper); }
    using SelfHashed = void;
};

// The kind of a planned session: the cases of the workout focus, whose file word ("sweet-spot",
// WorkoutFile::focusName) is the raw value, the plan files' word and the kind's id.
class PlanKind {
public:
    using Case = Workout::Focus::Case;
    using enum Workout::Focus::Case;
    static constexpr auto allCases = Workout::Focus::allCases;

    constexpr PlanKind(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }

    // "sweet-spot"; only these words read back, case-sensitively.
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    static std::optional<PlanKind> fromRaw(std::string_view raw);

    // A hard (key) session.
    bool isHard() const;
    // The lengths in minutes that suit the kind.
    ClosedRange<std::int64_t> range() const;
    // The kinds tried, in order, when no workout of the kind itself fits.
    std::span<const PlanKind> fallbacks() const;
    // The next easier kind.
    std::optional<PlanKind> easier() const;
    // The ride modes whose races suit a session of the kind; the order carries no meaning.
    std::span<const RideMode> raceModes() const;
    bool suits(RideMode mode) const;
    // The workout focus of the same case.
    Workout::Focus focus() const { return value_; }

private:
    Case value_;
};

struct PlanSessionSpec {
    class Day {
    public:
        enum Case : std::uint8_t { first, last };
        static constexpr std::array<Case, 2> allCases{first, last};
        constexpr Day(Case value) noexcept : value_(value) {}
        constexpr operator Case() const noexcept { return value_; }
        std::string_view rawValue() const;
        static std::optional<Day> fromRaw(std::string_view raw);

    private:
        Case value_;
    };

    PlanKind kind = PlanKind::endurance;
    double share = 1;    // the session's weight when the week's minutes are shared out
    bool isLong = false; // the week's long ride ("long" in files)
    std::optional<ClosedRange<std::int64_t>> minutes{}; // a pinned length
    std::optional<std::string> workout{};               // a particular workout's id
    bool race = false;                                  // a race may be ridden instead
    std::optional<Day> day{};                           // the first or last riding day
    std::optional<std::string> note{};

    bool operator==(const PlanSessionSpec&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct PlanWeek {
    std::string phase; // "Build", "Recovery"
    double load = 1;   // the share of the rider's weekly hours
    std::optional<std::string> note;
    std::vector<PlanSessionSpec> sessions;

    bool operator==(const PlanWeek&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct TrainingPlan {
    class Goal {
    public:
        enum Case : std::uint8_t { ftp, base, climbing, sportive, comeback, race, maintain };
        static constexpr std::array<Case, 7> allCases{ftp,      base, climbing, sportive,
                                                      comeback, race, maintain};
        constexpr Goal(Case value) noexcept : value_(value) {}
        constexpr operator Case() const noexcept { return value_; }
        std::string_view rawValue() const;
        static std::optional<Goal> fromRaw(std::string_view raw);

    private:
        Case value_;
    };

    class Origin {
    public:
        enum Case : std::uint8_t { library, imported };
        static constexpr std::array<Case, 2> allCases{library, imported};
        constexpr Origin(Case value) noexcept : value_(value) {}
        constexpr operator Case() const noexcept { return value_; }
        std::string_view rawValue() const;
        static std::optional<Origin> fromRaw(std::string_view raw);

    private:
        Case value_;
    };

    std::string id;
    std::string name;
    std::string summary;
    std::optional<std::string> note;
    Goal goal = Goal::ftp;
    std::optional<std::int64_t> order; // place in the built-in catalogue
    ClosedRange<double> hours{1, 30};  // weekly riding hours the plan suits
    ClosedRange<std::int64_t> days{1, 7};
    bool repeats = false; // after the last week, week 1 again without end
    std::vector<PlanWeek> weeks;
    Origin origin = Origin::library;

    bool operator==(const TrainingPlan&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // The 0-based indices of the weeks holding a test, ascending.
    std::vector<std::int64_t> testWeeks() const;
    // The plan week for the schedule's 0-based week `index`; none for a negative index, a plan
    // without weeks, or an index past the end of a plan that does not repeat.
    const PlanWeek* week(std::int64_t index) const;
};

} // namespace rovancore
