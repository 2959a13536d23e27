/*
 * Gives each solo mode its raw text, title, blurb and symbol, and reads, writes and hashes the
 * plan of a solo ride. A plan is split on reading into its mode and an object of its remaining
 * members. The laps and workout queries look into that object on demand, and writing joins the two
 * parts again, so members this code doesn't know survive the trip.
 */
#include "RovanCore/Model/SoloModes.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Model/RawTexts.hpp"
#include "RovanCore/Model/ValueHash.hpp"

#include <utility>
#include <vector>

namespace rovancore {
namespace {

// Looked up by the enumerator's position, so this table and the next must keep the order of
// SoloMode; a reordered row would change what stored plans mean.
constexpr std::array<std::string_view, 3> soloModeTexts{"justRide", "race", "workout"};
constexpr std::array<std::string_view, 3> soloModeSymbols{"bicycle", "flag.checkered", "waveform.path.ecg"};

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
    // Reached only by a value outside the three enumerators, which then gives an empty text.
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

std::optional<SoloPlan> SoloPlan::fromJSON(const JSONValue& value) {
    if (!value.isObject()) return std::nullopt;
    SoloPlan plan;
    std::vector<std::pair<std::string, JSONValue>> others;
    for (const auto& member : value.members()) {
        if (member.key() == "mode") {
            // A mode that isn't a string leaves the default in place, and an unknown text such as
            // "Race" falls back to justRide, so neither refuses the plan.
            if (member.value().isString())
                plan.mode = soloModeFromRaw(member.value().asString()).value_or(SoloMode::justRide);
        } else {
            others.emplace_back(std::string(member.key()), member.value());
        }
    }
    plan.others = JSONValue::makeObject(std::move(others));
    return plan;
}

// No range is applied: a stored 0 or a negative whole number is returned as it is, so a caller
// that needs at least one lap must check.
std::int64_t SoloPlan::raceLaps() const {
    const JSONValue* laps = others.isObject() ? others.find("raceLaps") : nullptr;
    if (laps && laps->isNumber())
        if (const auto whole = laps->exactInt64()) return *whole;
    return 2;
}

std::string SoloPlan::workoutID() const {
    const JSONValue* id = others.isObject() ? others.find("workoutID") : nullptr;
    if (id && id->isString()) return std::string(id->asString());
    return "ss-30";
}

JSONValue SoloPlan::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members{{"mode", JSONValue(toRaw(mode))}};
    // The member is open to change, so it may hold something other than an object, which is left
    // out, or a "mode" of its own, which is skipped so that the key isn't written twice.
    if (others.isObject())
        for (const auto& member : others.members())
            if (member.key() != "mode") members.emplace_back(std::string(member.key()), member.value());
    return JSONValue::makeObject(std::move(members));
}

} // namespace rovancore

// Covers the same two parts that equality compares, so equal plans hash alike.
std::size_t std::hash<rovancore::SoloPlan>::operator()(const rovancore::SoloPlan& plan) const {
    return rovancore::ValueHash{}.text(toRaw(plan.mode)).add(plan.others.hash()).value;
}
