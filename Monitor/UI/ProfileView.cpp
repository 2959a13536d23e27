/*
 * Draws a lap's profile in two layers: a still one with bands, areas and outline, and a moving one
 * with riders and labels. setProfile stores the inputs and drops the kept picture; painting then
 * works out a ProfilePlot for the widget's size and draws both layers from it. The still layer
 * comes from an image store shared by the profile views, so riders that move don't redraw it while
 * its key stays the same. Both layers save and restore the painter, so neither leaves its pen,
 * brush or font to the other.
 */
#include "Monitor/UI/ProfileView.hpp"

#include "Monitor/UI/Canvas.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <vector>

namespace monitor {

namespace {

QPointF at(ProfilePlot::Point point) {
    return {point.x, point.y};
}

void paintText(QPainter& painter, const ProfilePlot::Text& label) {
    drawTextAt(painter, at(label.at), QString::fromStdString(label.text), label.leading);
}

// Shared by measuring and drawing, so the box fits the text that is put in it.
QFont selectedFont(const QFont& font) {
    return TextStyles::canvas(font, 11, QFont::Bold);
}

// The segment bands' names along the lap, each centred over its band where it fits: a name that
// would touch the one before it moves right while it stays over its own band, and is left out
// when it cannot.
void paintSegmentNames(QPainter& painter, const ProfilePlot& plot) {
    constexpr double gap = 6;
    // Measures with the font already set on the painter, so the caller has to set it first.
    const QFontMetricsF metrics(painter.font());
    std::vector<const ProfilePlot::SegmentBand*> bands;
    for (const auto& band : plot.segmentBands)
        if (!band.label.empty()) bands.push_back(&band);
    // From left to right, since each name is placed against the last one drawn; bands with equal x
    // keep the plot's order.
    std::stable_sort(bands.begin(), bands.end(), [](const auto* a, const auto* b) { return a->x < b->x; });
    double taken = -1e9; // right edge of the last name drawn
    for (const auto* band : bands) {
        const QString label = QString::fromStdString(band->label);
        const double half = (metrics.horizontalAdvance(label) + 4) / 2;
        // With a gap of 6, a name whose half is 25, centred at 120, ends at 145. The next, half
        // 20, over a band from 130 to 180, would sit at 155 but moves to 145 + 6 + 20 = 171. Were
        // that band to end at 160, the name would be dropped and the edge would stay at 145.
        double centre = std::max(band->x + band->width / 2, taken + gap + half);
        if (centre > band->x + band->width) continue;
        painter.setPen(Colours::faded(namedColour(band->tint), 0.9));
        drawTextAt(painter, QPointF(centre, plot.top - 8), label);
        taken = centre + half;
    }
    // The names leave a coloured pen behind, which would outline the areas drawn next.
    painter.setPen(Qt::NoPen);
}

// What does not move: the segment bands and their names, the areas, the outline and the start line.
void paintStill(QPainter& painter, const ProfilePlot& plot, const QFont& font) {
    const bool full = !plot.compact;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    for (const auto& band : plot.segmentBands)
        painter.fillRect(QRectF(band.x, plot.top, band.width, plot.plotHeight),
                         Colours::faded(namedColour(band.tint), 0.1));
    painter.setFont(TextStyles::canvas(font, 9, QFont::DemiBold));
    paintSegmentNames(painter, plot);

    for (const auto& area : plot.areas) {
        QPolygonF polygon;
        for (const auto& point : area.polygon)
            polygon << at(point);
        painter.setBrush(Colours::faded(ProfileView::bands()[area.band], ProfileView::areaOpacity));
        painter.drawPolygon(polygon);
    }

    QPolygonF outline;
    for (const auto& point : plot.outline)
        outline << at(point);
    QPen line(Colours::faded(Qt::white, 0.85), full ? 1.5 : 1);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(outline);
    painter.setPen(Qt::NoPen);

    painter.fillRect(QRectF(plot.left, plot.top, 2, plot.plotHeight), Colours::faded(Colours::yellow(), 0.8));
    painter.restore();
}

// The riders, the selected one's name, and the height and distance labels, drawn over the rest.
void paintRiders(QPainter& painter, const ProfilePlot& plot, const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Colours::faded(Qt::black, 0.6), 0.8));
    for (const auto& mark : plot.riders) {
        painter.setBrush(namedColour(mark.tint));
        const QPointF c = at(mark.centre);
        const double r = mark.size;
        if (mark.diamond)
            painter.drawPolygon(
                QPolygonF{{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}});
        else
            painter.drawEllipse(c, r, r);
    }
    // A box exists just when the plot has a selected label, so the text can be read from it here.
    if (const auto box = ProfileView::selectedLabelBox(plot, font)) {
        painter.setFont(selectedFont(font));
        painter.setPen(Colours::primary());
        drawTextAt(painter, box->center(), QString::fromStdString(plot.selectedLabel->text));
    }

