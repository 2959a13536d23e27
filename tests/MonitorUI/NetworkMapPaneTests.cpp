// The network map pane off screen: clicks on the canvas open a course and "All courses" brings the
// overview back, the graph comes from the model's snapshots through the builder, the pane made for
// the window builds on its own thread, and the canvas at 1300 × 900 against its golden.
#include "Monitor/NetworkGraphFeed.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NetworkMapCanvas.hpp"
#include "Monitor/UI/NetworkMapPane.hpp"
#include "Monitor/UI/PaneViews.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

using monitor::NetworkGraph;
using monitor::NetworkMapCanvas;
using monitor::NetworkMapPane;
using rovancore::PeerSnapshot;

namespace {

PeerSnapshot mapRider(std::uint32_t n, std::uint8_t map, bool bot = false) {
    PeerSnapshot peer = rovantest::riderPeer(n, map);
    if (bot) peer.card->bot = true;
    if (map == 0) peer.state.reset();
    return peer;
}

// A busy network: a relay carrying riders, two servers that list riders they reach, a tool node,
// riders and bots on three courses and on none, riders that reach each other.
std::vector<PeerSnapshot> busyNetwork() {
    std::vector<PeerSnapshot> peers;
    auto relay = rovantest::serverPeer(1, "Rovan relay Oslo", std::nullopt);
    relay.archives = true;
    auto server = rovantest::serverPeer(2, "<b>x</b><img src=x.png>", "server"); // shows as typed
    server.viaRelay = true;
    server.relay = relay.key;
    auto tool = rovantest::serverPeer(3, "Rovan Server Bergen", std::nullopt);
    auto probe = rovantest::serverPeer(4, "probe", "tool");
    probe.connected = false;
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint8_t course = i < 18 ? 5 : i < 30 ? 1 : i < 36 ? 3 : 0;
        PeerSnapshot r = mapRider(100 + i, course, i % 5 == 4);
        if (r.state) r.state->s = 731.0 * i; // spread round the lap
        if (i % 3 == 1) {
            r.viaRelay = true;
            r.relay = relay.key;
        }
        if (i % 4 == 0) r.relay = rovantest::serverKey(9); // a relay nobody else heard
        if (i > 0 && i % 2 == 0) r.reaches = {rovantest::riderKey(100 + i - 1)};
        if (i % 3 == 0) server.reaches.push_back(r.key);
        if (i % 7 == 0) tool.reaches.push_back(r.key);
        peers.push_back(r);
    }
    peers.insert(peers.begin(), {relay, server, tool, probe});
    return peers;
}

QImage drawn(const NetworkGraph& graph, QSize size) {
    NetworkMapCanvas canvas;
    canvas.setPalette(monitor::Colours::darkPalette());
    canvas.setAutoFillBackground(true);
    canvas.resize(size);
    canvas.setGraph(graph);
    return canvas.grab().toImage();
}

TEST(NetworkMapCanvas, OverviewAndCourseViewAt1300By900MatchTheirGoldens) {
    rovantest::loadFixturePacks();
    const auto peers = busyNetwork();
    const NetworkGraph::Size size{1300, 900};
    uitest::expectMatchesGolden(drawn(NetworkGraph::overview(peers, {}, size), {1300, 900}),
                                "network-map-1300");
    uitest::expectMatchesGolden(drawn(NetworkGraph::course(5, peers, {}, size), {1300, 900}),
                                "network-map-course-1300");
}

TEST(NetworkMapCanvas, DrawsOnlyWhatTheGraphHolds) {
    // A node without its label shown draws no text; an empty detail draws only the label. (Riders'
    // names go by the course pane's rule: LabelsOfACourseViewAreOnePerSpotClearOfNodesAndInside.)
    NetworkGraph graph;
    graph.nodes = {{NetworkGraph::Kind::server, "Ana", "", {50, 50}, 5, std::nullopt, false}};
    const QImage hidden = drawn(graph, {100, 100});
    graph.nodes[0].showsLabel = true;
    const QImage labelled = drawn(graph, {100, 100});
    graph.nodes[0].detail = "keeps the ledger";
    const QImage detailed = drawn(graph, {100, 100});
    const auto inkBelow = [](const QImage& image, int top, int bottom) {
        int ink = 0;
        const QColor background(image.pixel(0, 0));
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += QColor(image.pixel(x, y)) != background;
        return ink;
    };
    EXPECT_EQ(inkBelow(hidden, 57, 100), 0);
    EXPECT_GT(inkBelow(labelled, 58, 70), 0) << "the label, 3 points under the circle";
    EXPECT_EQ(inkBelow(labelled, 72, 100), 0);
    EXPECT_GT(inkBelow(detailed, 72, 85), 0) << "the detail, 17 points under the circle";
}

