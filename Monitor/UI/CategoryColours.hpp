// The colour of each rider category, shared by the badges, borders and spreads that show one:
// A pink, B orange, C cyan, D green.
#pragma once

#include "Monitor/UI/Colours.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <QColor>

namespace monitor {

inline QColor categoryColour(rovancore::RiderCategory category) {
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
    return Colours::secondary();
}

} // namespace monitor
