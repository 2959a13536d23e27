/*
 * Maps each rider category to a fixed colour through one switch, so badges and bars that ask here
 * agree.
 */
#include "Monitor/UI/CategoryColours.hpp"

#include "Monitor/UI/Colours.hpp"

namespace monitor {

QColor categoryColour(rovancore::RiderCategory category) {
    switch (category) {
    case rovancore::RiderCategory::a:
        return Colours::pink();
    case rovancore::RiderCategory::b:
        return Colours::orange();
    case rovancore::RiderCategory::c:
        return Colours::cyan();
    case rovancore::RiderCategory::d:
        return Colours::green();
    }
    // Reached only by a value outside the four cases.
    return Colours::secondary();
}

} // namespace monitor
