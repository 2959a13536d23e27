/*
 * Paints a network graph and reports taps and size changes in the widget's own coordinates.
 * setGraph stores a graph and asks for a repaint, and paintEvent hands it to draw. draw and
 * labelBoxes work on the graph and size passed to them and share mapTexts, so the boxes reported
 * are the ones drawn for the same input. The painting order matters: edges with gaps cut for the
 * texts, then weights, then nodes with their own texts, and the riders' names on top.
 */
#include "Monitor/UI/NetworkMapCanvas.hpp"

#include "Monitor/NetworkMap.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/NamedColours.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace monitor {

namespace {

// A click that moved farther than this between press and release is a drag, not a tap.
constexpr double tapTravel = 4;

// The size is in pixels, like the node positions, so it does not follow the screen's DPI as points
// would. A fraction is cut off: 11.5 gives 11.
QFont canvasFont(double pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(static_cast<int>(pixels));
    font.setWeight(weight);
    return font;
}

QPointF qt(NetworkGraph::Point point) {
    return {point.x, point.y};
}

// Text drawn as typed (QPainter never reads markup), its top centre at the point.
void drawTopCentred(QPainter& painter, const QString& text, QPointF top) {
    // drawText wants the left end of the baseline, hence the ascent. A text 40 wide with an ascent
    // of 12 and its top centre at (100, 50) is drawn from (80, 62).
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QPointF(top.x() - metrics.horizontalAdvance(text) / 2, top.y() + metrics.ascent()),
                     text);
}

// With a height of 16 and an ascent of 12, a centre at y 50 puts the baseline at 50 - 8 + 12 = 54.
void drawCentred(QPainter& painter, const QString& text, QPointF centre) {
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QPointF(centre.x() - metrics.horizontalAdvance(text) / 2,
                             centre.y() - metrics.height() / 2 + metrics.ascent()),
                     text);
}

} // namespace

