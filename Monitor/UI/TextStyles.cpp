#include "Monitor/UI/TextStyles.hpp"

namespace monitor {

QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont caption2Font(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.75);
    return font;
}

QFont caption2MonoFont(const QFont& base) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(base.pointSizeF() * 0.75);
    return font;
}

QFont heavyMonoFont(double points) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    font.setWeight(QFont::Black);
    return font;
}

} // namespace monitor
