// The named colours a pane chooses among (the standard system colours), kept apart from the toolkit
// that paints them: Qt-free code picks one, Monitor/UI/NamedColours turns it into a QColor.
#pragma once

#include "RovanCore/Courses/RaceSegment.hpp"

#include <cstdint>

namespace monitor {

enum class NamedColour : std::uint8_t {
    primary,   // the default foreground
    secondary, // the dimmer grey of secondary texts
    white,
    gray,
    yellow,
    cyan,
    purple,
    green,
    orange,
    pink,
};

// Sprints are green and KOMs pink wherever a segment is drawn.
constexpr NamedColour segmentColour(rovancore::RaceSegment::Kind kind) {
    return kind == rovancore::RaceSegment::Kind::sprint ? NamedColour::green : NamedColour::pink;
}

} // namespace monitor
