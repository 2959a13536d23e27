// The colour of each race category wherever a pane marks one: A pink, B orange, C cyan, D green.
#pragma once

#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <QColor>

namespace monitor {

QColor categoryColour(rovancore::RiderCategory category);

} // namespace monitor
