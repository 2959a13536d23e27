#include "Monitor/UI/NetworkMapCanvas.hpp"

#include "Monitor/NetworkMap.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/NamedColours.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace monitor {

namespace {

// A click that moved farther than this between press and release is a drag, not a tap.
constexpr double tapTravel = 4;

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
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QPointF(top.x() - metrics.horizontalAdvance(text) / 2, top.y() + metrics.ascent()),
                     text);
}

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
    if (graph == graph_) return;
    graph_ = std::move(graph);
    update();
}

void NetworkMapCanvas::draw(const NetworkGraph& graph, QPainter& painter, const QColor& foreground) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const NetworkGraph::Edge& edge : graph.edges) {
        const NetworkMap::Stroke stroke = NetworkMap::stroke(edge);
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
        painter.drawLine(qt(graph.nodes.at(edge.a).at), qt(graph.nodes.at(edge.b).at));
    }
    painter.setFont(canvasFont(NetworkMap::weightSize, QFont::DemiBold));
    for (const NetworkGraph::Edge& edge : graph.edges) {
        const auto label = NetworkMap::weightLabel(graph, edge);
        if (!label) continue;
        painter.setPen(namedColour(label->colour));
        drawCentred(painter, QString::fromStdString(label->text), qt(label->centre));
    }
    const QFont labelFont = canvasFont(NetworkMap::labelSize, QFont::DemiBold);
    const QFont detailFont = canvasFont(NetworkMap::detailSize, QFont::Normal);
    for (const NetworkGraph::Node& node : graph.nodes) {
        const NetworkMap::NodeLook look = NetworkMap::look(node);
        const QColor colour = namedColour(look.colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colours::faded(colour, look.fillOpacity));
        painter.drawEllipse(qt(node.at), node.radius, node.radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, look.strokeWidth));
        painter.drawEllipse(qt(node.at), node.radius, node.radius);
        if (!node.showsLabel) continue;
        painter.setFont(labelFont);
        painter.setPen(foreground);
        drawTopCentred(painter, QString::fromStdString(node.label), qt(NetworkMap::labelTop(node)));
        if (node.detail.empty()) continue;
        painter.setFont(detailFont);
        painter.setPen(Colours::secondary());
        drawTopCentred(painter, QString::fromStdString(node.detail), qt(NetworkMap::detailTop(node)));
    }
    painter.restore();
}

void NetworkMapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(graph_, painter, palette().color(QPalette::WindowText));
}

void NetworkMapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position();
    QWidget::mousePressEvent(event);
}

void NetworkMapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF at = event->position();
        const bool tap = std::hypot(at.x() - pressedAt_.x(), at.y() - pressedAt_.y()) <= tapTravel;
        pressedAt_ = {-1e9, -1e9};
        if (tap && onTap) onTap({at.x(), at.y()});
    }
    QWidget::mouseReleaseEvent(event);
}

void NetworkMapCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResize) onResize({static_cast<double>(width()), static_cast<double>(height())});
}

} // namespace monitor
