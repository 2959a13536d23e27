// A label of plain text (markup shows as typed) in a given font and text colour, and the change of
// a widget's text colour. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

namespace monitor {

inline void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

inline QLabel* plainLabel(const QFont& font, const QColor& colour, const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColour(*label, colour);
    return label;
}

} // namespace monitor
