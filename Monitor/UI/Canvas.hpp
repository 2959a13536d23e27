// What the canvases (race strip, elevation profile) share: a text drawn at a point, always as typed.
// GUI thread only.
#pragma once

#include "Monitor/UI/NamedColours.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>

namespace monitor {

// One line of text in the painter's font and pen, centred on `at`, or starting there when `leading`.
inline void drawTextAt(QPainter& painter, QPointF at, const QString& text, bool leading = false) {
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text) + 4;
    const double left = leading ? at.x() : at.x() - width / 2;
    painter.drawText(QRectF(left, at.y() - metrics.height() / 2, width, metrics.height()),
                     (leading ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextSingleLine,
                     text);
}

} // namespace monitor
