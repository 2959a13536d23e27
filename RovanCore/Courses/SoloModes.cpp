/*
 * Names the modes and race formats of a solo ride, and works out the rider's plan: its workout,
 * planned length, JSON form and hash. choose records a workout by id and keeps a copy only of one
 * that was imported or built; chosenWorkout later turns the id back into a workout for workout and
 * plannedSeconds. Reading a plan is forgiving, so one bad member does not cost the rider the rest.
 */
#include "RovanCore/Courses/SoloModes.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace rovancore {
namespace {

// toJSON writes these words and fromJSON looks them up. If one changed, a plan stored with the old
// word would read back with the default mode.
constexpr std::array<std::string_view, 3> soloModeTexts{"justRide", "race", "workout"};
constexpr std::array<std::string_view, 3> soloModeSymbols{"bicycle", "flag.checkered", "waveform.path.ecg"};
constexpr std::array<std::string_view, 3> raceFormatTexts{"road", "points", "elimination"};
constexpr std::array<std::string_view, 3> raceFormatSymbols{"flag.checkered", "star.circle.fill",
                                                            "person.fill.xmark"};

// One member through the field reader: its value when it reads, else the default stays.
template <class T, class Read> void lenient(T& field, Read&& read) {
    // An empty optional, as for an unknown word, also leaves the field alone. Exceptions other
    // than MapDecodeError pass through to the caller.
    try {
        if (auto value = read()) field = std::move(*value);
    } catch (const MapDecodeError&) {
        // A member of the wrong kind keeps the default.
    }
}

} // namespace

std::string_view toRaw(SoloMode mode) {
    return textOf(soloModeTexts, mode);
}

std::optional<SoloMode> soloModeFromRaw(std::string_view raw) {
    return fromTexts<SoloMode>(soloModeTexts, raw);
}

std::string title(SoloMode mode) {
    switch (mode) {
    case SoloMode::justRide:
        return tr("Just ride", "A solo ride's mode: riding the route with no race or workout. Short.");
    case SoloMode::race:
        return tr("Race", "A solo ride's mode: racing the computer riders. Short (a noun).");
    case SoloMode::workout:
        return tr("Workout", "A solo ride's mode: a structured training session. Short.");
    }
    return {};
}

std::string blurb(SoloMode mode) {
    switch (mode) {
    case SoloMode::justRide:
        return tr("Ride the route with the bunch. The road sets the effort; you make it harder or easier.");
    case SoloMode::race:
        return tr("Race the computer riders over laps of the route.");
    case SoloMode::workout:
        return tr("A structured session with a coach: the trainer holds each target, and lets go for the "
                  "sprints.");
    }
    return {};
}

std::string_view symbol(SoloMode mode) {
    return textOf(soloModeSymbols, mode);
}

std::string_view RaceFormat::rawValue() const {
    return textOf(raceFormatTexts, value_);
}

std::optional<RaceFormat> RaceFormat::fromRaw(std::string_view raw) {
    if (const auto found = fromTexts<Case>(raceFormatTexts, raw)) return RaceFormat(*found);
    return std::nullopt;
}

std::string RaceFormat::title() const {
    switch (value_) {
    case road:
        return tr("Road race", "A solo race's format: first over the line wins. Short.");
    case points:
        return tr("Points race", "A race won on points at sprints, summits and the finish. Short.");
    case elimination:
        return tr("Elimination", "A race where the last rider each lap is out. Short.");
    }
    return {};
}

std::string RaceFormat::blurb() const {
    switch (value_) {
    case road:
        return tr("First over the line wins.");
    case points:
        return tr("Points at every sprint and summit, double at the finish. Most points wins.");
    case elimination:
        return tr("The last rider over each checkpoint is out. The last two sprint for the line.");
    }
    return {};
}

std::string_view RaceFormat::symbol() const {
    return textOf(raceFormatSymbols, value_);
}

// The workout moves into a shared constant object, so several holders can point to it without
// copying it or altering it.
SharedWorkout::SharedWorkout(Workout workout)
    : workout_(std::make_shared<const Workout>(std::move(workout))) {}

bool SharedWorkout::operator==(const SharedWorkout& other) const {
    // The same object, or two empty holders, are equal without a look inside. If just one is empty
    // the next line gives false; otherwise the workouts' contents decide.
    if (workout_ == other.workout_) return true;
    return workout_ && other.workout_ && *workout_ == *other.workout_;
}

Workout SoloPlan::chosenWorkout() const {
    // The rider's own copy counts only while its id is the chosen one; a plan read from JSON may
    // pair it with another id.
    if (custom && custom->id() == workoutID) return *custom;
    if (auto found = Workout::find(workoutID)) return std::move(*found);
    const auto& library = Workout::library();
    // An id that nothing knows falls to the library's first workout. Only with an empty library is
    // a bare one made from the id, so the caller still gets a workout.
    if (!library.empty()) return library.front();
    return Workout(workoutID, workoutID, Workout::Focus::mixed, "", {});
}

