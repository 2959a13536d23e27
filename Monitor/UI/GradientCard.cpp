#include "Monitor/UI/GradientCard.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace monitor {

GradientCard::GradientCard(const Look& look, QWidget* parent)
    : QWidget(parent), look_(look), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(look.inset, look.inset, look.inset, look.inset);
    column_->setSpacing(look.spacing);
    column_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void GradientCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, look_.from);
    fill.setColorAt(1, look_.to);
    QPainterPath shape;
    shape.addRoundedRect(box, look_.cornerRadius, look_.cornerRadius);
    painter.fillPath(shape, fill);
}

} // namespace monitor
