#include "Monitor/UI/TextStyles.hpp"

namespace monitor {

QFont styledFont(const QFont& base, TextStyle style, bool bold) {
    // Sizes relative to the body text, as the desktop's own styles step them.
    double scale = 1;
    bool heavy = bold;
    switch (style) {
    case TextStyle::title2:
        scale = 1.3;
        break;
    case TextStyle::title3:
        scale = 1.15;
        break;
    case TextStyle::headline:
        heavy = true;
        break;
    case TextStyle::body:
        break;
    case TextStyle::callout:
        scale = 0.92;
        break;
    case TextStyle::caption:
        scale = 0.85;
        break;
    case TextStyle::caption2:
        scale = 0.8;
        break;
    }
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * scale);
    else
        font.setPixelSize(qRound(base.pixelSize() * scale));
    if (heavy) font.setBold(true);
    return font;
}

} // namespace monitor