std::optional<Workout> SoloPlan::workout() const {
    // workoutID and custom stay untouched, so returning to workout mode brings the same choice
    // back.
    if (mode != SoloMode::workout) return std::nullopt;
    return chosenWorkout();
}

void SoloPlan::choose(const Workout& workout) {
    workoutID = workout.id();
    const bool own =
        workout.origin() == Workout::Origin::imported || workout.origin() == Workout::Origin::built;
    // A library workout is found again by its id. The empty holder replaces any copy of an earlier
    // own workout.
    custom = own ? SharedWorkout(workout) : SharedWorkout();
    // Choosing another workout later does not bring the cleared values back.
    if (workout.isTest()) {
        workoutBias = 0;
        hrCap.reset();
    }
}

bool SoloPlan::holdsHeartRate(const WorkoutStep& step) {
    // Work and ramp steps answer false whatever their free flag says. For other roles an unset
    // flag counts as not free.
    if (step.role == WorkoutStep::Role::work || step.role == WorkoutStep::Role::ramp) return false;
    return !step.free.value_or(false);
}

std::optional<double> SoloPlan::plannedSeconds() const {
    switch (mode) {
    case SoloMode::justRide:
        // 45 minutes give 2700 seconds.
        return static_cast<double>(rideMinutes) * 60;
    case SoloMode::race:
        return std::nullopt;
    case SoloMode::workout:
        break;
    }
    return chosenWorkout().duration();
}

std::optional<SoloPlan> SoloPlan::fromJSON(const JSONValue& value) {
    // A member at fault never leads here: {"mode": "race", "raceLaps": "five"} gives a race with
    // the default laps.
    if (!value.isObject()) return std::nullopt;
    JSONFields fields(value, {});
    SoloPlan plan;
    lenient(plan.mode, [&] {
        const auto text = fields.optString("mode");
        return text ? soloModeFromRaw(*text) : std::nullopt;
    });
    lenient(plan.rideMinutes, [&] { return fields.optInt64("rideMinutes"); });
    lenient(plan.raceLaps, [&] { return fields.optInt64("raceLaps"); });
    lenient(plan.raceFormat, [&] {
        const auto text = fields.optString("raceFormat");
        return text ? RaceFormat::fromRaw(*text) : std::nullopt;
    });
    lenient(plan.powerUps, [&] { return fields.optBoolean("powerUps"); });
    lenient(plan.workoutID, [&] { return fields.optString("workoutID"); });
    // If the workout fails to read, workoutID still stands and chosenWorkout looks it up in the
    // library.
    lenient(plan.custom, [&] {
        const JSONValue* member = fields.value("custom");
        return member ? std::optional<SharedWorkout>(Workout::fromJSON(*member, fields.at("custom")))
                      : std::nullopt;
    });
    lenient(plan.company, [&] { return fields.optBoolean("company"); });
    lenient(plan.workoutBias, [&] { return fields.optNumber("workoutBias"); });
    lenient(plan.freeSprints, [&] { return fields.optBoolean("freeSprints"); });
    lenient(plan.hrCap, [&] { return fields.optInt64("hrCap"); });
    // A stored bias beyond either limit becomes that limit instead of being dropped.
    plan.workoutBias = std::clamp(plan.workoutBias, -biasLimit, biasLimit);
    return plan;
}

JSONValue SoloPlan::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members{
        {"mode", JSONValue(toRaw(mode))},  {"rideMinutes", JSONValue(rideMinutes)},
        {"raceLaps", JSONValue(raceLaps)}, {"raceFormat", JSONValue(raceFormat.rawValue())},
        {"powerUps", JSONValue(powerUps)}, {"workoutID", JSONValue(workoutID)},
    };
    if (custom) members.emplace_back("custom", custom->toJSON());
    members.emplace_back("company", JSONValue(company));
    members.emplace_back("workoutBias", JSONValue(workoutBias));
    members.emplace_back("freeSprints", JSONValue(freeSprints));
    addIfPresent(members, "hrCap", hrCap);
    return JSONValue::makeObject(std::move(members));
}

} // namespace rovancore

std::size_t std::hash<rovancore::SoloPlan>::operator()(const rovancore::SoloPlan& plan) const {
    rovancore::ValueHash hash;
    // Takes in the eleven members toJSON writes; a new member belongs here and in both JSON
    // methods.
    hash.text(toRaw(plan.mode))
        .field(plan.rideMinutes)
        .field(plan.raceLaps)
        .text(plan.raceFormat.rawValue())
        .field(plan.powerUps)
        .field(plan.workoutID)
        .field(plan.custom)
        .field(plan.company)
        .number(plan.workoutBias)
        .field(plan.freeSprints)
        .field(plan.hrCap);
    return hash.value;
}
