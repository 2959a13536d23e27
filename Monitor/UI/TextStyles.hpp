// The named text styles the panes write in (caption, callout, headline, titles...), each a font
// made from the window's base font, which stands for the 13-point body text: a style of n points
// is n / 13 of the base size. GUI thread only.
#pragma once

#include <QFont>

namespace monitor {

enum class TextStyle { caption2, caption, callout, body, headline, title3, title2 };

struct TextStyles {
    TextStyles() = delete;

    static QFont font(TextStyle style, const QFont& base);
    // The base font at `points` of the 13-point body scale, monospaced when asked.
    static QFont sized(double points, const QFont& base, bool monospaced = false);
};

} // namespace monitor
