/*
 * Sizes and clears images in device pixels, and redraws a kept picture only when its size, ratio
 * or font differs or it was forgotten.
 */
#include "Monitor/UI/KeptImages.hpp"

#include <QPainter>

#include <cmath>

namespace monitor {

double pixelRatio(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QImage transparentImage(QSizeF size, double ratio) {
    // Rounds up so a fractional edge keeps its pixel: 10.5 points at ratio 1.5 is 15.75, so 16.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void KeptPicture::paint(QPainter& painter, QSizeF size, const QFont& font,
                        const std::function<void(QPainter&)>& draw) {
    const double ratio = pixelRatio(painter);
    // The font is only compared, never set on the new painter, so `draw` must set it itself.
    if (image_.isNull() || size_ != size || image_.devicePixelRatio() != ratio || font_ != font) {
        image_ = transparentImage(size, ratio);
        size_ = size;
        font_ = font;
        if (image_.isNull()) return;
        QPainter on(&image_);
        draw(on);
    }
    painter.drawImage(QPointF(0, 0), image_);
}

} // namespace monitor
