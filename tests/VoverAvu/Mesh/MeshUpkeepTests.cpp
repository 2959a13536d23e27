#include "MeshHarness.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace mesh_test;

namespace {

PeerRecord& peerRecord(SimNode& at, SimNode& other) {
    return const_cast<PeerRecord&>(*MeshNodeTestAccess(at.node).peer(other.key()));
}

} // namespace

TEST(MeshUpkeep, TenNodesFromOneSeedLinkUp) {
    SimWorld world;
    auto& seed = world.add(NodeRole::relay);
    for (int i = 0; i < 9; ++i) {
        auto& n = world.add();
        n.node->connect({seed.transport->endpoint()});
    }
    world.run(5.0);
    // Every peer node links the seed (it relays, and each wants anchors); the seed links all nine.
    EXPECT_EQ(MeshNodeTestAccess(seed.node).linkedCount(), 9);
    for (std::size_t i = 1; i < world.nodes.size(); ++i)
        EXPECT_TRUE(MeshNodeTestAccess(world.nodes[i]->node).peer(seed.key())->linked) << i;
}

TEST(MeshUpkeep, SilentPeerIsUnlinkedAfterThirtySeconds) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    world.silence(b);
    const double heard = MeshNodeTestAccess(a.node).peer(b.key())->lastHeard;
    while (world.time < heard + 30.0 - 1e-9) {
        world.step();
        ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked) << world.time - heard;
    }
    world.time = heard + 30.0;
    MeshNodeTestAccess(a.node).maintain(world.time);
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    MeshNodeTestAccess(a.node).maintain(heard + 30.1);
    EXPECT_FALSE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
}

TEST(MeshUpkeep, WantedPeerRetriesThenGivesUp) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    world.silence(b);
    auto& p = peerRecord(a, b);
    MeshNodeTestAccess(a.node).unlink(b.key(), true);
    p.nextTry = world.time;
    MeshNodeTestAccess(a.node).reindex(b.key());
    const double start = world.time;
    std::vector<double> tries;
    std::int64_t last = 0;
    // With a 50 ms tick each wait can end one tick late, so the schedule drifts by up to a tick a try.
    for (int k = 0; k < 600; ++k) {
        const double t = start + k * 0.05;
        MeshNodeTestAccess(a.node).maintain(t);
        const auto* q = MeshNodeTestAccess(a.node).peer(b.key());
        if (q->attempts != last) {
            if (q->attempts > last) tries.push_back(t - start);
            last = q->attempts;
        }
        if (!q->wanted) {
            EXPECT_NEAR(t - start, 22, 0.6);
            break;
        }
    }
    const double expected[] = {0, 1, 2, 3, 4, 7, 10, 13, 16, 19};
    ASSERT_EQ(tries.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(tries[i], expected[i], 0.051 * static_cast<double>(i) + 0.001) << i;
}

// Trimming on a peer node with maxLinks 40: links are made up directly in the peer table.
struct TrimCase {
    int offChannel;
    int near;
    int expectedLinked;
    int anchors = 0;           // linked relays, reached directly at an address: all of them stay
    bool nearRelaying = false; // the near riders offer relaying and are reached directly too
    std::optional<bool> wantsKnownRelay = std::nullopt; // a relay known but not linked
};

class MeshTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(MeshTrim, KeepsTheBestScored) {
    const auto c = GetParam();
    SimWorld world;
    auto& a = world.add();
    a.node->setLocal(3, 100, Bytes{1});
    world.step();
    MeshNodeTestAccess node(a.node);
    std::uint16_t port = 1000;
    auto make = [&](std::uint8_t channel, float position, double lastHeard, bool relaying, bool linked) {
        PeerRecord p;
        p.key = Bytes(32);
        randomBytes(p.key);
        NodeCard card;
        card.role = channel == 0 && relaying ? NodeRole::relay : NodeRole::peer;
        p.setCard(card);
        p.linked = linked;
        p.linkedAt = world.time - 60;
        p.channel = channel;
        p.position = position;
        p.lastHeard = lastHeard;
        p.secret = LinkSecret{};
        if (relaying) {
            p.relays = true;
            p.endpoint = Endpoint::local(port++);
        }
        node.storePeer(p);
        return p.key;
    };
    std::vector<Bytes> anchors;
    for (int i = 0; i < c.anchors; ++i)
        anchors.push_back(make(0, 0, world.time - 20, true, true));
    for (int i = 0; i < c.offChannel; ++i)
        make(9, 0, world.time - i, false, true);
    for (int i = 0; i < c.near; ++i)
        make(3, 100 + static_cast<float>(i), world.time, c.nearRelaying, true);
    const Bytes known = make(0, 0, world.time - 5, true, false);
    node.chooseWanted(world.time);
    EXPECT_EQ(node.linkedCount(), c.expectedLinked);
    for (const auto& key : anchors)
        EXPECT_TRUE(node.peer(key)->linked);
    if (c.wantsKnownRelay) EXPECT_EQ(node.peer(known)->wanted, *c.wantsKnownRelay);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeshTrim,
    ::testing::Values(TrimCase{46, 0, 46},  // no trimming up to maxLinks + 6
                      TrimCase{47, 0, 40},  // 7 of 47 candidates dropped
                      TrimCase{9, 38, 46},  // 47 links, 9 candidates: 1 dropped
                      TrimCase{8, 39, 47},  // 8 candidates or fewer: none
                      TrimCase{10, 80, 80}, // both passes: the near peers stay
                      TrimCase{0, 100, 80}, // all near: the 20 farthest go
                      // Past twice maxLinks the anchors stay and the 10 farthest near riders go.
                      TrimCase{0, 88, 80, 2, true},
                      TrimCase{10, 78, 80, 2, true}, // the other candidates go first
                      // Near riders that relay are no way off the channel: a known relay is wanted,
                      // unless the node holds its anchors beyond them already.
                      TrimCase{0, 60, 60, 0, true, true}, TrimCase{0, 60, 62, 2, true, false}));

