/*
 * Builds labels without a parent, so the caller must place or own them, and recolours widgets
 * through their palette.
 */
#include "Monitor/UI/PlainLabel.hpp"

namespace monitor {

QLabel* plainLabel(const QFont& font, const QColor& colour, Qt::Alignment alignment) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(alignment);
    setTextColour(*label, colour);
    return label;
}

void setTextColour(QWidget& widget, const QColor& colour) {
    // A changed copy, so other roles stay.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

} // namespace monitor
