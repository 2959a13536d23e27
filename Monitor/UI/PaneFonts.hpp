// The panes' text styles, as fractions of the window's body font (the toolkit's default): captions,
// the block titles, the headings, and the monospaced face for ids, addresses and badges. DejaVu's
// digits already share one width, so numbers line up in every style.
#pragma once

#include <QFont>

namespace monitor {

struct PaneFonts {
    PaneFonts() = delete;

    static QFont scaled(QFont font, double factor, QFont::Weight weight = QFont::Normal) {
        font.setPointSizeF(font.pointSizeF() * factor);
        font.setWeight(weight);
        return font;
    }
    static QFont caption(const QFont& body) { return scaled(body, 0.85); }
    static QFont title(const QFont& body) { return scaled(body, 1.2, QFont::Bold); }
    static QFont headline(const QFont& body) { return scaled(body, 1.0, QFont::Bold); }
    static QFont monospaced(const QFont& body, QFont::Weight weight = QFont::Normal) {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(body.pointSizeF());
        font.setWeight(weight);
        return font;
    }
};

} // namespace monitor
