// The kinds of solo ride (ridden without the network) and the plan a course request carries for
// one. Plain values; the raw texts are what stored ride setups hold.
#pragma once

#include "RovanCore/Maps/MapJSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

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

// The settings of a solo ride. Only the mode is modelled so far; the plan's other members are kept
// exactly as read, so a stored plan is written back without loss.
struct SoloPlan {
    SoloMode mode = SoloMode::justRide;
    // The plan object's members other than "mode", as read (an empty object for a new plan).
    JSONValue others = JSONValue::makeObject({});

    bool operator==(const SoloPlan&) const = default;

    // The laps of a solo race: "raceLaps" when it is a whole number, else 2.
    std::int64_t raceLaps() const;
    // The workout of a workout ride: "workoutID" when it is a string, else "ss-30".
    std::string workoutID() const;

    // Lenient member by member: a "mode" that is missing, null, not a string or no mode's raw
    // text reads as justRide. Only a value that is not an object gives none.
    static std::optional<SoloPlan> fromJSON(const JSONValue& value);
    JSONValue toJSON() const;
};

} // namespace rovancore

template <> struct std::hash<rovancore::SoloPlan> {
    std::size_t operator()(const rovancore::SoloPlan& plan) const;
};