TEST(MeshPresence, IntervalsByDistanceAndPath) {
    SimWorld world;
    auto& a = world.add(NodeRole::peer, MemorySwitch::NAT::open, [](MeshConfig& c) {
        c.loopLength = [](std::uint8_t ch) { return ch == 3 ? std::optional<float>(1000) : std::nullopt; };
    });
    a.node->setLocal(3, 100, Bytes{9});
    world.step();
    PeerRecord p;
    p.linked = true;
    p.setCard(NodeCard{});
    p.endpoint = Endpoint::local(1);
    struct Case {
        std::uint8_t channel;
        float position;
        bool relayed;
        std::optional<NodeRole> role;
        std::optional<double> interval;
    };
    const Case cases[] = {
        {3, 130, false, std::nullopt, 0.25},      {3, 990, false, std::nullopt, 0.5}, // 110 around the loop
        {3, 700, false, std::nullopt, 1.5},       {4, 130, false, std::nullopt, 6.0},
        {4, 130, true, std::nullopt, 12.0},       {3, 130, true, std::nullopt, 3.0},
        {3, 130, false, NodeRole::observer, 2.0}, {3, 130, false, NodeRole::relay, 10.0},
    };
    for (const auto& c : cases) {
        PeerRecord q = p;
        q.channel = c.channel;
        q.position = c.position;
        if (c.relayed) q.relay = Bytes(32, 1);
        if (c.role) {
            NodeCard card = *q.aside().card;
            card.role = *c.role;
            q.setCard(card);
        }
        EXPECT_EQ(MeshNodeTestAccess(a.node).presenceInterval(q), c.interval)
            << int(c.channel) << " " << c.position;
    }
    PeerRecord unlinked = p;
    unlinked.linked = false;
    EXPECT_FALSE(MeshNodeTestAccess(a.node).presenceInterval(unlinked));
}

TEST(MeshPresence, UpdatesReachLinkedPeersAndStaleOnesAreDropped) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    a.node->setLocal(3, 100, Bytes{1, 2, 3});
    b.node->setLocal(3, 130, Bytes{4});
    world.run(0.6);
    const auto* seen = MeshNodeTestAccess(b.node).peer(a.key());
    ASSERT_TRUE(seen->aside().presence);
    EXPECT_EQ(*seen->aside().presence, (Bytes{1, 2, 3}));
    EXPECT_EQ(seen->channel, 3);
    EXPECT_EQ(seen->position, 100.0f);
    // Count frames: at 0.25 s intervals, four or five in a second of 50 ms ticks.
    const auto counter = seen->presenceCounter;
    a.node->setLocal(3, 105, Bytes{7});
    world.run(0.3);
    EXPECT_EQ(*MeshNodeTestAccess(b.node).peer(a.key())->aside().presence, Bytes{7});
    EXPECT_GT(MeshNodeTestAccess(b.node).peer(a.key())->presenceCounter, counter);

    auto& rec = peerRecord(b, a);
    const Bytes good = *fromHex("0342c80000"
                                "aa");
    rec.aside().presence.reset();
    MeshNodeTestAccess(b.node).receivePresence(good, 10, a.key());
    EXPECT_EQ(rec.position, 100.0f);
    MeshNodeTestAccess(b.node).receivePresence(*fromHex("0342c90000"), 9, a.key()); // reordered: dropped
    EXPECT_EQ(rec.position, 100.0f);
    MeshNodeTestAccess(b.node).receivePresence(*fromHex("037fc00000"), 11, a.key()); // not a number
    EXPECT_EQ(rec.position, 100.0f);
    MeshNodeTestAccess(b.node).receivePresence(*fromHex("0342c8"), 12, a.key()); // too short
    MeshNodeTestAccess(b.node).receivePresence(*fromHex("0342c80000"), 13, a.key());
    EXPECT_TRUE(rec.aside().presence->empty());
}
