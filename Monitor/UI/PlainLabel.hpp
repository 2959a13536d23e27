// A label for text that may come from data or the network: always plain text, so markup shows as
// typed, in a given font and colour. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace monitor {

QLabel* plainLabel(const QFont& font, const QColor& colour,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
void setTextColour(QWidget& widget, const QColor& colour);

} // namespace monitor