NetworkMapCanvas::NetworkMapCanvas(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NetworkMapCanvas::setGraph(NetworkGraph graph) {
    // An equal graph costs no repaint, so callers may pass one as often as they like.
    if (graph == graph_) return;
    graph_ = std::move(graph);
    update();
}

namespace {

// mapTexts and draw must use this same test: it decides which labels are held back for placing,
// and a difference would draw a name twice or not at all.
bool namedRider(const NetworkGraph::Node& node) {
    return node.showsLabel &&
           (node.kind == NetworkGraph::Kind::rider || node.kind == NetworkGraph::Kind::bot);
}

QFont mapLabelFont() {
    return canvasFont(NetworkMap::labelSize, QFont::DemiBold);
}

QFont mapDetailFont() {
    return canvasFont(NetworkMap::detailSize, QFont::Normal);
}

// The box that drawTopCentred fills for the same text and point. The two must stay in step, or the
// gaps in the edges would no longer fit the texts.
LabelBox topCentred(const QFontMetricsF& metrics, const std::string& text, NetworkGraph::Point top) {
    const double width = metrics.horizontalAdvance(QString::fromStdString(text));
    return {top.x - width / 2, top.y, width, metrics.height()};
}

// The nodes' own texts, then (from `riders` on) the riders' names.
struct MapTexts {
    std::vector<PlacedLabel> all;
    std::size_t riders = 0;
};

// Fixed texts go straight to their places, while the riders' names wait until the loop has
// gathered every mark and fixed text they must keep clear of. A node without a label still blocks
// its mark's area. Two nodes with a label and a detail each, plus three riders, give four fixed
// texts, so riders is 4 and the names start at index 4.
MapTexts mapTexts(const NetworkGraph& graph, QSizeF size) {
    const QFontMetricsF label(mapLabelFont());
    const QFontMetricsF detail(mapDetailFont());
    std::vector<PlacedLabel> out;
    std::vector<LabelBox> keepClear;
    std::vector<std::pair<std::string, MapPoint>> riders;
    for (const NetworkGraph::Node& node : graph.nodes) {
        keepClear.push_back(markBox({node.at.x, node.at.y}, node.radius));
        if (namedRider(node)) {
            riders.emplace_back(node.label, MapPoint{node.at.x, node.at.y});
            continue;
        }
        if (!node.showsLabel) continue;
        out.push_back({topCentred(label, node.label, NetworkMap::labelTop(node)), node.label});
        keepClear.push_back(out.back().box);
        if (node.detail.empty()) continue;
        out.push_back({topCentred(detail, node.detail, NetworkMap::detailTop(node)), node.detail});
        keepClear.push_back(out.back().box);
    }
    MapTexts texts{std::move(out), 0};
    // Counted on texts.all because out has just been moved from, and before the names are
    // appended.
    texts.riders = texts.all.size();
    const auto spots = riderLabels(riders);
    // Widths are matched to spots by index and measured from the spot's own text. The extra 4
    // leaves 2 on each side, as draw centres the name in its box.
    std::vector<double> widths;
    widths.reserve(spots.size());
    for (const auto& spot : spots)
        widths.push_back(label.horizontalAdvance(QString::fromStdString(spot.text)) + 4);
    for (auto& placed : placeLabels(spots, widths, label.height(), keepClear, size.width(), size.height()))
        texts.all.push_back(std::move(placed));
    return texts;
}

} // namespace

std::vector<PlacedLabel> NetworkMapCanvas::labelBoxes(const NetworkGraph& graph, QSizeF size) {
    return mapTexts(graph, size).all;
}

void NetworkMapCanvas::draw(const NetworkGraph& graph, QPainter& painter, const QColor& foreground,
                            QSizeF size) {
    const MapTexts texts = mapTexts(graph, size);
    const std::vector<PlacedLabel>& labels = texts.all;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush);
    // The edges leave a little air round every text, so that no line runs through a name.
    {
        // The clip is a huge rectangle minus the texts' boxes. A weight 20 wide and 12 high cuts a
        // gap of 24 by 16.
        constexpr double air = 2;
        QPainterPath open;
        open.addRect(QRectF(-1e5, -1e5, 2e5, 2e5));
        QPainterPath texts;
        for (const PlacedLabel& placed : labels)
            texts.addRect(QRectF(placed.box.x - air, placed.box.y - air, placed.box.width + 2 * air,
                                 placed.box.height + 2 * air));
        const QFontMetricsF weights(canvasFont(NetworkMap::weightSize, QFont::DemiBold));
        for (const NetworkGraph::Edge& edge : graph.edges)
            if (const auto label = NetworkMap::weightLabel(graph, edge)) {
                const double width = weights.horizontalAdvance(QString::fromStdString(label->text));
                texts.addRect(QRectF(label->centre.x - width / 2 - air,
                                     label->centre.y - weights.height() / 2 - air, width + 2 * air,
                                     weights.height() + 2 * air));
            }
        painter.setClipPath(open.subtracted(texts), Qt::IntersectClip);
    }
    for (const NetworkGraph::Edge& edge : graph.edges) {
        const NetworkMap::Stroke stroke = NetworkMap::stroke(edge);
        // Flat caps keep each dash at its set length; square or round ones would reach into the
        // gaps.
        QPen pen(Colours::faded(namedColour(stroke.colour), stroke.opacity), stroke.width, Qt::SolidLine,
                 Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(NetworkMap::miterLimit);
        if (!stroke.dashes.empty()) {
            // Qt counts dashes in line widths.
            const auto widths = NetworkMap::dashesInWidths(stroke);
            pen.setDashPattern(QList<qreal>(widths.begin(), widths.end()));
            pen.setDashOffset(0);
        }
        painter.setPen(pen);
        // The line runs from centre to centre, and the nodes are painted over its ends later. An
        // edge names its nodes by index, and at() throws if there is no such node.
        painter.drawLine(qt(graph.nodes.at(edge.a).at), qt(graph.nodes.at(edge.b).at));
    }
    // The gaps are for the edges only: the weights are drawn inside them and would be cut away if
    // the clip stayed on.
    painter.setClipping(false);
    painter.setFont(canvasFont(NetworkMap::weightSize, QFont::DemiBold));
    for (const NetworkGraph::Edge& edge : graph.edges) {
        const auto label = NetworkMap::weightLabel(graph, edge);
        if (!label) continue;
        painter.setPen(namedColour(label->colour));
        drawCentred(painter, QString::fromStdString(label->text), qt(label->centre));
    }
    for (const NetworkGraph::Node& node : graph.nodes) {
        const NetworkMap::NodeLook look = NetworkMap::look(node);
        const QColor colour = namedColour(look.colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colours::faded(colour, look.fillOpacity));
        // Fill and outline are drawn separately because only the fill is faded. The outline
        // straddles the radius: with a radius of 10 and a stroke of 2 it reaches 11.
        painter.drawEllipse(qt(node.at), node.radius, node.radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, look.strokeWidth));
        painter.drawEllipse(qt(node.at), node.radius, node.radius);
        if (!node.showsLabel || namedRider(node)) continue;
        painter.setFont(mapLabelFont());
        painter.setPen(foreground);
        drawTopCentred(painter, QString::fromStdString(node.label), qt(NetworkMap::labelTop(node)));
        if (node.detail.empty()) continue;
        painter.setFont(mapDetailFont());
        painter.setPen(Colours::secondary());
        drawTopCentred(painter, QString::fromStdString(node.detail), qt(NetworkMap::detailTop(node)));
    }
    // The riders' names come last in the list, after every node's own.
    painter.setFont(mapLabelFont());
    painter.setPen(foreground);
    // Runs over the names that placeLabels returned, not over the nodes, so it draws nothing when
    // there are none.
    for (std::size_t i = texts.riders; i < labels.size(); ++i) {
        const LabelBox& box = labels[i].box;
        drawCentred(painter, QString::fromStdString(labels[i].text),
                    QPointF(box.x + box.width / 2, box.y + box.height / 2));
    }
    painter.restore();
}

void NetworkMapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(graph_, painter, palette().color(QPalette::WindowText), QSizeF(size()));
}

void NetworkMapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position();
    QWidget::mousePressEvent(event);
}

void NetworkMapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF at = event->position();
        // Straight-line distance: moving by (2, 3) is about 3.6 and counts as a tap, moving by (3,
        // 3) is about 4.2 and does not.
        const bool tap = std::hypot(at.x() - pressedAt_.x(), at.y() - pressedAt_.y()) <= tapTravel;
        // The press is used up: a release without a new left press is measured from this far point
        // and cannot be a tap.
        pressedAt_ = {-1e9, -1e9};
        if (tap && onTap) onTap({at.x(), at.y()});
    }
    QWidget::mouseReleaseEvent(event);
}

void NetworkMapCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // width() and height() already hold the new size here.
    if (onResize) onResize({static_cast<double>(width()), static_cast<double>(height())});
}

} // namespace monitor
