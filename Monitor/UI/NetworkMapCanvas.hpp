// Draws one NetworkGraph: edges first, then nodes over them, with weight numbers and name labels,
// at the positions the graph carries (the widget's own size only keeps the riders' names inside
// it; it is told to the owner, who lays the next graph out for it). Not opaque. A click reports its point in
// the canvas's own coordinates. GUI thread only.
#pragma once

#include "Monitor/CoursePlan.hpp"
#include "Monitor/NetworkGraph.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

namespace monitor {

class NetworkMapCanvas final : public QWidget {
public:
    explicit NetworkMapCanvas(QWidget* parent = nullptr);

    const NetworkGraph& graph() const { return graph_; }
    void setGraph(NetworkGraph graph);

    // A single click, released where it was pressed.
    std::function<void(NetworkGraph::Point)> onTap;
    // Each new size of the canvas, the first one included.
    std::function<void(NetworkGraph::Size)> onResize;

    // Draws the graph with the painter on a canvas of `size` points; labels take `foreground`, the
    // default text colour.
    static void draw(const NetworkGraph& graph, QPainter& painter, const QColor& foreground, QSizeF size);

    // The texts `draw` writes under the nodes, in canvas points: each node's name and detail line
    // where it shows them, then the riders' names of a course view, one label a spot (the course
    // pane's rule), placed clear of every node and text and inside the canvas. The edges are
    // drawn round these boxes.
    static std::vector<PlacedLabel> labelBoxes(const NetworkGraph& graph, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NetworkGraph graph_;
    QPointF pressedAt_{-1e9, -1e9};
};

} // namespace monitor
