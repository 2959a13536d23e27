#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

using namespace mesh_test;

namespace {

// A record whose aside part has every kind of field set.
PeerRecord fullRecord() {
    PeerRecord p;
    p.key = Bytes(32, 7);
    p.setCard(NodeCard{NodeRole::relay, "net", "app", 3, toBytes("profile")});
    p.aside().source = "pex";
    p.aside().learnedFrom = Bytes(32, 8);
    p.aside().reaches[Bytes(32, 9)] = 12;
    p.aside().candidates = {Endpoint::fromV4(0x2F000001u, 6881)};
    p.aside().via = {Bytes(32, 10)};
    p.aside().failedRelays = std::set<Bytes>{Bytes(32, 11)};
    p.aside().theirExchange = Bytes(32, 12);
    p.aside().secretMine = Bytes(32, 13);
    p.aside().rtt = 0.25;
    p.aside().offset = -1.5;
    p.aside().presence = toBytes("presence");
    p.aside().shown = PeerRecord::Shown{Bytes(32, 14), Endpoint::fromV4(0x2F000002u, 6881), true};
    p.aside().unproven = PeerRecord::Unproven{Endpoint::fromV4(0x2F000003u, 6881), 10, 20};
    p.aside().check = PeerRecord::PathCheck{Endpoint::fromV4(0x2F000004u, 6881), Bytes(8, 15), 5};
    return p;
}

void expectAsideOf(const PeerRecord& p, const PeerRecord& model) {
    const auto &a = p.aside(), &m = model.aside();
    EXPECT_EQ(a.card, m.card);
    EXPECT_EQ(p.role(), model.role());
    EXPECT_EQ(a.source, m.source);
    EXPECT_EQ(a.learnedFrom, m.learnedFrom);
    EXPECT_EQ(a.reaches, m.reaches);
    EXPECT_EQ(a.candidates, m.candidates);
    EXPECT_EQ(a.via, m.via);
    EXPECT_EQ(a.failedRelays, m.failedRelays);
    EXPECT_EQ(a.theirExchange, m.theirExchange);
    EXPECT_EQ(a.secretMine, m.secretMine);
    EXPECT_EQ(a.rtt, m.rtt);
    EXPECT_EQ(a.offset, m.offset);
    EXPECT_EQ(a.presence, m.presence);
    EXPECT_EQ(a.shown.exchange, m.shown.exchange);
    EXPECT_EQ(a.shown.to, m.shown.to);
    EXPECT_EQ(a.shown.spread, m.shown.spread);
    ASSERT_EQ(a.unproven.has_value(), m.unproven.has_value());
    if (a.unproven) {
        EXPECT_EQ(std::tie(a.unproven->at, a.unproven->in, a.unproven->out),
                  std::tie(m.unproven->at, m.unproven->in, m.unproven->out));
    }
    ASSERT_EQ(a.check.has_value(), m.check.has_value());
    if (a.check) {
        EXPECT_EQ(std::tie(a.check->to, a.check->challenge), std::tie(m.check->to, m.check->challenge));
    }
}

} // namespace

TEST(PeerRecord, CopiesOwnTheirAsidePart) {
    const PeerRecord model = fullRecord();
    PeerRecord copy = model;
    PeerRecord assigned;
    assigned.aside().source = "seed"; // an aside part of its own, written over
    assigned = model;
    for (PeerRecord* p : {&copy, &assigned}) {
        expectAsideOf(*p, model);
        // Writing to a copy leaves the model as it was.
        p->setCard(NodeCard{NodeRole::observer, "other", "other", 0, {}});
        p->aside().reaches.clear();
        p->aside().candidates.push_back(Endpoint::fromV4(0x2F000009u, 1));
        p->aside().check->challenge[0] ^= 1;
        p->aside().presence.reset();
    }
    expectAsideOf(model, fullRecord());
    EXPECT_NE(copy.aside().card, model.aside().card);

    // A record without an aside part reads as empty and copies as one.
    const PeerRecord bare;
    const PeerRecord bareCopy = bare;
    EXPECT_FALSE(bareCopy.hasAside());
    EXPECT_FALSE(bareCopy.aside().card);
    EXPECT_TRUE(bareCopy.aside().candidates.empty());
    EXPECT_EQ(bareCopy.role(), NodeRole::peer);
    PeerRecord moved = PeerRecord(model);
    expectAsideOf(moved, model);
}

// The node copies a record, changes it and stores it back (a greeting does): nothing of the aside
// part is lost, and the stored record shares nothing with the copy it came from.
TEST(PeerRecord, StoringACopyKeepsItsAsidePart) {
    SimWorld world;
    auto& a = world.add();
    MeshNodeTestAccess access(a.node);
    PeerRecord p = fullRecord();
    p.linked = true;
    p.linkedAt = world.time;
    p.lastHeard = world.time;
    access.storePeer(p);
    PeerRecord copy = *access.peer(p.key);
    expectAsideOf(copy, p);
    copy.lastHeard += 1;
    copy.aside().via.push_back(Bytes(32, 16));
    access.storePeer(copy);
    const PeerRecord& stored = *access.peer(p.key);
    expectAsideOf(stored, copy);
    copy.aside().via.clear();
    copy.aside().card.reset();
    EXPECT_EQ(stored.aside().via.size(), 2u);
    EXPECT_TRUE(stored.aside().card);
    EXPECT_EQ(stored.role(), NodeRole::relay);
}

// Two nodes link, then one greets the other again: the greeted side copies its record, adopts the
// new greeting and stores it back, keeping what the greeting did not carry.
TEST(PeerRecord, AGreetingAgainKeepsWhatItDidNotCarry) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    MeshNodeTestAccess access(b.node);
    auto* ba = const_cast<PeerRecord*>(access.peer(a.key()));
    ASSERT_TRUE(ba && ba->linked);
    ba->aside().reaches[Bytes(32, 3)] = world.time;
    ba->aside().presence = toBytes("ride");
    ba->aside().failedRelays = std::set<Bytes>{Bytes(32, 4)};
    const PeerRecord before = *ba;
    MeshNodeTestAccess(a.node).sendHello(b.key());
    world.run(0.2);
    const PeerRecord* after = access.peer(a.key());
    ASSERT_TRUE(after && after->linked);
    EXPECT_EQ(after->aside().reaches, before.aside().reaches);
    EXPECT_EQ(after->aside().presence, before.aside().presence);
    EXPECT_EQ(after->aside().failedRelays, before.aside().failedRelays);
    EXPECT_EQ(after->aside().card, before.aside().card);
    EXPECT_EQ(after->aside().source, before.aside().source);
    EXPECT_GE(after->lastHeard, before.lastHeard);
}
