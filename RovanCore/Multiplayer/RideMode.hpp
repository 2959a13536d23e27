// The eleven kinds of multiplayer event: three ways of riding together, seven kinds of race and a
// race against one's own best lap. The raw number enters every race identifier and private code,
// and results on the wire name the mode by its wire name, so neither ever changes.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

enum class RideMode : std::uint8_t {
    freeRide = 0,
    groupRide = 1,
    groupWorkout = 2,
    scratch = 3,
    points = 4,
    elimination = 5,
    timeTrial = 6,
    hillClimb = 7,
    crit = 8,
    chase = 9,
    ghost = 10,
};
inline constexpr std::array<RideMode, 11> allRideModes{
    RideMode::freeRide, RideMode::groupRide,   RideMode::groupWorkout, RideMode::scratch,
    RideMode::points,   RideMode::elimination, RideMode::timeTrial,    RideMode::hillClimb,
    RideMode::crit,     RideMode::chase,       RideMode::ghost};

constexpr std::uint8_t toRaw(RideMode mode) {
    return static_cast<std::uint8_t>(mode);
}
// Nothing for 11 to 255.
std::optional<RideMode> rideModeFromRaw(std::uint8_t raw);
// The English name results on the wire carry ("Scratch race"); also the key of the title.
std::string_view wireName(RideMode mode);
// Exact match, case and blanks included.
std::optional<RideMode> rideModeFromWireName(std::string_view text);
// The wire name in the current language.
std::string title(RideMode mode);
// A one-line description in the current language.
std::string blurb(RideMode mode);
// The name of the platform symbol shown beside the mode.
std::string_view symbol(RideMode mode);

// A race: start pen, joining window, heats, distance and standings. The ghost race is not one.
constexpr bool isRace(RideMode mode) {
    return mode >= RideMode::scratch && mode <= RideMode::chase;
}
// Standings by points won at banners and the finish.
constexpr bool scoresPoints(RideMode mode) {
    return mode == RideMode::points || mode == RideMode::crit;
}
// No-drop riding behind a leader.
constexpr bool keepsTogether(RideMode mode) {
    return mode == RideMode::groupRide || mode == RideMode::groupWorkout;
}
// Riders gain from the draft of riders ahead.
constexpr bool drafting(RideMode mode) {
    return mode != RideMode::groupWorkout && mode != RideMode::timeTrial && mode != RideMode::ghost;
}
constexpr bool powerUps(RideMode mode) {
    return mode == RideMode::freeRide || mode == RideMode::groupRide;
}

// JSON holds the raw number; anything else throws MapDecodeError at path, failing the record.
JSONValue toJSON(RideMode mode);
RideMode rideModeFromJSON(const JSONValue& value, std::string_view path = {});

} // namespace rovancore
