// The coach's live hints: fed each reading of a ride that follows a workout, it now and then offers
// one short hint (too hard, too easy, cadence off, a change coming up), spaced far apart, never over
// a scheduled cue and never at the edges of a step. Also the spoken description of a step and the
// heart-rate-led power factor. A plain value with one owner, fed readings in clock order; every
// time is seconds on the workout clock. The texts are plain English.
#pragma once

#include "RovanCore/Workouts/WorkoutCoach.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace rovancore {

class CoachHints {
public:
    enum class Kind : std::uint8_t { next, cadenceUp, cadenceDown, spinUp, easeIn, holdIt, bringUp, easyNow };
    static constexpr std::array<Kind, 8> allCases{Kind::next,    Kind::cadenceUp, Kind::cadenceDown,
                                                  Kind::spinUp,  Kind::easeIn,    Kind::holdIt,
                                                  Kind::bringUp, Kind::easyNow};

    // One reading of the ride; held is true when the trainer holds the target itself (erg mode).
    struct Reading {
        double clock = 0;   // seconds on the workout clock
        double power = 0;   // W
        double cadence = 0; // rpm
        double target = 0;  // the target power now, W
        bool held = false;
    };

    struct Hint {
        Kind kind = Kind::next;
        WorkoutCoach::Call call;
        double at = 0; // the reading's clock

        bool operator==(const Hint&) const = default;
    };

    // A closed range of heart rates, beats per minute.
    struct HeartZone {
        std::int64_t lo = 0;
        std::int64_t hi = 0;
    };

    static constexpr double minSpacing = 45;   // s between two hints
    static constexpr double sameSpacing = 120; // s between two hints of one kind
    static constexpr std::int64_t perStep = 2; // hints of one kind within one step
    static constexpr double settle = 10;       // s at a step's start before it counts as settled
    static constexpr double quietStart = 10;   // s at a step's start with previews only
    static constexpr double quietEnd = 12;     // s at a step's end with previews only

    // `lastSaid` is when the coach last said anything; -1000 means long ago.
    explicit CoachHints(WorkoutCoach coach, double lastSaid = -1000);

    // The coach said something else (a scheduled cue) at `at`: hints keep their distance from it.
    void heard(double at);
    // None, or the one hint this reading calls for. Readings outside the workout, rides of test
    // workouts and readings whose power, cadence or target is not a finite number change nothing.
    std::optional<Hint> update(const Reading& reading);

    // "5 minutes threshold, at 100 percent, 90 r p m": a step described for the voice.
    static std::string spoken(const WorkoutStep& step);
    // Moves a power factor so the heart rate keeps inside the zone: down quickly above it (at most
    // 0.015 per second), up slowly below it (at most 0.004); the result lies in 0.5 to 1.25.
    static double zoneFactor(double current, double heartRate, HeartZone zone, double dt);

    const WorkoutCoach& coach() const noexcept { return coach_; }
    double lastSaid() const noexcept { return lastSaid_; }
    double lastHint() const noexcept { return lastHint_; }
    std::optional<double> lastByKind(Kind kind) const { return lastByKind_[index(kind)]; }
    std::int64_t countInStep(Kind kind) const { return countInStep_[index(kind)]; }
    std::optional<double> since(Kind kind) const { return since_[index(kind)]; }
    std::int64_t step() const noexcept { return step_; }
    std::optional<double> smooth() const noexcept { return smooth_; }
    std::optional<double> lastClock() const noexcept { return lastClock_; }
    const std::set<std::int64_t>& announced() const noexcept { return announced_; }

private:
    struct Candidate {
        Kind kind;
        double wait; // s the condition must hold before the hint is given
    };

    static std::size_t index(Kind kind) { return static_cast<std::size_t>(kind); }
    bool nextUp(std::size_t i, double left) const;
    // True when a cue lies at a time t with lo < t < hi.
    bool cueBetween(double lo, double hi) const;
    // True when a cue lies less than 12 s from t, either way.
    bool cueNear(double t) const;
    std::optional<WorkoutCoach::Call> words(Kind kind, std::size_t i, const Reading& reading) const;

    WorkoutCoach coach_;
    double lastSaid_;
    double lastHint_ = -1000;
    // Per kind, indexed by its case.
    std::array<std::optional<double>, allCases.size()> lastByKind_{};
    std::array<std::int64_t, allCases.size()> countInStep_{};
    std::array<std::optional<double>, allCases.size()> since_{};
    std::int64_t step_ = -1;
    std::optional<double> smooth_;
    std::optional<double> lastClock_;
    std::set<std::int64_t> announced_;
};

// The case name ("easeIn"); any other text gives none.
std::string_view toRaw(CoachHints::Kind kind);
std::optional<CoachHints::Kind> hintKindFromRaw(std::string_view raw);

} // namespace rovancore
