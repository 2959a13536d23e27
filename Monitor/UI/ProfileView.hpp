// The elevation profile's colours: one per gradient band (Monitor/ProfileBands.hpp), from blue
// downhill through green, yellow, orange and red to magenta on the steepest climbs. The riders table
// colours its grade texts with them.
#pragma once

#include "Monitor/ProfileBands.hpp"

#include <QColor>

#include <array>

namespace monitor {

class ProfileView {
public:
    // Opaque sRGB, in band order.
    static const std::array<QColor, profileBandCount>& bands();
    // The colour of a gradient in per cent.
    static QColor color(double grade) { return bands()[profileBand(grade)]; }
};

} // namespace monitor
