// The QColor of each named colour a pane chooses (Monitor/NamedColour.hpp), from the window's
// palette tints (Colours).
#pragma once

#include "Monitor/NamedColour.hpp"

#include <QColor>

namespace monitor {

QColor namedColour(NamedColour colour);

} // namespace monitor
