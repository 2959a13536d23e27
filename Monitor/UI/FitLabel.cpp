/*
 * Measures the text against the widget's width, picks the largest font scale that fits and draws
 * with it, cutting the text only at the smallest scale. Nothing is stored between calls: painting
 * and shownText both ask scaleFor at the present width, so they agree.
 */
#include "Monitor/UI/FitLabel.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace monitor {

// A scale outside 0.1 to 1 is pulled in, so 0 becomes 0.1 and the font can't vanish or grow.
FitLabel::FitLabel(const QString& text, double minimumScale, QWidget* parent)
    : QWidget(parent), text_(text), minimumScale_(std::clamp(minimumScale, 0.1, 1.0)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FitLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The size hints depend on the text, so the layout must ask again.
    updateGeometry();
    update();
}

void FitLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void FitLabel::setColour(const QColor& colour) {
    auto palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    update();
}

QFont FitLabel::fontAt(double scale) const {
    QFont scaled = font();
    scaled.setPointSizeF(font().pointSizeF() * scale);
    return scaled;
}

double FitLabel::scaleFor(int width) const {
    const double natural = QFontMetricsF(font()).horizontalAdvance(text_);
    // Empty text has no width and stops here, before the division below.
    if (natural <= width || natural <= 0) return 1.0;
    // Text width grows about linearly with the size; step down to the largest size that fits.
    double scale = std::max(minimumScale_, width / natural);
    // Text 100 wide in 80 pixels starts at 0.8 and goes to 0.79, 0.78 and so on while still too
    // wide, ending at minimumScale_ at the latest.
    while (scale > minimumScale_ && QFontMetricsF(fontAt(scale)).horizontalAdvance(text_) > width)
        scale = std::max(minimumScale_, scale - 0.01);
    return scale;
}

QString FitLabel::shownText() const {
    const auto metrics = QFontMetricsF(fontAt(scaleFor(width())));
    return metrics.elidedText(text_, Qt::ElideRight, width());
}

QSize FitLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize FitLabel::minimumSizeHint() const {
    // Room for the text at its smallest size: a layout that keeps to it never cuts it.
    const QFontMetricsF metrics(fontAt(minimumScale_));
    // The height is that of the full-size font, so a row keeps its height while its text shrinks.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), sizeHint().height()};
}

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(fontAt(scaleFor(width())));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), static_cast<int>(alignment_ | Qt::TextSingleLine), shownText());
}

void FitLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace monitor
