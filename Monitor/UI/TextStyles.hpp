// The panes' text styles, scaled from the widget's own font as the window's type ramp is: callout
// a touch below the body, caption smaller, caption 2 smallest. One place, so every pane agrees.
#pragma once

#include <QFont>

namespace monitor {

struct TextStyles {
    TextStyles() = delete;

    static QFont callout(const QFont& base) { return scaled(base, 0.95); }
    static QFont caption(const QFont& base) { return scaled(base, 0.85); }
    static QFont caption2(const QFont& base) { return scaled(base, 0.75); }
    static QFont bold(QFont font) {
        font.setBold(true);
        return font;
    }
    // A font of a size given against a body of 13 (22: a large figure).
    static QFont sized(const QFont& base, double size) { return scaled(base, size / 13); }
    // A canvas font at a size in points of the canvas (one point a pixel at scale 1).
    static QFont canvas(const QFont& base, int pixels, QFont::Weight weight) {
        QFont font = base;
        font.setPixelSize(pixels);
        font.setWeight(weight);
        return font;
    }

private:
    static QFont scaled(QFont font, double factor) {
        font.setPointSizeF(font.pointSizeF() * factor);
        return font;
    }
};

} // namespace monitor
