// The named colours that drawings computed apart from the window ask for (the race strip, the
// elevation profile); Monitor/UI/Canvas.hpp turns them into the palette's colours.
#pragma once

#include "RovanCore/Model/RaceSegment.hpp"

#include <cstdint>

namespace monitor {

enum class Tint : std::uint8_t { white, yellow, cyan, green, pink, orange, purple };

// Sprints are green and KOMs pink wherever a segment is drawn.
constexpr Tint segmentTint(rovancore::RaceSegment::Kind kind) {
    return kind == rovancore::RaceSegment::Kind::sprint ? Tint::green : Tint::pink;
}

} // namespace monitor
