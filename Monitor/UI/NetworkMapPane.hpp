// The network map pane: a header (the way back to the overview while a course shows, the graph's
// summary, the legend), the canvas filling the rest, and a hint while the overview shows. A click
// on a course node of the overview shows that course's riders round the lap. The graph is rebuilt
// once a second off the GUI thread (NetworkGraphFeed): by default on a worker thread of the pane's
// own, handing the finished graph back through a main queue on Qt's loop; tests give both queues
// and drain them by hand. GUI thread only.
#pragma once

#include "Monitor/NetworkGraph.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace voveravu {
class WorkQueue;
}

namespace monitor {

class ModelChanges;
class NetworkGraphFeed;
class NetworkMapCanvas;

class NetworkMapPane final : public QWidget {
public:
    // Given queues must outlive the pane; the builder's work must have run before `main` goes.
    explicit NetworkMapPane(ModelChanges& changes, voveravu::WorkQueue* main = nullptr,
                            voveravu::WorkQueue* builder = nullptr, QWidget* parent = nullptr);
    ~NetworkMapPane() override;

    // A click at a point of the canvas.
    void tap(NetworkGraph::Point point);
    // None: the overview.
    const std::optional<std::int64_t>& focus() const;

    NetworkGraphFeed& feed() { return *feed_; }
    NetworkMapCanvas& canvas() { return *canvas_; }
    QPushButton& backButton() { return *back_; }
    QLabel& summary() { return *summary_; }
    QLabel& hint() { return *hint_; }

protected:
    // The first showing starts the rounds, for the canvas's size as laid out.
    void showEvent(QShowEvent* event) override;

private:
    void setFocus(std::optional<std::int64_t> focus);
    void showGraph();
    QWidget* makeLegend();

    ModelChanges& changes_;
    // Declared before the feed, so that the feed goes first, then the builder (running what it
    // still holds), then the main queue.
    std::unique_ptr<voveravu::WorkQueue> ownMain_;
    std::unique_ptr<voveravu::WorkQueue> ownBuilder_;
    std::unique_ptr<NetworkGraphFeed> feed_;
    QPushButton* back_ = nullptr;
    QLabel* summary_ = nullptr;
    NetworkMapCanvas* canvas_ = nullptr;
    QLabel* hint_ = nullptr;
    bool started_ = false;
};

} // namespace monitor
