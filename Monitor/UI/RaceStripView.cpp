/*
 * Draws a race along one horizontal line from the positions that RaceStrip::layout works out for
 * the given size. The widget keeps just the strip; the layout is made anew at each paint, so a
 * resize needs no extra step. Things are drawn from back to front: track, lap marks, segment dots,
 * flag, then the groups. The pen is on just for the track and the texts, so the filled shapes have
 * no outline.
 */
#include "Monitor/UI/RaceStripView.hpp"

#include "Monitor/UI/Canvas.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QPainter>

namespace monitor {

RaceStripView::RaceStripView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(boardHeight);
}

void RaceStripView::setStrip(RaceStrip strip) {
    strip_ = std::move(strip);
    update();
}

void RaceStripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, strip_, QSizeF(size()), font());
}

void RaceStripView::paint(QPainter& painter, const RaceStrip& strip, QSizeF size, const QFont& font) {
    const RaceStripLayout layout = strip.layout(size.width(), size.height());
    const double y = layout.baseline;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPen track(Colours::faded(Qt::white, 0.25), RaceStripLayout::lineWidth);
    track.setCapStyle(Qt::RoundCap);
    painter.setPen(track);
    painter.drawLine(QPointF(RaceStripLayout::start, y), QPointF(layout.end, y));
    painter.setPen(Qt::NoPen);

    painter.setFont(TextStyles::canvas(font, 9, QFont::Bold));
    for (const auto& mark : layout.lapMarks) {
        // One unit wide and centred on the mark: for x = 100 it covers 99.5 to 100.5.
        painter.fillRect(QRectF(mark.x - 0.5, y - 10, 1, 20), Colours::faded(Qt::white, 0.5));
        painter.setPen(Colours::secondary());
        drawTextAt(painter, QPointF(mark.x + 9, y + 14), QString::fromStdString(mark.label));
        painter.setPen(Qt::NoPen);
    }
    const double dot = RaceStripLayout::dotDiameter / 2;
    for (const auto& point : layout.segmentDots) {
        painter.setBrush(namedColour(point.tint));
        painter.drawEllipse(QPointF(point.x, y), dot, dot);
    }

    painter.setFont(TextStyles::canvas(font, 16, QFont::Normal));
    painter.setPen(Qt::white);
    drawTextAt(painter, QPointF(layout.flagX, y), QStringLiteral("\U0001F3C1"));
    painter.setPen(Qt::NoPen);

    painter.setFont(TextStyles::canvas(font, 11, QFont::Black));
    // Half the bar's height, which makes the bar's ends half circles.
    const double radius = RaceStripLayout::barHeight / 2;
    for (const auto& group : layout.groups) {
        const QColor colour = namedColour(group.tint);
        // The lone rider goes under the group's bars, in cyan whatever the group's tint.
        if (group.loneRider) {
            painter.setBrush(Colours::faded(Colours::cyan(), 0.8));
            painter.drawEllipse(QPointF(*group.loneRider, y), dot, dot);
        }
        painter.setBrush(Colours::faded(colour, 0.9));
        for (const auto& bar : group.bars)
            painter.drawRoundedRect(QRectF(bar.x, y - radius, bar.width, RaceStripLayout::barHeight), radius,
                                    radius);
        if (group.label) {
            painter.setPen(colour);
            drawTextAt(painter, QPointF(group.label->centreX, layout.labelY(group.label->row)),
                       QString::fromStdString(group.label->text));
            // Without this, the next group's dot and bars would be drawn with an outline.
            painter.setPen(Qt::NoPen);
        }
    }
    painter.restore();
}

} // namespace monitor
