// The kinds of solo ride (ridden without the network), the formats of a solo race, and the plan a
// course request carries for one. Plain values; the raw texts are what stored ride setups hold.
// Every course includes this header, so the workout model stays out of it: the plan's own workout
// is held behind a pointer (SharedWorkout), and callers of the plan's workout functions include
// "RovanCore/Workouts/Workout.hpp" themselves.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

class Workout;
struct WorkoutStep;

enum class SoloMode : std::uint8_t { justRide, race, workout };
inline constexpr std::array<SoloMode, 3> allSoloModes{SoloMode::justRide, SoloMode::race, SoloMode::workout};
// "justRide", "race", "workout": also the mode's id.
std::string_view toRaw(SoloMode mode);
// Exact, case-sensitive: any other text gives none.
std::optional<SoloMode> soloModeFromRaw(std::string_view raw);
std::string title(SoloMode mode);
std::string blurb(SoloMode mode);
// The name of the platform symbol shown beside the mode.
std::string_view symbol(SoloMode mode);

// How a solo race is won. A small class around its cases, so that the points tables live under it.
class RaceFormat {
public:
    enum Case : std::uint8_t { road, points, elimination };
    static constexpr std::array<Case, 3> allCases{road, points, elimination};
    constexpr RaceFormat(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }

    // Points of the first four over a sprint or summit banner, and over the finish line, in a
    // points race. The finish table is shorter than the multiplayer races' (RaceScoring) on purpose.
    static constexpr std::array<std::int64_t, 4> bannerPoints{5, 3, 2, 1};
    static constexpr std::array<std::int64_t, 4> finishPoints{10, 6, 4, 2};

    // "road", "points", "elimination": also the format's id.
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // Exact, case-sensitive: any other text gives none.
    static std::optional<RaceFormat> fromRaw(std::string_view raw);

    // Localised on every read; the symbol is an icon name and is not.
    std::string title() const;
    std::string blurb() const;
    std::string_view symbol() const;

private:
    Case value_;
};

// An optional workout held as a shared, immutable copy: copies of a plan share it, and equality
// and hashing look at the workout itself, as an optional would.
class SharedWorkout {
public:
    SharedWorkout() noexcept = default;
    SharedWorkout(std::nullopt_t) noexcept {}
    SharedWorkout(Workout workout);

    bool has_value() const noexcept { return workout_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const Workout& operator*() const noexcept { return *workout_; }
    const Workout* operator->() const noexcept { return workout_.get(); }
    void reset() noexcept { workout_.reset(); }

    bool operator==(const SharedWorkout& other) const;

private:
    std::shared_ptr<const Workout> workout_;
};

// The rider's settings for a solo ride.
struct SoloPlan {
    // The ride lengths offered, in minutes.
    static constexpr std::array<std::int64_t, 8> rideLengths{20, 30, 45, 60, 75, 90, 120, 180};
    // How far the rider may shift a workout's targets either way, as a fraction of them.
    static constexpr double biasLimit = 0.2;

    SoloMode mode = SoloMode::justRide;
    std::int64_t rideMinutes = 45; // of a just ride
    std::int64_t raceLaps = 2;
    RaceFormat raceFormat = RaceFormat::road;
    bool powerUps = true;
    std::string workoutID = "ss-30";
    SharedWorkout custom{}; // an imported or built workout that workoutID may name
    bool company = true;    // computer riders ride along
    double workoutBias = 0;
    bool freeSprints = true;             // a workout's sprints are ridden free
    std::optional<std::int64_t> hrCap{}; // beats per minute

    bool operator==(const SoloPlan&) const = default;

    // The custom workout when its id is workoutID; else the workout of that id (Workout::find);
    // else the built-in library's first. Should the library be empty, a workout without steps
    // (duration 0) whose id and name are workoutID.
    Workout chosenWorkout() const;
    // chosenWorkout in workout mode, else none.
    std::optional<Workout> workout() const;
    // Makes the workout the plan's: its id becomes workoutID, and it is kept as custom when it
    // was imported or built (library workouts and tests are found by id). A test resets the bias
    // and the heart-rate cap.
    void choose(const Workout& workout);
    // Whether a step is ridden at the plan's heart-rate cap: never a work or ramp step, nor a free
    // one; any other step unless its free flag says so.
    static bool holdsHeartRate(const WorkoutStep& step);
    // Seconds of riding planned: the just ride's minutes (as a double, so any stored value
    // multiplies safely), the chosen workout's duration, none for a race.
    std::optional<double> plannedSeconds() const;

    // Lenient key by key: a key that is missing, null or of the wrong kind keeps its default (an
    // empty object reads as SoloPlan()), then workoutBias is held to ±biasLimit. Keys the plan
    // does not know are ignored. Only a value that is not an object gives none.
    static std::optional<SoloPlan> fromJSON(const JSONValue& value);
    // Every field under its own name, "custom" and "hrCap" left out when they hold nothing.
    JSONValue toJSON() const;
};

} // namespace rovancore

template <> struct std::hash<rovancore::SoloPlan> {
    // The fields in order: modes by raw text, optionals by a presence flag first, -0 as 0.
    std::size_t operator()(const rovancore::SoloPlan& plan) const;
};
