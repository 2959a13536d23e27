#include "Monitor/UI/MenuBarIcon.hpp"

#include <QPainter>
#include <QPainterPath>

namespace monitor {

QIcon MenuBarIcon::image(Look look, const QColor& ink) {
    QIcon icon;
    for (const int scale : {1, 2, 4})
        icon.addPixmap(QPixmap::fromImage(render(look, scale, ink)));
    return icon;
}

QColor MenuBarIcon::inkOn(const QColor& panel) {
    // Relative luminance of the sRGB colour, roughly: a panel above mid-grey takes the dark ink.
    const double light = 0.2126 * panel.redF() + 0.7152 * panel.greenF() + 0.0722 * panel.blueF();
    return QColor::fromRgb(light > 0.5 ? darkInk : lightInk);
}

QImage MenuBarIcon::render(Look look, int scale, const QColor& ink) {
    QImage image(size * scale, size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!painter.isActive()) return image;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter, look, ink);
    return image;
}

void MenuBarIcon::draw(QPainter& painter, Look look, const QColor& ink) {
    // The icon is laid out with the origin at the bottom left.
    painter.translate(0, size);
    painter.scale(1, -1);

    QColor colour = ink;
    colour.setAlphaF(look == Look::local ? 0.5f : 1.0f);
    painter.setPen(Qt::NoPen);

    // The banded disc: three bands of the circle of diameter 14 centred at (9, 8).
    painter.save();
    QPainterPath disc;
    disc.setFillRule(Qt::WindingFill);
    disc.addEllipse(QRectF(2, 1, 14, 14));
    painter.setClipPath(disc);
    painter.fillRect(QRectF(0, 7.5, 18, 1.5), colour);
    painter.fillRect(QRectF(0, 10.05, 18, 0.9), colour);
    painter.fillRect(QRectF(0, 11.75, 18, 18), colour);
    painter.restore();

    // The bar, the converging lines and the dashes of the road.
    painter.fillRect(QRectF(0.5, 6.45, 17, 1.2), colour);
    QPen line(colour, 1.3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(line);
    painter.drawLine(QPointF(3.2, 0.8), QPointF(7.9, 5.6));
    painter.drawLine(QPointF(14.8, 0.8), QPointF(10.1, 5.6));
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRectF(8.45, 0.8, 1.1, 1.9), colour);
    painter.fillRect(QRectF(8.6, 3.6, 0.8, 1.1), colour);

    if (look == Look::off) {
        // Erase a band around the slash, then draw the slash in it.
        line.setWidthF(3.4);
        painter.setPen(line);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawLine(QPointF(2, 16), QPointF(16, 2));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        line.setWidthF(1.4);
        painter.setPen(line);
        painter.drawLine(QPointF(2, 16), QPointF(16, 2));
    }
}

} // namespace monitor
