/*
 * Maps a named colour to a QColor: white and gray are fixed here, the others are asked of Colours
 * on each call.
 */
#include "Monitor/UI/NamedColours.hpp"

#include "Monitor/UI/Colours.hpp"

namespace monitor {

QColor namedColour(NamedColour colour) {
    switch (colour) {
    case NamedColour::primary:
        return Colours::primary();
    case NamedColour::secondary:
        return Colours::secondary();
    case NamedColour::white:
        return {0xff, 0xff, 0xff};
    case NamedColour::gray:
        return {0x8e, 0x8e, 0x93};
    case NamedColour::yellow:
        return Colours::yellow();
    case NamedColour::cyan:
        return Colours::cyan();
    case NamedColour::purple:
        return Colours::purple();
    case NamedColour::green:
        return Colours::green();
    case NamedColour::orange:
        return Colours::orange();
    case NamedColour::pink:
        return Colours::pink();
    }
    // Reached by a value that no case names, such as one cast from an integer; it draws as
    // primary.
    return Colours::primary();
}

} // namespace monitor
