#include "Monitor/UI/ProfileView.hpp"

namespace monitor {

const std::array<QColor, profileBandCount>& ProfileView::bands() {
    static const std::array<QColor, profileBandCount> colours{
        QColor::fromRgbF(0.25f, 0.55f, 1.0f),  // blue: below -2 %
        QColor::fromRgbF(0.2f, 0.75f, 0.45f),  // green
        QColor::fromRgbF(0.85f, 0.85f, 0.25f), // yellow
        QColor::fromRgbF(1.0f, 0.6f, 0.2f),    // orange
        QColor::fromRgbF(0.95f, 0.3f, 0.25f),  // red
        QColor::fromRgbF(0.85f, 0.15f, 0.55f), // magenta: 10 % and more
    };
    return colours;
}

} // namespace monitor