    painter.setFont(TextStyles::canvas(font, 9, QFont::Normal));
    painter.setPen(Colours::secondary());
    for (const auto& label : plot.heightLabels)
        paintText(painter, label);
    for (const auto& tick : plot.distanceTicks)
        paintText(painter, tick);
    painter.restore();
}

// A lap's still drawing at one size, height range and look; the widgets redraw only the riders.
struct Still {
    rovancore::MapLap::Shared lap; // held, so the key's address can't be reused while it is kept
    QSizeF size;
    double ratio = 1;
    bool compact = false;
    // The height range is part of the key because the same lap drawn over another range has a
    // different shape.
    double lo = 0;
    double hi = 0;
    QFont font;
    bool operator==(const Still&) const = default;
};

} // namespace

const std::array<QColor, profileBandCount>& ProfileView::bands() {
    static const std::array<QColor, profileBandCount> colours{
        QColor::fromRgbF(0.25f, 0.55f, 1.0f),  // blue: below -2 %
        QColor::fromRgbF(0.2f, 0.75f, 0.45f),  // green
        QColor::fromRgbF(0.85f, 0.85f, 0.25f), // yellow
        QColor::fromRgbF(1.0f, 0.6f, 0.2f),    // orange
        QColor::fromRgbF(0.95f, 0.3f, 0.25f),  // red
        QColor::fromRgbF(0.85f, 0.15f, 0.55f), // magenta: 10 % and more
    };
    return colours;
}

ProfileView::ProfileView(QWidget* parent) : QWidget(parent) {}

void ProfileView::setProfile(rovancore::MapLap::Shared lap, std::vector<RiderRow> riders,
                             std::optional<std::string> selected, bool compact) {
    lap_ = std::move(lap);
    riders_ = std::move(riders);
    selected_ = std::move(selected);
    compact_ = compact;
    // Size and font may be unchanged, so the kept picture must be dropped or the old riders could
    // stay on show.
    kept_.forget();
    update();
}

void ProfileView::paintEvent(QPaintEvent*) {
    if (!lap_) return;
    QPainter painter(this);
    const QSizeF points(size());
    kept_.paint(painter, points, font(), [&](QPainter& on) {
        static KeptImages<Still> stills(48);
        const auto plot = ProfilePlot::make(*lap_, riders_, selected_, compact_, width(), height());
        const double ratio = pixelRatio(on);
        // The key has to name whatever the still layer depends on: an input left out would bring
        // back an image drawn for another value. Riders and selection stay out of it, as
        // paintRiders puts them on top.
        on.drawImage(QPointF(0, 0),
                     stills.get({lap_, points, ratio, compact_, plot.lo, plot.hi, font()}, [&] {
                         QImage image = transparentImage(points, ratio);
                         QPainter still(&image);
                         paintStill(still, plot, font());
                         return image;
                     }));
        paintRiders(on, plot, font());
    });
}

std::optional<QRectF> ProfileView::selectedLabelBox(const ProfilePlot& plot, const QFont& font) {
    if (!plot.selectedLabel) return std::nullopt;
    const QFontMetricsF metrics(selectedFont(font));
    const double width = metrics.horizontalAdvance(QString::fromStdString(plot.selectedLabel->text)) + 4;
    const double height = metrics.height();
    const double right = plot.left + plot.plotWidth;
    // Over its rider, pushed back inside the plot's ends near them.
    double left = plot.selectedLabel->at.x - width / 2;
    // std::clamp needs a lower bound that is not above the upper, so a label as wide as the plot
    // or wider is centred instead. In a plot from 0 to 400, a label 60 wide over a rider at 10
    // would start at -20 and is moved to 0; over one at 390 it starts at 340 rather than 360.
    left = width >= plot.plotWidth ? plot.left + (plot.plotWidth - width) / 2
                                   : std::clamp(left, plot.left, right - width);
    const double top = std::max(0.0, plot.selectedLabel->at.y - height / 2);
    return QRectF(left, top, width, height);
}

std::optional<QRectF> ProfileView::selectedLabel() const {
    if (!lap_) return std::nullopt;
    return selectedLabelBox(ProfilePlot::make(*lap_, riders_, selected_, compact_, width(), height()),
                            font());
}

// Draws straight onto the given painter, without kept images; the still layer goes first or it
// would cover the riders.
void ProfileView::paint(QPainter& painter, const ProfilePlot& plot, const QFont& font) {
    paintStill(painter, plot, font);
    paintRiders(painter, plot, font);
}

} // namespace monitor
