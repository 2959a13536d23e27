// The network map's look and its click rule, apart from the toolkit, and the feed that rebuilds the
// graph off the main queue from copies of the peers.
#include "Monitor/NetworkGraphFeed.hpp"
#include "Monitor/NetworkMap.hpp"
#include "Monitor/WorkerThread.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using monitor::NamedColour;
using monitor::NetworkGraph;
using monitor::NetworkGraphFeed;
using monitor::NetworkMap;
using Kind = NetworkGraph::Kind;
using Style = NetworkGraph::Style;

namespace {

// Each suite loads the fixture packs before its first test. NetworkGraphFeedTest inherits this and
// loads them again in the same process, so the loader has to bear repeated calls.
class NetworkMapTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

NetworkGraph::Node courseNode(double x, double y, double radius, std::int64_t course) {
    return {Kind::course, "Course", "", {x, y}, radius, course, true};
}

// A click counts when its distance to a course's centre is strictly less than the radius plus 8,
// and the nearest such course wins. With a focus set, a course view is already showing and no
// click opens anything.
TEST_F(NetworkMapTest, AClickOpensTheNearestCourseWithinItsRadiusPlusEightPoints) {
    NetworkGraph graph;
    graph.nodes = {
        {Kind::me, "This server", "", {0, 0}, 14, std::nullopt, true},
        courseNode(100, 100, 13.5, 5),
        courseNode(440, 100, 30, 7), // the busier course, earlier in the list
        courseNode(400, 100, 30, 3),
    };
    struct Case {
        NetworkGraph::Point at;
        std::optional<std::int64_t> focus;
        std::optional<std::int64_t> opens;
        const char* why;
    };
    // Course 5 has radius 13.5, so its limit is 21.5; both numbers are exact in binary, so the
    // second row tests the border itself. Courses 7 and 3 have a limit of 38 each. At x = 420 both
    // are 20 away and the earlier one, 7, wins; at x = 415 course 3 is 15 away against 25.
    const std::vector<Case> cases{
        {{121, 100}, std::nullopt, 5, "21 < 13.5 + 8"},
        {{121.5, 100}, std::nullopt, std::nullopt, "21.5 is not less than 21.5"},
        {{100, 79}, std::nullopt, 5, "any direction"},
        {{420, 100}, std::nullopt, 7, "a tie goes to the earlier node"},
        {{415, 100}, std::nullopt, 3, "else the nearer one"},
        {{0, 0}, std::nullopt, std::nullopt, "this server is no course"},
        {{100, 300}, std::nullopt, std::nullopt, "far from every course"},
        {{100, 100}, 5, std::nullopt, "clicks in a course view do nothing"},
        {{100, 100}, 0, std::nullopt, "course 0 is a course view too"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkMap::tapped(graph, c.at, c.focus), c.opens) << c.why;
    EXPECT_EQ(NetworkMap::tapped(NetworkGraph{}, {0, 0}, std::nullopt), std::nullopt) << "no nodes";
}

// A rider without state is on no course, and the overview gathers such riders under course id 0.
// The click must give an optional that holds 0, which differs from the empty one for "opens
// nothing", so the result can't be tested by its value being non-zero.
TEST_F(NetworkMapTest, ClickingNotOnACourseOpensCourseZero) {
    auto rider = rovantest::riderPeer(1);
    rider.state.reset();
    const auto graph = NetworkGraph::overview(std::vector{rider}, {}, NetworkMap::initialSize);
    // Asserted rather than expected, since the lines below index nodes[1].
    ASSERT_EQ(graph.nodes.size(), 2u);
    ASSERT_EQ(graph.nodes[1].label, "Not on a course");
    EXPECT_EQ(NetworkMap::tapped(graph, graph.nodes[1].at, std::nullopt), 0);
}

TEST_F(NetworkMapTest, EdgeStrokesWidthsAndDashes) {
    struct Case {
        std::int64_t weight;
        double width;
    };
    // The width is 1.2 + 1.2 * log2(weight), cut off at 8: weight 4 gives 1.2 + 2.4 = 3.6 and
    // weight 16 gives 1.2 + 4.8 = 6.0. Weight 51 would give about 8.007, so it is the first one
    // the cap touches.
    for (const Case c : std::vector<Case>{{1, 1.2}, {2, 2.4}, {4, 3.6}, {16, 6.0}, {51, 8}, {5000, 8}})
        EXPECT_NEAR(NetworkMap::width(c.weight), c.width, 1e-12) << c.weight;
    // The last weight below the cap: log2(50) is about 5.644, which gives 7.973.
    EXPECT_NEAR(NetworkMap::width(50), 7.97, 0.005);

    // An edge is two node indexes, a weight and a style. Mesh edges ignore the weight: 9 still
    // draws at the fixed width 0.7.
    EXPECT_EQ(NetworkMap::stroke({0, 1, 9, Style::mesh}),
              (NetworkMap::Stroke{NamedColour::secondary, 0.4, 0.7, {}}));
    EXPECT_EQ(NetworkMap::stroke({0, 1, 4, Style::direct}),
              (NetworkMap::Stroke{NamedColour::green, 0.75, NetworkMap::width(4), {}}));
    EXPECT_EQ(NetworkMap::stroke({0, 1, 1, Style::linked}),
              (NetworkMap::Stroke{NamedColour::cyan, 0.75, 1.2, {}}));

    // A relayed edge of weight 3: dashed 5 on, 4 off, orange at 0.75; a pen that counts dashes in
    // line widths takes {5/w, 4/w}.
    const NetworkMap::Stroke relayed = NetworkMap::stroke({0, 1, 3, Style::relayed});
    // About 3.10, which makes the dashes in line widths about 1.61 on and 1.29 off.
    const double w = 1.2 + 1.2 * std::log2(3.0);
    EXPECT_EQ(relayed.colour, NamedColour::orange);
    EXPECT_EQ(relayed.opacity, 0.75);
    EXPECT_NEAR(relayed.width, w, 1e-12);
    EXPECT_EQ(relayed.dashes, (std::vector<double>{5, 4}));
    const auto inWidths = NetworkMap::dashesInWidths(relayed);
    ASSERT_EQ(inWidths.size(), 2u);
    EXPECT_NEAR(inWidths[0], 5 / w, 1e-12);
    EXPECT_NEAR(inWidths[1], 4 / w, 1e-12);
    // A solid stroke has no dashes to convert, so the result is an empty list and nothing is
    // divided.
    EXPECT_TRUE(NetworkMap::dashesInWidths(NetworkMap::stroke({0, 1, 3, Style::direct})).empty());
}

TEST_F(NetworkMapTest, WeightLabelsOnlyFromTwoAndNeverOnMeshEdges) {
    NetworkGraph graph;
    graph.nodes = {courseNode(100, 200, 10, 1), courseNode(300, 100, 10, 2)};
    // The midpoint of (100, 200) and (300, 100) is (200, 150). Since y grows downwards, 7 points
    // above it is 143.
    EXPECT_EQ(NetworkMap::weightLabel(graph, {0, 1, 3, Style::relayed}),
              (NetworkMap::WeightLabel{"3", NamedColour::orange, {200, 143}}))
        << "full orange, 7 points above the midpoint";
    // A weight of 1 gets no label whatever the style, and a mesh edge gets none whatever its
    // weight.
    EXPECT_EQ(NetworkMap::weightLabel(graph, {0, 1, 1, Style::relayed}), std::nullopt);
    EXPECT_EQ(NetworkMap::weightLabel(graph, {0, 1, 5, Style::mesh}), std::nullopt);
    EXPECT_EQ(NetworkMap::weightLabel(graph, {1, 0, 2, Style::linked})->colour, NamedColour::cyan);
}

TEST_F(NetworkMapTest, NodeLooksLabelsAndLegend) {
    const NetworkGraph::Node course = courseNode(10, 20, 13.5, 4);
    // A course is the one kind here with its own opacity and last value, 0.3 and 2; the kinds in
    // the list below share 0.9 and 1 and differ by colour alone.
    EXPECT_EQ(NetworkMap::look(course), (NetworkMap::NodeLook{NamedColour::purple, 0.3, 2}));
    const std::vector<std::pair<Kind, NamedColour>> kinds{
        {Kind::me, NamedColour::white},   {Kind::server, NamedColour::yellow},
        {Kind::relay, NamedColour::cyan}, {Kind::tool, NamedColour::gray},
        {Kind::node, NamedColour::gray},  {Kind::rider, NamedColour::green},
        {Kind::bot, NamedColour::orange},
    };
    for (const auto& [kind, colour] : kinds) {
        NetworkGraph::Node node = course;
        node.kind = kind;
        EXPECT_EQ(NetworkMap::look(node), (NetworkMap::NodeLook{colour, 0.9, 1}));
    }
    EXPECT_EQ(NetworkMap::labelTop(course), (NetworkGraph::Point{10, 36.5}));
    EXPECT_EQ(NetworkMap::detailTop(course), (NetworkGraph::Point{10, 50.5}));

    std::vector<std::string> texts;
    for (const auto& entry : NetworkMap::legend())
        texts.push_back(entry.text);
    // The order matters as well as the words, for the two checks below pick entries by index.
    EXPECT_EQ(texts, (std::vector<std::string>{"Rovan Server", "rovan-relay", "Course", "Rider", "Bot",
                                               "Direct", "Through a relay", "A server's links"}));
    using Mark = NetworkMap::LegendEntry::Mark;
    EXPECT_EQ(NetworkMap::legend()[4], (NetworkMap::LegendEntry{Mark::dot, NamedColour::orange, "Bot"}));
    EXPECT_EQ(NetworkMap::legend()[6],
              (NetworkMap::LegendEntry{Mark::bar, NamedColour::orange, "Through a relay"}));
}

// Both queues run only when drained, so a test can stop a round between the build and the storing
// of its graph. The members outlive a feed made inside a test body, which the captured `this` and
// the queue references rely on.
class NetworkGraphFeedTest : public NetworkMapTest {
protected:
    // Called by the feed once at the start of each round. The count of reads therefore tells how
    // many rounds began, including one whose graph is later dropped.
    NetworkGraphFeed::Input read() {
        ++reads;
        return {peers, mine};
    }

    std::vector<rovancore::PeerSnapshot> peers;
    std::set<voveravu::Bytes> mine;
    int reads = 0;
    voveravu::ManualQueue main;
    voveravu::ManualQueue builder;
};

TEST_F(NetworkGraphFeedTest, BuildsOnTheBuilderFromCopiesAndStoresOnTheMainQueue) {
    peers = {rovantest::riderPeer(1, 5), rovantest::riderPeer(2, 5)};
    NetworkGraphFeed feed(main, builder, [this] { return read(); });
    int graphs = 0;
    feed.setOnGraph([&] { ++graphs; });
    EXPECT_EQ(feed.graph(), (NetworkGraph{{}, {}, "Listening\u2026"}));
    EXPECT_EQ(feed.size(), (NetworkGraph::Size{900, 640}));

    feed.start();
    EXPECT_EQ(reads, 1) << "the first round starts at once";
    EXPECT_TRUE(feed.busy());
    // drain() returns how many jobs it ran, so 0 shows that the main queue holds nothing yet.
    EXPECT_EQ(main.drain(), 0) << "nothing comes back before the builder ran";
    peers.clear(); // the model goes on; the round works on its copy
    ASSERT_EQ(builder.drain(), 1);
    EXPECT_EQ(feed.graph().summary, "Listening\u2026") << "stored only on the main queue";
    ASSERT_EQ(main.drain(), 1);
    EXPECT_EQ(graphs, 1);
    EXPECT_FALSE(feed.busy());
    EXPECT_EQ(feed.graph(),
              NetworkGraph::overview(std::vector{rovantest::riderPeer(1, 5), rovantest::riderPeer(2, 5)}, {},
                                     {900, 640}));

    // The size is taken by the next round; a tick while a round is under way starts none.
    feed.setSize({1300, 900});
    // The first tick starts the round and reads the peers; the second finds it still under way.
    // That makes two reads in all, with the one from start().
    feed.tick();
    feed.tick();
    EXPECT_EQ(reads, 2);
    builder.drain();
    main.drain();
    // The peers were cleared above, so this round sees nobody and only the size tells its graph
    // from an empty one at 900 by 640.
    EXPECT_EQ(feed.graph(), NetworkGraph::overview({}, {}, {1300, 900}));
}

TEST_F(NetworkGraphFeedTest, AFocusChangeStartsARoundAtOnceAndDropsTheOlderOne) {
    peers = {rovantest::riderPeer(1, 5)};
    NetworkGraphFeed feed(main, builder, [this] { return read(); });
    feed.start();
    // Unlike a tick, a new focus doesn't wait for the running round: it reads the peers again at
    // once. The overview's graph, still to come, must not replace the course's.
    feed.setFocus(5); // the overview's round is still under way
    EXPECT_EQ(reads, 2);
    feed.setFocus(5);
    EXPECT_EQ(reads, 2) << "the same focus changes nothing";
    builder.drain();
    main.drain();
    EXPECT_EQ(feed.graph(), NetworkGraph::course(5, peers, {}, {900, 640}));

    // A focused course whose riders all leave stays focused.
    peers.clear();
    feed.tick();
    builder.drain();
    main.drain();
    EXPECT_EQ(feed.focus(), 5);
    EXPECT_EQ(feed.graph().summary, "Tops Climb: 0 riders \u00B7 0 links between them heard");

    // Clearing the focus starts a round too, with no tick needed.
    feed.setFocus(std::nullopt);
    builder.drain();
    main.drain();
    EXPECT_EQ(feed.graph().summary, "Nobody else heard yet.");
}

TEST_F(NetworkGraphFeedTest, OwnNodesAreLeftOutAndAGoneFeedDropsItsLastGraph) {
    peers = {rovantest::riderPeer(1, 5), rovantest::riderPeer(2, 5)};
    mine = {rovantest::riderKey(2)};
    {
        NetworkGraphFeed feed(main, builder, [this] { return read(); });
        feed.start();
        builder.drain();
        main.drain();
        // Two riders share course 5, but the second one's key is in `mine`, so one is counted.
        EXPECT_EQ(feed.graph().nodes.at(1).detail, "1 rider");
        feed.tick();
        // The build is done and its graph waits on the main queue when the feed goes at the end of
        // this block. The waiting job must notice that and touch no member of the feed.
        builder.drain();
    }
    EXPECT_EQ(main.drain(), 1) << "the graph comes back to nobody, harmlessly";
}

TEST_F(NetworkGraphFeedTest, RunsOnAWorkerThread) {
    peers = {rovantest::riderPeer(1, 5)};
    monitor::WorkerThread worker;
    // Declared after the worker, so it is destroyed first and the thread outlives the feed that
    // posts to it.
    NetworkGraphFeed feed(main, worker, [this] { return read(); });
    feed.start();
    // The empty job runs behind the build, so once sync() returns the graph is waiting on the main
    // queue and the assert below doesn't depend on timing.
    worker.sync([] {}); // the build ran and handed its graph to the main queue
    ASSERT_EQ(main.drain(), 1);
    EXPECT_EQ(feed.graph(), NetworkGraph::overview(peers, {}, {900, 640}));
}

} // namespace
