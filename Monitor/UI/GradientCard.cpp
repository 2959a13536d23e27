#include "Monitor/UI/GradientCard.hpp"

#include "Monitor/UI/KeptImages.hpp"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace monitor {

namespace {

// The cards of one grid or row share a size and look, so a few backgrounds serve a whole page.
struct Background {
    QColor from;
    QColor to;
    double cornerRadius = 0;
    QSize size;
    double ratio = 1;
    bool operator==(const Background&) const = default;
};

QImage drawBackground(const GradientCard::Look& look, QSize size, double ratio) {
    QImage image = transparentImage(QSizeF(size), ratio);
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, look.from);
    fill.setColorAt(1, look.to);
    QPainterPath shape;
    shape.addRoundedRect(box, look.cornerRadius, look.cornerRadius);
    painter.fillPath(shape, fill);
    return image;
}

} // namespace

GradientCard::GradientCard(const Look& look, QWidget* parent)
    : QWidget(parent), look_(look), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(look.inset, look.inset, look.inset, look.inset);
    column_->setSpacing(look.spacing);
    column_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void GradientCard::paintEvent(QPaintEvent* event) {
    static KeptImages<Background> kept(16);
    QPainter painter(this);
    const double ratio = pixelRatio(painter);
    const Background key{look_.from, look_.to, look_.cornerRadius, size(), ratio};
    const QImage& background = kept.get(key, [&] { return drawBackground(look_, size(), ratio); });
    // When only the parts changed, the region is theirs: several rectangles. Qt copies an image
    // straight only under a one-rectangle clip, so each rectangle gets its own copy.
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        painter.drawImage(QPointF(0, 0), background);
    }
}

} // namespace monitor
