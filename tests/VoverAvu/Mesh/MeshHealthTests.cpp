/*
 * Feeds a simulated node hand-made reports, records and clock times through MeshNodeTestAccess and
 * checks the health and snapshot it gives back. The first three tests never step the world, so no
 * upkeep runs between input and reading. The last one steps it, because it measures how the making
 * of rows spreads over ticks.
 */
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mesh_test;

namespace {

Endpoint pub(int host, int port = 6881) {
    return Endpoint::fromV4(0x2E000000u | static_cast<std::uint32_t>(host), static_cast<std::uint16_t>(port));
}

Bytes reporter(int i) {
    // The fill byte alone tells reporters apart, so numbers must stay within 0 to 255: 256 would
    // give the same key as 0.
    return Bytes(32, static_cast<std::uint8_t>(i));
}

} // namespace

TEST(MeshHealth, NATKindFromReports) {
    struct Case {
        std::vector<std::pair<int, int>> votes; // (endpoint port, reporter)
        NATKind expected;
    };
    // One reporter is not enough to decide, and some dissent is tolerated: four of five agreeing
    // is still easy, three of five is strict.
    const Case cases[] = {
        {{{1, 1}, {1, 2}}, NATKind::easy},
        {{{1, 1}, {2, 2}, {3, 3}}, NATKind::strict},
        {{{1, 1}}, NATKind::unknown},
        {{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}, NATKind::easy},
        {{{1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}, NATKind::strict},
    };
    for (const auto& c : cases) {
        SimWorld world;
        auto& a = world.add();
        for (const auto& [port, who] : c.votes)
            MeshNodeTestAccess(a.node).noteSeen(pub(9, port), reporter(who));
        EXPECT_EQ(MeshNodeTestAccess(a.node).natKind(), c.expected);
    }
    // IPv6 and private reports never count.
    SimWorld world;
    auto& a = world.add();
    // Three reporters naming three endpoints would resemble the strict case above if they counted.
    MeshNodeTestAccess(a.node).noteSeen(*Endpoint::fromText("[2001:db8::1]:1"), reporter(1));
    MeshNodeTestAccess(a.node).noteSeen(*Endpoint::fromText("[2001:db8::2]:1"), reporter(2));
    MeshNodeTestAccess(a.node).noteSeen(*Endpoint::fromText("10.0.0.1:1"), reporter(3));
    EXPECT_EQ(MeshNodeTestAccess(a.node).natKind(), NATKind::unknown);
}

TEST(MeshHealth, StatesOverTime) {
    SimWorld world;
    auto& a = world.add();
    const double start = world.time;
    // Sets the clock outright, counted from the start and not from the last call, and does not
    // tick the node.
    const auto stateAt = [&](double t) {
        world.time = start + t;
        return MeshNodeTestAccess(a.node).health().state;
    };
    EXPECT_EQ(stateAt(11), NetHealth::State::starting);
    EXPECT_EQ(stateAt(15), NetHealth::State::searching);
    EXPECT_EQ(stateAt(21), NetHealth::State::blocked);
    MeshNodeTestAccess(a.node).receive(Bytes{0x00}, pub(3)); // something from a public address
    // The clock reads 21 s as it did for blocked, so the datagram alone accounts for the change.
    EXPECT_EQ(stateAt(21), NetHealth::State::searching);
}

TEST(MeshHealth, SnapshotRowsAndClockOffset) {
    SimWorld world;
    auto& a = world.add();
    const auto row = [&](double offset, NodeRole role, bool linked, double heardAgo) {
        PeerRecord p;
        p.key = Bytes(32);
        // The table's size gives the rows first bytes 1 to 7; under equal keys a later row would
        // replace an earlier one.
        p.key[0] = static_cast<std::uint8_t>(MeshNodeTestAccess(a.node).peers().size() + 1);
        p.setCard(NodeCard{role, "test", "x", 0, {}});
        p.linked = linked;
        p.aside().offset = offset;
        p.lastHeard = world.time - heardAgo;
        MeshNodeTestAccess(a.node).storePeer(p);
    };
    row(0.2, NodeRole::peer, true, 0);
    row(0.4, NodeRole::peer, true, 0);
    row(5.0, NodeRole::peer, true, 0);
    row(700, NodeRole::peer, true, 0);
    row(3.0, NodeRole::observer, true, 0);
    row(0, NodeRole::peer, false, 59);
    row(0, NodeRole::peer, false, 61);
    MeshNodeTestAccess(a.node).publishSnapshot(world.time);
    const auto s = a.node->snapshot();
    // Four peers and the observer are linked; the unlinked peer heard 59 s ago makes the sixth
    // row, and the one heard 61 s ago is left out.
    EXPECT_EQ(s.linked, 5);
    EXPECT_EQ(s.peers.size(), 6u);
    // The offset of 700 and the observer's 3.0 do not count: with 3.0 among them the result would
    // be 1.5.
    EXPECT_NEAR(s.clockOffset, 0.2, 1e-12); // the upper middle of 0.2, 0.4, 5.0, halved
    EXPECT_EQ(s.relay.seats, 4);
}

// A snapshot needing more rows than a tick makes waits while they are made; the snapshot before it
// stands meanwhile, and none is ever published with part of its rows.
TEST(MeshHealth, ASnapshotWaitsForItsRowsAFewATick) {
    SimWorld world;
    auto& a =
        world.add(NodeRole::relay, MemorySwitch::NAT::open, [](MeshConfig& c) { c.tuning.rowsPerTick = 10; });
    for (int tick = 0; tick < 6; ++tick)
        world.step();
    ASSERT_EQ(a.node->snapshot().peers.size(), 0u);
    for (std::uint8_t i = 0; i < 35; ++i) {
        PeerRecord p;
        p.key = Bytes(32, i);
        p.setCard(NodeCard{NodeRole::peer, "test", "x", 0, {}});
        // The other thirty show only because they were just heard; the 12 ticks below last 0.6 s,
        // too short for them to age out.
        p.linked = i < 5;
        p.lastHeard = world.time;
        MeshNodeTestAccess(a.node).storePeer(p);
    }
    std::vector<std::size_t> shown;
    for (int tick = 0; tick < 12; ++tick) {
        world.step();
        shown.push_back(a.node->snapshot().peers.size());
    }
    // 35 rows are made 10 a tick, so the first snapshot with them comes on the fourth tick (or the
    // next, when the snapshot's period has not yet passed by then).
    for (std::size_t size : shown)
        EXPECT_TRUE(size == 0 || size == 35) << size;
    EXPECT_EQ(shown.back(), 35u);
    // Counts from zero, so 3 is the fourth tick; if 35 never appeared this would be 12 and fail
    // the upper bound.
    const auto first = std::find(shown.begin(), shown.end(), 35u) - shown.begin();
    EXPECT_GE(first, 3);
    EXPECT_LE(first, 4);
}
