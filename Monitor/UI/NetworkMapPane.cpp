/*
 * Builds the map pane's widgets and ties them to a NetworkGraphFeed. The model's peers and own
 * keys go to the feed as copies, the canvas's size and the chosen course go in through setters,
 * and a finished graph comes back through showGraph, which sets the summary and the canvas. A
 * click travels from the canvas to tap, and on to setFocus if it picks a course. The focus is held
 * by the feed alone, so the pane has no second copy to keep in step.
 */
#include "Monitor/UI/NetworkMapPane.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/NetworkGraphFeed.hpp"
#include "Monitor/NetworkMap.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/NetworkMapCanvas.hpp"
#include "Monitor/UI/QtMainQueue.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "Monitor/WorkerThread.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace monitor {

namespace {

// Plain text, so that markup characters in a summary or a translation show as typed. The label has
// no parent until a layout takes it.
QLabel* secondaryLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Colours::secondary());
    label->setPalette(palette);
    return label;
}

// A legend's mark: an 8 × 8 dot for a node kind, a 14 × 2 bar for an edge style.
class LegendMark final : public QWidget {
public:
    LegendMark(NetworkMap::LegendEntry::Mark mark, QColor colour) : mark_(mark), colour_(colour) {
        if (mark == NetworkMap::LegendEntry::Mark::dot)
            setFixedSize(8, 8);
        else
            setFixedSize(14, 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        if (mark_ == NetworkMap::LegendEntry::Mark::dot)
            painter.drawEllipse(QRectF(rect()));
        else
            painter.drawRect(rect());
    }

private:
    NetworkMap::LegendEntry::Mark mark_;
    QColor colour_;
};

} // namespace

NetworkMapPane::NetworkMapPane(ModelChanges& changes, voveravu::WorkQueue* main, voveravu::WorkQueue* builder,
                               QWidget* parent)
    : QWidget(parent), changes_(changes) {
    // A queue that isn't given is made and owned here; the raw pointer then stands for either
    // kind. Both must be settled before the feed, which is built on them.
    if (!main) {
        ownMain_ = std::make_unique<QtMainQueue>();
        main = ownMain_.get();
    }
    if (!builder) {
        ownBuilder_ = std::make_unique<WorkerThread>();
        builder = ownBuilder_.get();
    }
    feed_ = std::make_unique<NetworkGraphFeed>(*main, *builder, [this] {
        // Copies: the builder works on these while the model goes on.
        const MonitorModel& model = changes_.model();
        NetworkGraphFeed::Input input;
        input.peers = model.snap().peers;
        const auto& relayed = model.relaySnap().peers;
        input.peers.insert(input.peers.end(), relayed.begin(), relayed.end());
        input.mine = model.ownKeys();
        return input;
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    back_ = new QPushButton(QString::fromStdString(rovancore::tr(std::string(NetworkMap::allCourses))));
    // This setFocus is the pane's own and takes a course; it hides QWidget::setFocus, which moves
    // the keyboard focus. No value means the overview.
    connect(back_, &QPushButton::clicked, this, [this] { setFocus(std::nullopt); });
    header->addWidget(back_, 0, Qt::AlignVCenter);
    summary_ = secondaryLabel({}, font());
    // The summary has the header's width, the legend a line of its own below it: two lines hold
    // the summary in a 1024-point window, and a fixed height keeps the canvas's size (the map is
    // laid out afresh at every change of it) as the figures change.
    summary_->setWordWrap(true);
    summary_->setFixedHeight(2 * summary_->fontMetrics().lineSpacing());
    header->addWidget(summary_, 1, Qt::AlignVCenter);
    column->addLayout(header);
    auto* legend = new QHBoxLayout;
    legend->addStretch(1);
    legend->addWidget(makeLegend(), 0, Qt::AlignVCenter);
    column->addLayout(legend);

    canvas_ = new NetworkMapCanvas;
    canvas_->onTap = [this](NetworkGraph::Point point) { tap(point); };
    canvas_->onResize = [this](NetworkGraph::Size size) { feed_->setSize(size); };
    column->addWidget(canvas_, 1);

    hint_ = secondaryLabel(QString::fromStdString(rovancore::tr(std::string(NetworkMap::hint))),
                           TextStyles::font(TextStyle::caption, font()));
    column->addWidget(hint_);

    // Set only now, because showGraph writes to summary_ and canvas_. The two calls after it bring
    // the widgets to the feed's present graph and to the overview before a round has run.
    feed_->setOnGraph([this] { showGraph(); });
    showGraph();
    setFocus(std::nullopt);
}

// Defaulted here, where the feed and queue types are complete: unique_ptr needs the full type to
// delete, and the header only declares them.
NetworkMapPane::~NetworkMapPane() = default;

void NetworkMapPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event at every showing, also after the pane was hidden for a while, so the
    // flag keeps this to one start.
    if (started_) return;
    started_ = true;
    feed_->start();
}

const std::optional<std::int64_t>& NetworkMapPane::focus() const {
    return feed_->focus();
}

void NetworkMapPane::tap(NetworkGraph::Point point) {
    // A tap that yields no course leaves the focus as it is; the way back to the overview is the
    // button.
    if (const auto course = NetworkMap::tapped(feed_->graph(), point, feed_->focus())) setFocus(course);
}

void NetworkMapPane::setFocus(std::optional<std::int64_t> focus) {
    feed_->setFocus(focus);
    // The button and the hint take turns: a focus shows the first and hides the second, no focus
    // the other way round.
    back_->setVisible(focus.has_value());
    hint_->setVisible(!focus);
}

void NetworkMapPane::showGraph() {
    const NetworkGraph& graph = feed_->graph();
    summary_->setText(QString::fromStdString(graph.summary));
    // setGraph takes its graph by value, so the canvas draws a copy of its own, whatever the feed
    // does with this one.
    canvas_->setGraph(graph);
}

QWidget* NetworkMapPane::makeLegend() {
    auto* legend = new QWidget;
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QFont caption = TextStyles::font(TextStyle::caption, font());
    for (const NetworkMap::LegendEntry& entry : NetworkMap::legend()) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(new LegendMark(entry.mark, namedColour(entry.colour)), 0, Qt::AlignVCenter);
        pair->addWidget(secondaryLabel(QString::fromStdString(entry.text), caption), 0, Qt::AlignVCenter);
        row->addLayout(pair);
    }
    return legend;
}

} // namespace monitor
