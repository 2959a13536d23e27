/*
 * Derives the panes' fonts from a base font. The named styles go through a point size on the
 * 13-point body scale and then through sized, which applies that ratio to the base; heavyMono and
 * canvas set their sizes directly.
 */
#include "Monitor/UI/TextStyles.hpp"

namespace monitor {

namespace {

constexpr double bodyPoints = 13;

void makeMonospaced(QFont& font) {
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
}

double pointsOf(TextStyle style) {
    switch (style) {
    case TextStyle::caption2:
        return 10;
    case TextStyle::caption:
        return 11;
    case TextStyle::callout:
        return 12;
    case TextStyle::body:
    case TextStyle::headline:
        return 13;
    case TextStyle::title3:
        return 15;
    case TextStyle::title2:
        return 17;
    }
    return bodyPoints;
}

} // namespace

// With a base of 10 points, 17 on the scale gives 10 * 17 / 13, about 13.1 points; a base of 16
// pixels gives 21 pixels after rounding.
QFont TextStyles::sized(double points, const QFont& base, bool monospaced) {
    QFont font = base;
    if (monospaced) makeMonospaced(font);
    // A base given in pixels (a canvas font) scales in pixels.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * points / bodyPoints);
    else
        font.setPixelSize(qRound(base.pixelSize() * points / bodyPoints));
    return font;
}

QFont TextStyles::font(TextStyle style, const QFont& base, bool bold, bool monospaced) {
    QFont font = sized(pointsOf(style), base, monospaced);
    // Headline has the body's size and differs by weight alone. Without bold, the base's own
    // weight stays.
    if (bold || style == TextStyle::headline) font.setBold(true);
    return font;
}

QFont TextStyles::heavyMono(double points) {
    QFont font;
    makeMonospaced(font);
    font.setPointSizeF(points);
    font.setWeight(QFont::Black);
    return font;
}

QFont TextStyles::canvas(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace monitor
