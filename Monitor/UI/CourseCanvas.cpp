/*
 * Paints a course in two layers: a still ground (river, road, forks, landmarks, start) that is
 * kept as an image, and the riders' marks and names drawn over it. setCourse stores the values and
 * asks for a repaint, and paintEvent passes them to the static paint, which needs no widget. The
 * label boxes are worked out separately from the same fit and the same marks, so paint and a
 * caller asking for the labels get the same places. Both layers must use one CourseFit, made from
 * the lap's points and the canvas size, or riders would leave the road.
 */
#include "Monitor/UI/CourseCanvas.hpp"

#include "Monitor/CoursePlan.hpp"
#include "Monitor/UI/Canvas.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/KeptImages.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace monitor {

namespace {

// The points on the canvas, leaving out those within half a point of the last one kept (the lap's
// line has 1600 samples; a small card shows a few hundred points of it): stroking costs by segment.
QPolygonF placed(const std::vector<MapPoint>& points, const CourseFit& fit) {
    // Distance is measured from the last point kept, not the last one seen, so small steps add up.
    // With x at 10.0, 10.3 and 10.6, the second is dropped (0.09 is under 0.25) and the third kept
    // (0.36).
    QPolygonF out;
    out.reserve(static_cast<qsizetype>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto at = fit.apply(points[i]);
        const QPointF p(at.x, at.y);
        // The first and the last point are kept however close they lie, so the line begins and
        // ends exactly where the course does.
        if (!out.isEmpty() && i + 1 < points.size()) {
            const QPointF step = p - out.back();
            if (step.x() * step.x() + step.y() * step.y() < 0.25) continue;
        }
        out.append(p);
    }
    return out;
}

QFont riderLabelFont(const QFont& font) {
    return TextStyles::canvas(font, 10, QFont::DemiBold);
}

QFont landmarkFont(const QFont& font) {
    return TextStyles::canvas(font, 9, QFont::Normal);
}

// The riders' marks in drawing order, at their canvas points.
std::vector<std::pair<const RiderRow*, RiderMark>> marksOf(const rovancore::MapLap::Shared& lap,
                                                           const std::vector<RiderRow>& riders,
                                                           const std::optional<std::string>& selected,
                                                           const CourseFit& fit) {
    // The pairs point into `riders`, so that vector must outlive the result and not change
    // meanwhile.
    std::vector<std::pair<const RiderRow*, RiderMark>> out;
    for (const auto& row : riders) {
        // A rider for whom riderMark gives nothing is left out, and so gets neither a mark nor a
        // label.
        auto mark = riderMark(lap, row, selected);
        if (!mark) continue;
        // Until here the position is in map coordinates; after it, in canvas points. The mark's
        // size is not scaled, so marks look the same on a small and a large canvas.
        mark->at = fit.apply(mark->at);
        out.emplace_back(&row, *mark);
    }
    return out;
}

QPen roundPen(const QColor& colour, double width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

CourseCanvas::CourseCanvas(QWidget* parent) : QWidget(parent) {
    tick_.setInterval(1000);
    // QWidget::update has several overloads; this picks the one without arguments, which repaints
    // the whole widget.
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    tick_.start();
}

void CourseCanvas::setCourse(rovancore::MapLap::Shared lap, std::vector<RiderRow> riders,
                             std::optional<std::string> selected, bool labels) {
    lap_ = std::move(lap);
    riders_ = std::move(riders);
    selected_ = std::move(selected);
    labels_ = labels;
    // paintEvent hands the kept picture only the size and the font to go by, so new riders, a new
    // selection or a switch of labels must drop it by hand.
    kept_.forget();
    update();
}

std::vector<PlacedLabel> CourseCanvas::labels() const {
    if (!labels_) return {};
    // Uses the same size and font as paintEvent, so these are the boxes on screen.
    return labelBoxes(lap_, riders_, selected_, QSizeF(size()), font());
}

void CourseCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF points(size());
    kept_.paint(painter, points, font(),
                [&](QPainter& on) { paint(on, lap_, riders_, selected_, labels_, points, font()); });
}

namespace {

// What does not move on a course card (river, road, forks, landmarks, the start), drawn once per lap,
// size and look: the wide anti-aliased road strokes cost milliseconds a card, the riders on top little.
struct Ground {
    // The fit is no part of the key because it follows from the lap and the size. Anything new
    // that changes how paintGround draws must be added here, or an old image would be shown for
    // it.
    rovancore::MapLap::Shared lap; // held, so the key's address can't be reused while it is kept
    QSizeF size;
    double ratio = 1;
    bool labels = false;
    QFont font;
    bool operator==(const Ground&) const = default;
};

void paintGround(QPainter& painter, const rovancore::MapLap::Shared& lap, const CourseFit& fit, bool labels,
                 const QFont& font) {
    // Drawn from the bottom up: the river, the road over it, the forks, the landmarks, and the
    // start square on top.
    const auto& design = lap->design();
    const auto& pts = lap->drawn().pts;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    // A single point makes no line, so a river needs two.
    if (design.river.size() >= 2) {
        painter.setPen(roundPen(Colours::faded(Colours::blue(), 0.35), riverStroke(design, fit.k)));
        painter.drawPolyline(placed(rovancore::RouteDesign::catmullRomOpen(design.river), fit));
    }

    if (!pts.empty()) {
        const QPolygonF road = placed(pts, fit);
        // The road is stroked twice along the same points: a wide faint band, then a thin solid
        // line in its middle.
        painter.setPen(roundPen(Colours::faded(Colours::cyan(), 0.25), 7));
        painter.drawPolyline(road);
        painter.setPen(roundPen(Colours::cyan(), 2));
        painter.drawPolyline(road);
        // The pattern set below comes out as 4 points of line and 3 of gap at this pen's width of
        // 1.5. Flat caps keep the gaps open; round ones would reach into them.
        QPen dashed(Colours::faded(Qt::white, 0.6), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setMiterLimit(10);
        // Qt's dash lengths are in pen widths.
        dashed.setDashPattern({4 / 1.5, 3 / 1.5});
        painter.setPen(dashed);
        for (const auto& branch : courseBranches(lap))
            painter.drawPolyline(placed(branch, fit));
    }

    if (labels) {
        painter.setFont(landmarkFont(font));
        for (const auto& landmark : design.landmarks) {
            const auto at = fit.apply(landmark.at);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Colours::faded(Colours::yellow(), 0.6));
            painter.drawEllipse(QRectF(at.x - 2, at.y - 2, 4, 4));
            painter.setPen(Colours::faded(Colours::yellow(), 0.7));
            // labelBoxes reserves room around this same point, 9 above the dot, so the two offsets
            // must change together.
            drawTextAt(painter, QPointF(at.x, at.y - 9),
                       QString::fromStdString(landmarkTitle(landmark.kind)));
        }
    }

    // A lap without points has no start to mark, though its river and landmarks are already drawn.
    if (pts.empty()) return;
    const auto start = fit.apply(pts.front());
    painter.fillRect(QRectF(start.x - 4, start.y - 4, 8, 8), Colours::yellow());
}

// The ground for this lap, size and look, from a few kept for the cards on screen.
const QImage& groundOf(const rovancore::MapLap::Shared& lap, const CourseFit& fit, QSizeF size, double ratio,
                       bool labels, const QFont& font) {
    // One store serves all canvases, so cards showing the same lap at the same size and look share
    // an image. It has no lock, which is why painting must stay on the GUI thread.
    static KeptImages<Ground> kept(48);
    return kept.get({lap, size, ratio, labels, font}, [&] {
        // The image is made for the painter's pixel ratio, so that it stays sharp on a dense
        // screen; the ratio is in the key for that reason.
        QImage image = transparentImage(size, ratio);
        QPainter painter(&image);
        paintGround(painter, lap, fit, labels, font);
        return image;
    });
}

} // namespace

std::vector<PlacedLabel> CourseCanvas::labelBoxes(const rovancore::MapLap::Shared& lap,
                                                  const std::vector<RiderRow>& riders,
                                                  const std::optional<std::string>& selected, QSizeF size,
                                                  const QFont& font) {
    // Written as a negated comparison so that a size that is not a number is turned away too,
    // along with an empty or tiny canvas.
    if (!lap || !(size.width() >= 1) || !(size.height() >= 1)) return {};
    const auto& pts = lap->drawn().pts;
    if (pts.empty()) return {};
    const CourseFit fit = CourseFit::of(pts, size.width(), size.height());
    std::vector<std::pair<const RiderRow*, MapPoint>> placed;
    std::vector<LabelBox> keepClear;
    // Riders' own marks count as obstacles as well, so a name covers neither its rider's mark nor
    // another's.
    for (const auto& [row, mark] : marksOf(lap, riders, selected, fit)) {
        placed.emplace_back(row, mark.at);
        keepClear.push_back(markBox(mark.at, mark.size));
    }
    const auto start = fit.apply(pts.front());
    // Half the side of the start square that paintGround fills, which is 8 by 8.
    keepClear.push_back(markBox(start, 4));
    const QFontMetricsF landmarkMetrics(landmarkFont(font));
    for (const auto& landmark : lap->design().landmarks) {
        const auto at = fit.apply(landmark.at);
        keepClear.push_back(markBox(at, 2));
        const QString title = QString::fromStdString(landmarkTitle(landmark.kind));
        // The 4 leaves two points of air on each side. A title 40 wide at x 100 gets a box 44
        // wide, from 78 to 122, centred 9 above the landmark's dot.
        const double width = landmarkMetrics.horizontalAdvance(title) + 4;
        keepClear.push_back(
            {at.x - width / 2, at.y - 9 - landmarkMetrics.height() / 2, width, landmarkMetrics.height()});
    }
    const auto labels = riderLabels(placed);
    const QFontMetricsF metrics(riderLabelFont(font));
    // One width per label in the same order, measured in the font that paint draws with;
    // placeLabels gets the two lists side by side.
    std::vector<double> widths;
    widths.reserve(labels.size());
    for (const auto& label : labels)
        widths.push_back(metrics.horizontalAdvance(QString::fromStdString(label.text)) + 4);
    return placeLabels(labels, widths, metrics.height(), keepClear, size.width(), size.height());
}

void CourseCanvas::paint(QPainter& painter, const rovancore::MapLap::Shared& lap,
                         const std::vector<RiderRow>& riders, const std::optional<std::string>& selected,
                         bool labels, QSizeF size, const QFont& font) {
    if (!lap || !(size.width() >= 1) || !(size.height() >= 1)) return;
    const auto& pts = lap->drawn().pts;
    const CourseFit fit = CourseFit::of(pts, size.width(), size.height());
    const double ratio = pixelRatio(painter);
    // The painter belongs to the caller, so its pen, brush, font and hints are put back on both
    // ways out.
    painter.save();
    painter.drawImage(QPointF(0, 0), groundOf(lap, fit, size, ratio, labels, font));
    // Without road points there is nothing to place riders on, but the ground may still show a
    // river or landmarks.
    if (pts.empty()) {
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);

    const QPen rim(Colours::faded(Qt::white, 0.8), 1);
    for (const auto& [row, mark] : marksOf(lap, riders, selected, fit)) {
        const auto at = mark.at;
        painter.setBrush(namedColour(mark.fill));
        if (mark.diamond) {
            // The size is the distance from the centre to a corner, as it is the radius of a dot.
            // At (100, 60) with size 5 the corners are (100, 55), (105, 60), (100, 65) and (95,
            // 60).
            const double h = mark.size;
            const QPointF corners[4]{{at.x, at.y - h}, {at.x + h, at.y}, {at.x, at.y + h}, {at.x - h, at.y}};
            painter.setPen(mark.rimmed ? rim : QPen(Qt::NoPen));
            painter.drawPolygon(corners, 4);
        } else {
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(at.x, at.y), mark.size, mark.size);
        }
    }
    // Names come after all the marks, so that no mark drawn later can cover one.
    if (labels) {
        painter.setFont(riderLabelFont(font));
        painter.setPen(Colours::primary());
        for (const auto& label : labelBoxes(lap, riders, selected, size, font))
            drawTextAt(painter,
                       QPointF(label.box.x + label.box.width / 2, label.box.y + label.box.height / 2),
                       QString::fromStdString(label.text));
    }
    painter.restore();
}

} // namespace monitor
