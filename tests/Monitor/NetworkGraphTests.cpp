/*
 * Checks the graph built from peer snapshots in its two views: the overview, with this server in
 * the middle, and the view of one course. Both views take the peers, the keys of the operator's
 * own nodes and a canvas size, and return nodes, edges and a summary. Edges name nodes by index,
 * so the node order matters: the centre comes first, then servers and courses in the overview, or
 * riders and servers in the course view. Tests therefore assert the kinds or the node count before
 * they index. The course names and the lap come from fixture packs loaded once for the suite.
 */
#include "Monitor/NetworkGraph.hpp"
#include "RovanCore/Courses/MapLap.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

using monitor::NetworkGraph;
using rovancore::PeerSnapshot;
using Kind = NetworkGraph::Kind;
using Style = NetworkGraph::Style;
using rovantest::riderKey;
using rovantest::serverKey;
using rovantest::serverPeer;

namespace {

constexpr double pi = std::numbers::pi;
// The middle lies 10 above half the height, 640 / 2 - 10 = 310, and R is half the height less 50,
// 320 - 50 = 270. Positions elsewhere in these tests are worked out from these figures.
const NetworkGraph::Size canvas{900, 640}; // mid (450, 310), R = 270
const NetworkGraph::Point mid{450, 310};

// The fixture packs give course 5 the name "Tops Climb"; courses 7 and 12 have no design.
class NetworkGraphTest : public testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. Without the packs, course 5
    // would have neither its name nor its lap.
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

// A rider on a course (none: no rider state), linked directly.
PeerSnapshot graphRider(std::uint32_t n, std::optional<std::uint8_t> map = 1, bool bot = false) {
    // Course 0 and no course differ: 0 leaves a rider state whose map is 0, while an empty
    // optional removes the state altogether.
    PeerSnapshot peer = rovantest::riderPeer(n, map.value_or(0));
    if (!map) peer.state.reset();
    if (bot) peer.card->bot = true;
    return peer;
}

double distance(NetworkGraph::Point a, NetworkGraph::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The y axis points down the screen, so -pi/2 is straight above the centre and growing angles turn
// clockwise.
double angle(NetworkGraph::Point at, NetworkGraph::Point centre = mid) {
    return std::atan2(at.y - centre.y, at.x - centre.x);
}

// The kinds in node order show at which index each group starts, which the edge checks rely on.
std::vector<Kind> kinds(const NetworkGraph& g) {
    std::vector<Kind> out;
    for (const auto& node : g.nodes)
        out.push_back(node.kind);
    return out;
}

TEST_F(NetworkGraphTest, NobodyHeardLeavesThisServerAlone) {
    const auto g = NetworkGraph::overview({}, {}, canvas);
    ASSERT_EQ(g.nodes.size(), 1u);
    // The values are kind, label, detail, position, radius, course and showsLabel. This server has
    // no course to open.
    EXPECT_EQ(g.nodes[0], (NetworkGraph::Node{Kind::me, "This server", "", mid, 14, std::nullopt, true}));
    EXPECT_TRUE(g.edges.empty());
    EXPECT_EQ(g.summary, "Nobody else heard yet.");
}

TEST_F(NetworkGraphTest, RingsFollowTheCanvas) {
    struct Case {
        NetworkGraph::Size size;
        NetworkGraph::Point mid;
        double base; // R
    };
    const Case cases[] = {
        {{900, 640}, {450, 310}, 270},
        {{1300, 900}, {650, 440}, 400},
        {{200, 200}, {100, 90}, 80}, // small canvases keep R at 80
        {{120, 40}, {60, 10}, 80},
    };
    // The rider stands between the two servers in the input, yet the servers come out together and
    // ahead of the course node.
    const std::vector<PeerSnapshot> peers{serverPeer(1, "Alpha"), graphRider(1, 0), serverPeer(2, "Beta")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width);
        const auto g = NetworkGraph::overview(peers, {}, c.size);
        ASSERT_EQ(kinds(g), (std::vector{Kind::me, Kind::server, Kind::server, Kind::course}));
        EXPECT_EQ(g.nodes[0].at, c.mid);
        // In the overview the servers lie on an inner ring at 0.42 R and the courses on an outer
        // one at 0.86 R.
        EXPECT_NEAR(distance(g.nodes[1].at, c.mid), 0.42 * c.base, 1e-9);
        EXPECT_NEAR(distance(g.nodes[3].at, c.mid), 0.86 * c.base, 1e-9);
        const auto v = NetworkGraph::course(0, peers, {}, c.size);
        ASSERT_EQ(kinds(v), (std::vector{Kind::course, Kind::rider, Kind::server, Kind::server}));
        EXPECT_EQ(v.nodes[0].at, c.mid);
        // In the course view the riders take 0.66 R and the servers 0.98 R, so here the servers
        // are outermost.
        EXPECT_NEAR(distance(v.nodes[1].at, c.mid), 0.66 * c.base, 1e-9);
        EXPECT_NEAR(distance(v.nodes[2].at, c.mid), 0.98 * c.base, 1e-9);
    }
    // The worked figures of the 900 x 640 canvas.
    const auto g = NetworkGraph::overview(peers, {}, canvas);
    // With R = 270: 0.42 gives 113.4, 0.86 gives 232.2, 0.66 gives 178.2 and 0.98 gives 264.6.
    EXPECT_NEAR(distance(g.nodes[1].at, mid), 113.4, 1e-9);
    EXPECT_NEAR(distance(g.nodes[3].at, mid), 232.2, 1e-9);
    const auto v = NetworkGraph::course(0, peers, {}, canvas);
    EXPECT_NEAR(distance(v.nodes[1].at, mid), 178.2, 1e-9);
    EXPECT_NEAR(distance(v.nodes[2].at, mid), 264.6, 1e-9);
}

TEST_F(NetworkGraphTest, FirstServerAboveFirstCourseATurnFurther) {
    // Course 3 is heard first and has three riders, as many as course 2, so neither input order
    // nor size can put course 2 ahead.
    const std::vector peers{serverPeer(1, "Alpha"), serverPeer(2, "Beta"), graphRider(1, 3),
                            graphRider(2, 3),       graphRider(3, 3),      graphRider(4, 2),
                            graphRider(5, 2),       graphRider(6, 2)};
    const auto g = NetworkGraph::overview(peers, {}, canvas);
    ASSERT_EQ(kinds(g), (std::vector{Kind::me, Kind::server, Kind::server, Kind::course, Kind::course}));
    EXPECT_NEAR(g.nodes[1].at.x, 450, 1e-9);
    // Above means a smaller y, hence the subtraction.
    EXPECT_NEAR(g.nodes[1].at.y, 310 - 113.4, 1e-9);
    EXPECT_NEAR(angle(g.nodes[2].at), pi / 2, 1e-9); // the second of two servers straight below
    // Equal counts: the smaller course index first, 0.35 rad clockwise from straight above.
    EXPECT_EQ(g.nodes[3].course, 2);
    EXPECT_EQ(g.nodes[4].course, 3);
    // -pi/2 + 0.35 is -1.2208. The second of two courses lies half a turn on, at 1.9208, still
    // inside the range of atan2, so no wrapping is needed.
    EXPECT_NEAR(angle(g.nodes[3].at), -1.2207963267948965, 1e-12);
    EXPECT_NEAR(angle(g.nodes[4].at), -pi / 2 + 0.35 + pi, 1e-12);
}

TEST_F(NetworkGraphTest, MergeKeepsOnePeerPerKeyCompletedByLaterCopies) {
    // This first copy lacks a state and a link, and its reach list is the shorter one. These are
    // the gaps a later copy may fill.
    PeerSnapshot watched = graphRider(1, std::nullopt);
    watched.connected = false;
    watched.reaches = {riderKey(2)};
    watched.rtt = 0.05;
    PeerSnapshot relayed = graphRider(1, 4);
    relayed.card->name = "Renamed";
    relayed.connected = true;
    relayed.viaRelay = true;
    relayed.relay = serverKey(9);
    relayed.archives = true;
    relayed.reaches = {riderKey(2), riderKey(3)};
    relayed.rtt = 0.2;
    PeerSnapshot cardless = graphRider(5);
    cardless.card.reset();
    // Five snapshots go in and two peers come out: the cardless one is dropped, rider 6 is in the
    // set of own keys, and the two copies of rider 1 become one. The result keeps the order in
    // which keys were first seen.
    const auto merged = NetworkGraph::merge(
        std::vector{watched, cardless, graphRider(6), relayed, graphRider(7)}, {riderKey(6)});
    ASSERT_EQ(merged.size(), 2u);
    const PeerSnapshot& one = merged[0];
    EXPECT_EQ(one.key, riderKey(1));
    EXPECT_EQ(one.card->name, "Rider1"); // fields other than the completed ones stay as first seen
    EXPECT_EQ(one.rtt, 0.05);
    ASSERT_TRUE(one.state);
    EXPECT_EQ(one.state->map, 4);
    // The first copy was not connected, so the link comes from the later one together with its
    // relay flag and relay key.
    EXPECT_TRUE(one.connected);
    EXPECT_TRUE(one.viaRelay);
    EXPECT_EQ(one.relay, serverKey(9));
    EXPECT_TRUE(one.archives);
    // The longer list replaces the shorter one.
    EXPECT_EQ(one.reaches, (std::vector{riderKey(2), riderKey(3)}));
    EXPECT_EQ(merged[1].key, riderKey(7));

    // A connected first copy keeps its own link; a list of the same length is not replaced.
    PeerSnapshot first = graphRider(1);
    // Key 8 is missing from the longer list, which shows below that lists are swapped whole and
    // not joined: the result is 2 and 3, without 8.
    first.reaches = {riderKey(8)};
    const auto kept = NetworkGraph::merge(std::vector{first, relayed}, {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0].viaRelay);
    EXPECT_FALSE(kept[0].relay);
    EXPECT_EQ(kept[0].reaches, (std::vector{riderKey(2), riderKey(3)}));
    // Now both lists hold one key, and the first seen stays.
    relayed.reaches = {riderKey(2)};
    EXPECT_EQ(NetworkGraph::merge(std::vector{first, relayed}, {})[0].reaches,
              std::vector<voveravu::Bytes>{riderKey(8)});
}

TEST_F(NetworkGraphTest, OwnNodesCardlessPeersAndObserversLeaveNoTrace) {
    PeerSnapshot cardless = graphRider(2, 5);
    cardless.card.reset();
    // Its name and card would make this an ordinary server node. It disappears because its key is
    // in the set of own nodes.
    PeerSnapshot watcher = serverPeer(3, "Rovan Server");
    PeerSnapshot observer = graphRider(4, 5);
    observer.card->role = rovanwire::PeerCard::Role::observer;
    const std::vector peers{cardless, watcher, observer};
    const std::set<voveravu::Bytes> mine{serverKey(3)};
    // Whole graphs are compared, so a leftover node, edge or count in the summary would show.
    EXPECT_EQ(NetworkGraph::overview(peers, mine, canvas), NetworkGraph::overview({}, {}, canvas));
    const auto v = NetworkGraph::course(5, peers, mine, canvas);
    // Two of the peers claim course 5, yet just the course node in the middle remains.
    EXPECT_EQ(v.nodes.size(), 1u);
    EXPECT_EQ(v.summary, "Tops Climb: 0 riders \u00B7 0 links between them heard");
}

TEST_F(NetworkGraphTest, ServersSortByNameAndShowTheirKind) {
    // The doubled and trailing spaces are cleaned from the label, as the expected "Zeta hub"
    // shows.
    PeerSnapshot ledger = serverPeer(1, "Zeta  hub ", "tool");
    ledger.archives = true;
    ledger.connected = false;
    PeerSnapshot viaRelay = serverPeer(2, "Rovan relay 2", std::nullopt);
    viaRelay.viaRelay = true;
    viaRelay.relay = serverKey(9);
    const std::vector peers{ledger, viaRelay, serverPeer(3, "Rovan Server B", std::nullopt),
                            serverPeer(4, "Caf\u00E9", "gateway"), serverPeer(5, "Cafe\u0301", "server")};
    const auto g = NetworkGraph::overview(peers, {}, canvas);
    // By code points ("S" before "r"); canonically equal names keep their merged order.
    ASSERT_EQ(g.nodes.size(), 6u);
    // By raw code points the plain e of the second spelling would sort before U+00E9 and swap the
    // two. They count as equal names, so peer 4 stays ahead of peer 5. A "gateway" becomes
    // Kind::node, and the two peers without a stated kind still come out as a server and a relay.
    const std::vector<std::pair<Kind, std::string>> expected{
        {Kind::me, "This server"},        {Kind::node, "Caf\u00E9"},      {Kind::server, "Cafe\u0301"},
        {Kind::server, "Rovan Server B"}, {Kind::relay, "Rovan relay 2"}, {Kind::tool, "Zeta hub"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g.nodes[i].kind, expected[i].first) << i;
        EXPECT_EQ(g.nodes[i].label, expected[i].second) << i;
        // The archives flag alone fills the detail; other servers leave it empty.
        EXPECT_EQ(g.nodes[i].detail, i == 5 ? "keeps the ledger" : "") << i;
        if (i > 0) {
            EXPECT_EQ(g.nodes[i].radius, 10);
        }
    }
    // An edge to every connected server, dashed when a relay carries the link.
    EXPECT_EQ(g.edges, (std::vector<NetworkGraph::Edge>{{0, 1, 1, Style::direct},
                                                        {0, 2, 1, Style::direct},
                                                        {0, 3, 1, Style::direct},
                                                        {0, 4, 1, Style::relayed}}));
    // The ledger is not connected and so has no edge above, but it still counts among the 5.
    EXPECT_EQ(g.summary, "0 riders \u00B7 on 0 courses \u00B7 5 other servers and relays");
}

TEST_F(NetworkGraphTest, OverviewTexts) {
    struct Case {
        const char* why;
        std::vector<PeerSnapshot> peers;
        std::string detail; // of the first course node
        std::string summary;
    };
    PeerSnapshot a = graphRider(1, 0), b = graphRider(2, 0);
    // Each rider lists the other, which makes one link and not two. The rider's own key and the
    // server's key in these lists add nothing.
    a.reaches = {riderKey(2), riderKey(1)};
    b.reaches = {riderKey(1), serverKey(1)};
    PeerSnapshot self = graphRider(3, 0);
    self.reaches = {riderKey(3)};
    // Riders on course 0 or without a state get a course node, but the summary does not count it
    // as a course. Bots are counted apart from riders, and the bot and link parts vanish when
    // their count is zero, whereas "0 riders" stays.
    const Case cases[] = {
        {"stateless rider",
         {serverPeer(1, "S"), graphRider(1, std::nullopt)},
         "1 rider",
         "1 rider \u00B7 on 0 courses \u00B7 1 other server or relay"},
        {"bots",
         {graphRider(1, 5), graphRider(2, 5, true), graphRider(3, 5, true)},
         "1 rider \u00B7 2 bots",
         "1 rider and 2 bots \u00B7 on 1 course \u00B7 0 other servers and relays"},
        {"two servers",
         {serverPeer(1, "S"), serverPeer(2, "T")},
         "",
         "0 riders \u00B7 on 0 courses \u00B7 2 other servers and relays"},
        {"riders reaching each other",
         {a, b},
         "2 riders \u00B7 1 link",
         "2 riders \u00B7 on 0 courses \u00B7 0 other servers and relays \u00B7 1 link between riders heard"},
        // A rider listing its own key is no pair.
        {"self reach",
         {self, graphRider(4, 0)},
         "2 riders",
         "2 riders \u00B7 on 0 courses \u00B7 0 other servers and relays"},
        {"all bots on two courses",
         {graphRider(1, 5, true), graphRider(2, 7, true)},
         "0 riders \u00B7 1 bot",
         "0 riders and 2 bots \u00B7 on 2 courses \u00B7 0 other servers and relays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto g = NetworkGraph::overview(c.peers, {}, canvas);
        EXPECT_EQ(g.summary, c.summary);
        const auto course = std::find_if(g.nodes.begin(), g.nodes.end(),
                                         [](const auto& n) { return n.kind == Kind::course; });
        // A graph without a course node is compared as an empty detail, as in the case with
        // servers alone.
        EXPECT_EQ(course == g.nodes.end() ? "" : course->detail, c.detail);
    }
}

TEST_F(NetworkGraphTest, CourseNodesLabelAndSize) {
    std::vector<PeerSnapshot> peers{graphRider(1, std::nullopt)};
    // The key ranges, from 100 and from 300, must not overlap, or merging would join riders of the
    // two courses.
    for (std::uint32_t n = 0; n < 94; ++n)
        peers.push_back(graphRider(100 + n, 5));
    for (std::uint32_t n = 0; n < 95; ++n)
        peers.push_back(graphRider(300 + n, 7));
    const auto g = NetworkGraph::overview(peers, {}, canvas);
    ASSERT_EQ(g.nodes.size(), 4u);
    EXPECT_EQ(g.nodes[1].label, "Course 7");
    EXPECT_EQ(g.nodes[1].course, 7);
    // The radii fit 10 + 3.5 times the square root of the riders, capped at 44: 1 rider gives
    // 13.5, 94 give 43.93, and 95 would give 44.11. The two large courses thus stand on either
    // side of the cap.
    EXPECT_EQ(g.nodes[1].radius, 44);
    EXPECT_EQ(g.nodes[2].label, "Tops Climb");
    EXPECT_NEAR(g.nodes[2].radius, 43.933, 1e-3);
    // The rider without a state ends up here, under course 0.
    EXPECT_EQ(g.nodes[3].label, "Not on a course");
    EXPECT_EQ(g.nodes[3].course, 0); // a click opens course 0
    EXPECT_EQ(g.nodes[3].radius, 13.5);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(g.nodes[i].kind, Kind::course);
        EXPECT_TRUE(g.nodes[i].showsLabel);
    }
}

TEST_F(NetworkGraphTest, OverviewEdgesOfACourse) {
    PeerSnapshot hub = serverPeer(1, "Hub");
    // Of these six entries five count for course 7: riders 1, 2 and 4 once and rider 3 twice. Key
    // 99 belongs to no peer heard and is ignored.
    hub.reaches = {riderKey(1), riderKey(2), riderKey(3), riderKey(3), riderKey(99), riderKey(4)};
    PeerSnapshot quiet = serverPeer(2, "Quiet");
    quiet.connected = false;
    std::vector<PeerSnapshot> peers{hub, quiet};
    for (std::uint32_t n = 1; n <= 6; ++n)
        peers.push_back(graphRider(n, 7));
    // The hub and the quiet server fill indexes 0 and 1, so rider n sits at index 1 + n. Rider 3
    // loses its live link and adds nothing to the direct edge, but it still counts in the hub's
    // list.
    peers[2 + 2].connected = false; // rider 3
    for (std::uint32_t n : {4, 5}) {
        peers[1 + n].relay = serverKey(1); // carried by the hub
        peers[1 + n].viaRelay = true;
    }
    // The relay key is enough to make rider 6 relayed; viaRelay is not set here.
    peers[1 + 6].relay = serverKey(42); // by a relay that is not among the servers
    // A lone rider on another course gives the last edge, to node 4, and shows that edges are
    // counted for each course separately.
    peers.push_back(graphRider(7, 5));
    const auto g = NetworkGraph::overview(peers, {}, canvas);
    ASSERT_EQ(kinds(g), (std::vector{Kind::me, Kind::server, Kind::server, Kind::course, Kind::course}));
    EXPECT_EQ(g.nodes[3].course, 7);
    std::vector<NetworkGraph::Edge> edges = g.edges;
    // The relay groups' order is free.
    std::sort(edges.begin() + 2, edges.begin() + 4, [](const auto& x, const auto& y) { return x.a < y.a; });
    // An edge holds its two node indexes, the number of riders or entries it stands for, and its
    // style. One pair of nodes can have several edges, one per style.
    EXPECT_EQ(edges, (std::vector<NetworkGraph::Edge>{
                         {0, 1, 1, Style::direct},  // the hub; the quiet server has no live link
                         {0, 3, 2, Style::direct},  // riders 1 and 2
                         {0, 3, 1, Style::relayed}, // rider 6, its relay unknown: through this server
                         {1, 3, 2, Style::relayed}, // riders 4 and 5, through the hub
                         {1, 3, 5, Style::linked},  // entries of the hub's list on course 7
                         {0, 4, 1, Style::direct}}));
}

TEST_F(NetworkGraphTest, CourseViewPlacesRidersRoundTheLap) {
    const auto lap = rovancore::MapLap::ofIndex(5);
    ASSERT_TRUE(lap);
    const double length = lap->length();
    // A lap of zero length would put the lap cases at the same spot and leave nothing to tell them
    // apart.
    ASSERT_GT(length, 0);
    struct Case {
        const char* why;
        std::uint8_t map;
        float s;
        voveravu::Bytes key;
        double fraction; // of a turn clockwise from straight above
    };
    // On a lap the fraction is s / length with whole laps dropped, so 1.5 laps give 0.5. Without a
    // lap s is ignored and the first two key bytes count as one big-endian number over 65536: 0x80
    // 0x00 is 32768, or 0.5. A single byte is the low part, so 0x40 is 64 and not 16384. An empty
    // key gives 0.
    const Case cases[] = {
        {"start of the lap", 5, 0, riderKey(1), 0},
        {"a lap and a half", 5, static_cast<float>(1.5 * length), riderKey(1), 0.5},
        {"a quarter back", 5, static_cast<float>(-0.25 * length), riderKey(1), -0.25},
        {"no lap: by key", 0, 4000, voveravu::Bytes{0x80, 0x00, 0x11}, 0.5},
        {"no lap: one-byte key", 0, 0, voveravu::Bytes{0x40}, 64.0 / 65536},
        {"no lap: empty key", 0, 0, voveravu::Bytes{}, 0},
        {"no design", 12, 4000, voveravu::Bytes{0x40, 0x00}, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PeerSnapshot peer = graphRider(1, c.map);
        // The key is replaced after the rider is built. The peer is alone in the graph, so even an
        // empty key cannot clash with another.
        peer.key = c.key;
        peer.state->s = c.s;
        const auto v = NetworkGraph::course(c.map, std::vector{peer}, {}, canvas);
        ASSERT_EQ(v.nodes.size(), 2u);
        // Subtracting a quarter turn moves zero from the right-hand side to straight above.
        const double theta = c.fraction * 2 * pi - pi / 2;
        // 178.2 is the rider ring, 0.66 of R. The loose tolerance leaves room for s being a float.
        EXPECT_NEAR(v.nodes[1].at.x, 450 + 178.2 * std::cos(theta), 1e-3);
        EXPECT_NEAR(v.nodes[1].at.y, 310 + 178.2 * std::sin(theta), 1e-3);
    }
}

TEST_F(NetworkGraphTest, CourseViewNodesAndSummary) {
    PeerSnapshot a = graphRider(1, 5), b = graphRider(2, 5, true), c = graphRider(3, 5);
    a.card->name = "  Ann   Lee ";
    // Rider 1 and the bot list each other and share one edge. Rider 3 does not list rider 1, but
    // being listed by one side is enough. The own key and the unheard key 77 give none.
    a.reaches = {riderKey(2), riderKey(3), riderKey(1), riderKey(77)};
    b.reaches = {riderKey(1)};
    c.reaches = {riderKey(3)}; // itself: no link
    // Rider 4 is on course 6 and is left out, while the server is shown whatever the course.
    const auto v =
        NetworkGraph::course(5, std::vector{a, b, c, graphRider(4, 6), serverPeer(1, "S")}, {}, canvas);
    ASSERT_EQ(kinds(v), (std::vector{Kind::course, Kind::rider, Kind::bot, Kind::rider, Kind::server}));
    // The course in the middle takes radius 6 here, unlike the course nodes of the overview, which
    // grow with their riders.
    EXPECT_EQ(v.nodes[0], (NetworkGraph::Node{Kind::course, "Tops Climb", "", mid, 6, std::nullopt, true}));
    EXPECT_EQ(v.nodes[1].label, "Ann Lee");
    EXPECT_EQ(v.nodes[1].radius, 5);
    // Bots are drawn smaller than riders, 3.5 against 5.
    EXPECT_EQ(v.nodes[2].radius, 3.5);
    for (const auto& node : v.nodes) {
        // No node of this view carries a course, not even the one in the middle.
        EXPECT_FALSE(node.course);
        EXPECT_TRUE(node.detail.empty());
    }
    EXPECT_EQ(v.edges, (std::vector<NetworkGraph::Edge>{{1, 2, 1, Style::mesh}, {1, 3, 1, Style::mesh}}));
    EXPECT_EQ(v.summary, "Tops Climb: 2 riders and 1 bot \u00B7 2 links between them heard");

    EXPECT_EQ(NetworkGraph::course(0, std::vector{graphRider(1, 0), graphRider(2, 0)}, {}, canvas).summary,
              "Not on a course: 2 riders \u00B7 0 links between them heard");
    // The one rider is on another course. The servers stay in view but have nobody to link to, so
    // there are no edges.
    const auto empty = NetworkGraph::course(
        12, std::vector{graphRider(1, 5), serverPeer(1, "S"), serverPeer(2, "T")}, {}, canvas);
    EXPECT_EQ(kinds(empty), (std::vector{Kind::course, Kind::server, Kind::server}));
    EXPECT_TRUE(empty.edges.empty());
    EXPECT_EQ(empty.summary, "Course 12: 0 riders \u00B7 0 links between them heard");
}

TEST_F(NetworkGraphTest, CourseViewServerEdges) {
    PeerSnapshot hub = serverPeer(1, "Hub");
    // Rider 2 appears twice, and key 9 matches no rider in the view.
    hub.reaches = {riderKey(1), riderKey(2), riderKey(2), riderKey(3), riderKey(9)};
    std::vector<PeerSnapshot> peers{hub};
    for (std::uint32_t n = 1; n <= 4; ++n)
        peers.push_back(graphRider(n, 7));
    // The hub is at index 0, so rider n is at index n here, which is also its node index in the
    // view.
    peers[1].relay = serverKey(1); // rider 1 through the hub, even while its link is down
    peers[1].connected = false;
    peers[4].relay = serverKey(42); // rider 4 through a relay that is not a server: no edge
    // Rider 4 does the listing, yet the edge below runs from node 1 to node 4: mesh edges put the
    // lower index first.
    peers[4].reaches = {riderKey(1)};
    const auto v = NetworkGraph::course(7, peers, {}, canvas);
    ASSERT_EQ(kinds(v),
              (std::vector{Kind::course, Kind::rider, Kind::rider, Kind::rider, Kind::rider, Kind::server}));
    // The overview sums the entries of a server's list into one edge, but here each entry has its
    // own edge with a count of 1. Mesh edges come first, then the server's list, then the relayed
    // links, so rider 1 has two edges from the hub. This server is not a node in this view, so no
    // direct edges appear.
    EXPECT_EQ(v.edges, (std::vector<NetworkGraph::Edge>{{1, 4, 1, Style::mesh},
                                                        {5, 1, 1, Style::linked},
                                                        {5, 2, 1, Style::linked},
                                                        {5, 2, 1, Style::linked}, // listed twice
                                                        {5, 3, 1, Style::linked},
                                                        {5, 1, 1, Style::relayed}}));
}

TEST_F(NetworkGraphTest, CourseViewShowsAtMost300AndLabelsAtMost40) {
    struct Case {
        std::uint32_t riders;
        std::size_t shown;
        bool labels;
        std::string summary;
    };
    // The cases sit on both sides of the two limits. With 301 the summary still counts everyone
    // heard, 300 riders and 1 bot, and adds how many are shown.
    const Case cases[] = {
        {40, 40, true, "Course 7: 40 riders \u00B7 0 links between them heard"},
        {41, 41, false, "Course 7: 41 riders \u00B7 0 links between them heard"},
        {300, 300, false, "Course 7: 300 riders \u00B7 0 links between them heard"},
        {301, 300, false, "Course 7: 300 riders and 1 bot (showing 300) \u00B7 0 links between them heard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.riders);
        // Keys in descending order; of 301, the one with the smallest key is a bot.
        std::vector<PeerSnapshot> peers;
        // Counting stops at 1, so the unsigned n reaches 0 and ends the loop without wrapping
        // round.
        for (std::uint32_t n = c.riders; n >= 1; --n)
            peers.push_back(graphRider(n, 7, c.riders == 301 && n == 1));
        const auto v = NetworkGraph::course(7, peers, {}, canvas);
        // The extra node is the course in the middle; the limit applies to riders and bots alone.
        ASSERT_EQ(v.nodes.size(), 1 + c.shown);
        EXPECT_EQ(v.summary, c.summary);
        // Going from 40 to 41 takes the label from all riders at once, not just from those beyond
        // the limit. The loop starts at 1 to pass over the course node.
        for (std::size_t i = 1; i < v.nodes.size(); ++i)
            EXPECT_EQ(v.nodes[i].showsLabel, c.labels);
        if (c.riders == 301) {
            // The 300 smallest keys, in key order: rider 301 is left out.
            EXPECT_EQ(v.nodes[1].kind, Kind::bot);
            EXPECT_EQ(v.nodes[1].label, "Rider1");
            // The peers went in from the highest key down, so this holds only if they are sorted
            // before the list is cut to 300.
            EXPECT_EQ(v.nodes[300].label, "Rider300");
        }
    }
}

} // namespace
