// The named colours a pane chooses among (the standard system colours), kept apart from the toolkit
// that paints them: Qt-free code picks one, Monitor/UI/NamedColours turns it into a QColor.
#pragma once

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

} // namespace monitor
