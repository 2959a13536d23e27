#include "Monitor/UI/TextStyles.hpp"

namespace monitor {

namespace {

constexpr double bodyPoints = 13;

} // namespace

QFont TextStyles::sized(double points, const QFont& base, bool monospaced) {
    QFont font = base;
    if (monospaced) {
        font.setFamily(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
    }
    font.setPointSizeF(base.pointSizeF() * points / bodyPoints);
    return font;
}

QFont TextStyles::font(TextStyle style, const QFont& base) {
    switch (style) {
    case TextStyle::caption2:
    case TextStyle::caption:
        return sized(10, base);
    case TextStyle::callout:
        return sized(12, base);
    case TextStyle::body:
        return sized(13, base);
    case TextStyle::headline: {
        QFont font = sized(13, base);
        font.setBold(true);
        return font;
    }
    case TextStyle::title3:
        return sized(15, base);
    case TextStyle::title2:
        return sized(17, base);
    }
    return base;
}

} // namespace monitor
