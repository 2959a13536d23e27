// The named text styles the panes write in (caption, callout, headline, titles...), each a font made
// from a base font (the window's, a table's or a widget's), which stands for the 13-point body text:
// a style of n points is n / 13 of the base size, so every pane scales with the font it is given.
// One table of sizes, so every pane agrees. GUI thread only.
#pragma once

#include <QFont>

#include <cstdint>

namespace monitor {

enum class TextStyle : std::uint8_t { caption2, caption, callout, body, headline, title3, title2 };

struct TextStyles {
    TextStyles() = delete;

    // The base font in the style's size and weight, bold or monospaced when asked.
    static QFont font(TextStyle style, const QFont& base, bool bold = false, bool monospaced = false);
    // The base font at `points` of the 13-point body scale, monospaced when asked.
    static QFont sized(double points, const QFont& base, bool monospaced = false);
    // Figures that stand out: monospaced, at the heaviest weight, at a fixed size in points.
    static QFont heavyMono(double points);
    // A canvas font of a size in pixels (one point a pixel at scale 1).
    static QFont canvas(const QFont& base, int pixels, QFont::Weight weight);
};

} // namespace monitor