// The course view names its riders by the course pane's rule, one label a spot: a field bunched
// in one spot gets one label ("20 riders"), and at any size no text box covers another, a node or
// leaves the canvas.
TEST(NetworkMapCanvas, LabelsOfACourseViewAreOnePerSpotClearOfNodesAndInside) {
    rovantest::loadFixturePacks();
    const auto overlapsAny = [](const std::vector<monitor::PlacedLabel>& labels, std::size_t i) {
        for (std::size_t j = 0; j < i; ++j)
            if (labels[i].box.overlaps(labels[j].box)) return true;
        return false;
    };
    for (const NetworkGraph::Size size : {NetworkGraph::Size{1300, 900}, NetworkGraph::Size{520, 360}}) {
        SCOPED_TRACE(size.width);
        const NetworkGraph graph = NetworkGraph::course(5, busyNetwork(), {}, size);
        const auto labels = NetworkMapCanvas::labelBoxes(graph, QSizeF(size.width, size.height));
        ASSERT_FALSE(labels.empty());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i].text);
            EXPECT_TRUE(labels[i].box.inside(size.width, size.height));
            EXPECT_FALSE(overlapsAny(labels, i));
        }
    }

    NetworkGraph bunched;
    bunched.nodes.push_back(
        {NetworkGraph::Kind::course, "Fell Wall Loop", "", {200, 150}, 6, std::nullopt, true});
    for (int i = 0; i < 20; ++i)
        bunched.nodes.push_back({NetworkGraph::Kind::rider,
                                 "Rider " + std::to_string(i),
                                 "",
                                 {100.0 + i, 60.0 + 0.5 * i},
                                 5,
                                 std::nullopt,
                                 true});
    const auto labels = NetworkMapCanvas::labelBoxes(bunched, {400, 300});
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels[0].text, "Fell Wall Loop");
    EXPECT_EQ(labels[1].text, "20 riders");
    for (const auto& node : bunched.nodes)
        EXPECT_FALSE(labels[1].box.overlaps(monitor::markBox({node.at.x, node.at.y}, node.radius)));
}

// An edge drawn across a node's name and detail stops short of them.
TEST(NetworkMapCanvas, EdgesLeaveTheNamesClear) {
    NetworkGraph graph;
    graph.nodes = {{NetworkGraph::Kind::course, "Fell Wall Loop", "20 riders", {200, 100}, 10, 1, true},
                   {NetworkGraph::Kind::server, "", "", {20, 0}, 5, std::nullopt, false},
                   {NetworkGraph::Kind::server, "", "", {380, 0}, 5, std::nullopt, false}};
    const auto boxes = NetworkMapCanvas::labelBoxes(graph, {400, 200});
    ASSERT_EQ(boxes.size(), 2U);
    const double y = boxes[1].box.y + boxes[1].box.height / 2; // through the detail line
    graph.nodes[1].at = {20, y};
    graph.nodes[2].at = {380, y};
    graph.edges = {{1, 2, 1, NetworkGraph::Style::direct}};
    const QImage image = drawn(graph, {400, 200});
    const QColor background(image.pixel(0, 0));
    const auto inked = [&](double x) {
        return QColor(image.pixel(static_cast<int>(x), static_cast<int>(y))) != background;
    };
    EXPECT_TRUE(inked(60)) << "the edge is drawn";
    EXPECT_FALSE(inked(boxes[1].box.x - 1)) << "but not beside the detail";
    EXPECT_FALSE(inked(boxes[1].box.x + boxes[1].box.width + 1));
}

