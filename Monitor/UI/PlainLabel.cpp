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

void setTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace monitor