class NetworkMapPaneTest : public rovantest::WatchedModelTest {
protected:
    void open() {
        make();
        watched.peers = busyNetwork();
        model->refresh();
        changes = std::make_unique<monitor::ModelChanges>(model);
        pane = std::make_unique<NetworkMapPane>(*changes, &paneMain, &builder);
        pane->resize(1100, 760);
        pane->show();
        QApplication::processEvents();
        settle();
    }
    ~NetworkMapPaneTest() override {
        pane.reset();
        changes.reset();
    }
    // Runs the rounds under way to their end.
    void settle() {
        while (builder.drain() + paneMain.drain() > 0) {
        }
    }
    void click(QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, pane->canvas().mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pane->canvas(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, pane->canvas().mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&pane->canvas(), &release);
    }
    const NetworkGraph::Node* courseNode(std::int64_t course) {
        for (const auto& node : pane->feed().graph().nodes)
            if (node.course == course) return &node;
        return nullptr;
    }

    voveravu::ManualQueue paneMain;
    voveravu::ManualQueue builder;
    std::unique_ptr<monitor::ModelChanges> changes;
    std::unique_ptr<NetworkMapPane> pane; // before the queues it posts to
};

TEST_F(NetworkMapPaneTest, AClickOnACourseShowsItsRidersAndAllCoursesBringsTheOverviewBack) {
    open();
    const auto size = pane->canvas().size();
    EXPECT_EQ(pane->feed().size(), (NetworkGraph::Size{double(size.width()), double(size.height())}))
        << "laid out for the canvas as shown";
    EXPECT_EQ(pane->feed().graph().nodes.at(0).at,
              (NetworkGraph::Point{size.width() / 2.0, size.height() / 2.0 - 10}))
        << "from the first graph on";
    EXPECT_EQ(pane->summary().text().toStdString(), pane->feed().graph().summary);
    EXPECT_EQ(pane->summary().textFormat(), Qt::PlainText);
    EXPECT_TRUE(pane->summary().text().startsWith(QStringLiteral("32 riders and 8 bots")));
    EXPECT_FALSE(pane->backButton().isVisible());
    EXPECT_TRUE(pane->hint().isVisible());

    // A click on "This server" opens nothing.
    click(QPointF(size.width() / 2.0, size.height() / 2.0 - 10));
    EXPECT_EQ(pane->focus(), std::nullopt);
    EXPECT_FALSE(pane->feed().busy());

    const auto* climb = courseNode(5);
    ASSERT_NE(climb, nullptr);
    click(QPointF(climb->at.x + climb->radius + 7, climb->at.y));
    EXPECT_EQ(pane->focus(), 5);
    EXPECT_TRUE(pane->feed().busy()) << "the course's round started at once";
    EXPECT_TRUE(pane->backButton().isVisible());
    EXPECT_FALSE(pane->hint().isVisible());
    settle();
    EXPECT_TRUE(pane->summary().text().startsWith(QStringLiteral("Tops Climb: ")));
    EXPECT_EQ(pane->canvas().graph(), pane->feed().graph());

    // Clicks in a course view do nothing, wherever they land.
    for (const auto& node : pane->feed().graph().nodes)
        click(QPointF(node.at.x, node.at.y));
    EXPECT_EQ(pane->focus(), 5);

    pane->backButton().click();
    EXPECT_EQ(pane->focus(), std::nullopt);
    EXPECT_FALSE(pane->backButton().isVisible());
    EXPECT_TRUE(pane->hint().isVisible()) << "the hint comes back at once";
    settle();
    EXPECT_TRUE(pane->summary().text().startsWith(QStringLiteral("32 riders")));
}

TEST_F(NetworkMapPaneTest, TheWindowsPaneBuildsOnItsOwnThreadAndGoesWhileARoundIsUnderWay) {
    make();
    watched.peers = busyNetwork();
    model->refresh();
    changes = std::make_unique<monitor::ModelChanges>(model);
    auto view = monitor::makePaneView(monitor::Pane::map, *changes);
    auto* map = dynamic_cast<NetworkMapPane*>(view.get());
    ASSERT_NE(map, nullptr);
    view->resize(1000, 700);
    view->show();
    // The graph arrives through Qt's loop from the pane's worker thread.
    while (map->feed().busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(map->summary().text().startsWith(QStringLiteral("32 riders")));
    map->feed().setFocus(1);
    EXPECT_TRUE(map->feed().busy());
    view.reset(); // the round's graph finds nobody
    QApplication::processEvents();
}

} // namespace
