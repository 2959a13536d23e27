#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

using namespace mesh_test;

namespace {

using NAT = MemorySwitch::NAT;

// A and B behind symmetric NATs, both linked to an open relay R; A is told of B and that R knows it.
struct RelayWorld {
    SimWorld world;
    SimNode* r;
    SimNode* a;
    SimNode* b;
    RelayWorld() {
        r = &world.add(NodeRole::relay, NAT::open);
        a = &world.add(NodeRole::peer, NAT::symmetric);
        b = &world.add(NodeRole::peer, NAT::symmetric);
        a->node->connect({r->transport->endpoint()});
        b->node->connect({r->transport->endpoint()});
        world.run(2.0);
        PeerRecord p;
        p.key = b->key();
        p.aside().via = {r->key()};
        p.wanted = true;
        p.firstSeen = world.time;
        MeshNodeTestAccess(a->node).storePeer(p);
    }
};

} // namespace

TEST(MeshRelay, SymmetricNATsLinkThroughARelay) {
    RelayWorld w;
    ASSERT_TRUE(MeshNodeTestAccess(w.a->node).peer(w.r->key())->linked);
    ASSERT_TRUE(MeshNodeTestAccess(w.b->node).peer(w.r->key())->linked);
    w.world.run(30.0);
    const auto* ab = MeshNodeTestAccess(w.a->node).peer(w.b->key());
    const auto* ba = MeshNodeTestAccess(w.b->node).peer(w.a->key());
    ASSERT_TRUE(ab && ba);
    EXPECT_TRUE(ab->linked);
    EXPECT_TRUE(ba->linked);
    EXPECT_EQ(ab->relay, w.r->key());
    EXPECT_EQ(ba->relay, w.r->key());
    // One of them took a lease after the noSeat reports its key order asks for (both learn of each
    // other from the relay's peer lists, so either may be first).
    const auto granted = [&](SimNode& n) {
        const auto& leases = MeshNodeTestAccess(n.node).leases();
        return leases.count(w.r->key()) && leases.at(w.r->key()).granted;
    };
    EXPECT_TRUE(granted(*w.a) || granted(*w.b));
    EXPECT_GE(MeshNodeTestAccess(w.r->node).seats().size(), 1u);
    EXPECT_GT(MeshNodeTestAccess(w.r->node).relayedBytes(), 0);
    // Frames go both ways: a ping from each side is answered.
    const auto rttA = MeshNodeTestAccess(w.a->node).peer(w.b->key())->aside().rtt;
    MeshNodeTestAccess(w.a->node).sendPing(w.b->key());
    MeshNodeTestAccess(w.b->node).sendPing(w.a->key());
    w.world.run(1.0);
    EXPECT_TRUE(MeshNodeTestAccess(w.b->node).peer(w.a->key())->aside().rtt);
    EXPECT_TRUE(rttA || MeshNodeTestAccess(w.a->node).peer(w.b->key())->aside().rtt);
}

TEST(MeshRelay, TheRelayHoldsItsBudget) {
    RelayWorld w;
    w.world.run(30.0);
    ASSERT_TRUE(MeshNodeTestAccess(w.a->node).peer(w.b->key())->linked);
    const auto before = MeshNodeTestAccess(w.r->node).relayedBytes();
    // A pushes 20 kB/s of gossip frames at B through the relay for a minute.
    const Bytes body(900, 1);
    for (int step = 0; step < 1200; ++step) {
        MeshNodeTestAccess(w.a->node).sendLink(Wire::LinkKind::ping, body, w.b->key());
        w.world.step();
    }
    const double perSecond =
        static_cast<double>(MeshNodeTestAccess(w.r->node).relayedBytes() - before) / 60.0;
    std::printf("relay carried %.0f bytes/s for one seat of 8000 bytes/s\n", perSecond);
    EXPECT_LE(perSecond, 8000.0 * 1.1 + 16000.0 / 60.0);
    EXPECT_GT(MeshNodeTestAccess(w.r->node).relayStats().dropped, 0);
}

TEST(RelaySeat, AdmissionKeepsAReserve) {
    RelaySeat seat(8000, 0);
    int ordinary = 0;
    for (int i = 0; i < 13; ++i)
        ordinary += seat.admit(1000, false, 0) ? 1 : 0;
    EXPECT_EQ(ordinary, 12);
    int important = 0;
    for (int i = 0; i < 5; ++i)
        important += seat.admit(1000, true, 0) ? 1 : 0;
    EXPECT_EQ(important, 4);
    EXPECT_EQ(seat.dropped, 2);
    EXPECT_TRUE(seat.admit(4000, true, 0.5));
    EXPECT_EQ(seat.carried, 20000);

    RelaySeat targets(8000, 0);
    for (int i = 0; i < 256; ++i)
        targets.noteSent(Bytes(32, static_cast<std::uint8_t>(i)), 10);
    targets.noteSent(Bytes(32, 0xEE) /* new */, 20);
    EXPECT_EQ(targets.sentTo.size(), 256u);
    targets.noteSent(Bytes(32, 5), 30);
    EXPECT_EQ(targets.sentTo.at(Bytes(32, 5)), 30);
    targets.noteSent(Bytes(32, 0xEE), 71);
    EXPECT_TRUE(targets.sentTo.count(Bytes(32, 0xEE)));

    EXPECT_TRUE(Relays::isImportant(Bytes{0xD7, 0x4C}));
    EXPECT_FALSE(Relays::isImportant(Bytes{0xD7, 0x4C, 3, 0}));
    EXPECT_TRUE(Relays::isImportant(Bytes{0xD7, 0x4C, 1, 0}));
    EXPECT_TRUE(Relays::isImportant(Bytes{0xD7, 0x4B, 3, 0}));
}

TEST(MeshRelay, SeatsAreGrantedUpToTheBudget) {
    SimWorld world;
    auto& relay = world.add(NodeRole::relay);
    std::vector<SimNode*> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(&world.add());
        clients.back()->node->connect({relay.transport->endpoint()});
    }
    world.run(2.0);
    for (auto* c : clients)
        MeshNodeTestAccess(relay.node).receiveRelayRequest(c->key());
    EXPECT_EQ(MeshNodeTestAccess(relay.node).seats().size(), 4u);
    EXPECT_EQ(MeshNodeTestAccess(relay.node).relayStats().refused, 1);
    world.run(0.2);
    int granted = 0, denied = 0;
    for (auto* c : clients) {
        const auto& leases = MeshNodeTestAccess(c->node).leases();
        if (leases.count(relay.key()) && leases.at(relay.key()).granted) ++granted;
        if (leases.count(relay.key()) && leases.at(relay.key()).refusedUntil > world.time) ++denied;
    }
    EXPECT_EQ(granted, 4);
    EXPECT_EQ(denied, 1);
    EXPECT_EQ(relay.node->snapshot().relay.taken, 4);

    // Lowering the budget to two seats: the next two renewals are denied, the two after renewed.
    relay.node->setRelayBudget(16000);
    world.step();
    std::vector<SimNode*> holders;
    for (auto* c : clients)
        if (MeshNodeTestAccess(relay.node).seats().count(c->key())) holders.push_back(c);
    ASSERT_EQ(holders.size(), 4u);
    for (auto* c : holders)
        MeshNodeTestAccess(relay.node).receiveRelayRequest(c->key());
    EXPECT_EQ(MeshNodeTestAccess(relay.node).seats().size(), 2u);
    EXPECT_EQ(MeshNodeTestAccess(relay.node).relayStats().refused, 3);
}

TEST(MeshRelay, RefusalsAndReplies) {
    SimWorld world;
    auto& relay = world.add(NodeRole::relay);
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({relay.transport->endpoint()});
    b.node->connect({relay.transport->endpoint()});
    world.run(2.0);
    Bytes payload = Bytes(32, 0x77); // a target the relay does not know
    payload.resize(44, 0);
    MeshNodeTestAccess(relay.node).receiveRelay(payload, a.key(), std::nullopt);
    MeshNodeTestAccess(relay.node).receiveRelay(Bytes(43, 0), a.key(), std::nullopt);
    world.run(0.2);
    // Neither end seated: noSeat while seats are free.
    Bytes toB = b.key();
    toB.resize(60, 0);
    world.time += 1.5;
    MeshNodeTestAccess(relay.node).receiveRelay(toB, a.key(), std::nullopt);
    world.run(0.2);
    EXPECT_EQ(MeshNodeTestAccess(a.node).leases().at(relay.key()).unseated, 1);

    // pickRelay prefers relays that offer relaying, then the faster.
    PeerRecord target;
    target.key = Bytes(32, 9);
    auto* ra = const_cast<PeerRecord*>(MeshNodeTestAccess(a.node).peer(relay.key()));
    ASSERT_TRUE(ra);
    EXPECT_EQ(MeshNodeTestAccess(a.node).pickRelay(target, {relay.key()}), relay.key());
    target.aside().failedRelays = std::set<Bytes>{relay.key()};
    EXPECT_FALSE(MeshNodeTestAccess(a.node).pickRelay(target, {relay.key()}));
}

TEST(MeshRelay, LeaseTimings) {
    SimWorld world;
    auto& relay = world.add(NodeRole::relay);
    auto& a = world.add();
    a.node->connect({relay.transport->endpoint()});
    world.run(2.0);
    const double t = world.time;
    MeshNodeTestAccess(a.node).askForSeat(relay.key(), t);
    MeshNodeTestAccess(a.node).askForSeat(relay.key(), t + 3);
    EXPECT_EQ(MeshNodeTestAccess(a.node).leases().at(relay.key()).askedAt, t);
    MeshNodeTestAccess(a.node).askForSeat(relay.key(), t + 4.5);
    EXPECT_EQ(MeshNodeTestAccess(a.node).leases().at(relay.key()).askedAt, t + 4.5);
    Bytes grant;
    appendBE<std::uint32_t>(grant, 8000);
    appendBE<std::uint16_t>(grant, 90);
    MeshNodeTestAccess(a.node).receiveRelayGrant(grant, relay.key());
    EXPECT_NEAR(MeshNodeTestAccess(a.node).leases().at(relay.key()).until, world.time + 90, 1e-9);
    MeshNodeTestAccess(a.node).receiveRelayDenied(relay.key());
    EXPECT_NEAR(MeshNodeTestAccess(a.node).leases().at(relay.key()).refusedUntil, world.time + 60, 1e-9);
    const double asked = MeshNodeTestAccess(a.node).leases().at(relay.key()).askedAt;
    MeshNodeTestAccess(a.node).askForSeat(relay.key(), world.time + 10);
    EXPECT_EQ(MeshNodeTestAccess(a.node).leases().at(relay.key()).askedAt, asked);
}

// Two seated senders push frames at B through the relay, one at four times its seat's allowance and
// one at twice it, for half a minute on the relay's real receive path: every second each seat
// carries its allowance, whatever the other sends, and neither sender loses its link or its seat
// for what went past it.
TEST(MeshRelay, AnOverloadedRelayCarriesEachSeatsShare) {
    SimWorld world;
    auto& relay = world.add(NodeRole::relay);
    auto& b = world.add();
    auto& flood = world.add();
    auto& steady = world.add();
    for (auto* n : {&b, &flood, &steady})
        n->node->connect({relay.transport->endpoint()});
    world.run(2.0);
    for (auto* n : {&flood, &steady}) {
        ASSERT_TRUE(MeshNodeTestAccess(relay.node).peer(n->key())->isDirect());
        MeshNodeTestAccess(relay.node).receiveRelayRequest(n->key());
    }
    ASSERT_EQ(MeshNodeTestAccess(relay.node).seats().size(), 2u);

    constexpr double allowance = 8000; // the seats' default
    constexpr std::size_t frame = 64;  // what each carried frame weighs on its seat
    Bytes payload = b.key();
    payload.resize(32 + frame, 5);
    const auto carried = [&](const SimNode& n) {
        const auto& seats = MeshNodeTestAccess(relay.node).seats();
        const auto it = seats.find(n.key());
        return it == seats.end() ? std::int64_t{-1} : it->second.carried;
    };
    const struct {
        SimNode* node;
        int perStep;                             // frames a 50 ms step
    } senders[] = {{&flood, 25}, {&steady, 13}}; // 500 and 260 a second against 125 a seat
    for (int second = 0; second < 30; ++second) {
        std::int64_t before[2] = {carried(flood), carried(steady)};
        for (int step = 0; step < 20; ++step) {
            for (const auto& s : senders)
                for (int i = 0; i < s.perStep; ++i)
                    MeshNodeTestAccess(s.node->node).sendLink(Wire::LinkKind::relay, payload, relay.key());
            world.step();
        }
        // The first seconds spend the two seconds' worth a fresh seat starts with.
        if (second < 3) continue;
        for (int i = 0; i < 2; ++i) {
            const std::int64_t now = carried(*senders[i].node);
            ASSERT_GE(now, 0) << "sender " << i << " lost its seat in second " << second;
            EXPECT_NEAR(static_cast<double>(now - before[i]), allowance, allowance * 0.1)
                << "sender " << i << ", second " << second;
        }
    }
    for (auto* n : {&flood, &steady}) {
        EXPECT_FALSE(MeshNodeTestAccess(relay.node).guard().isBanned(n->key(), world.time));
        EXPECT_TRUE(MeshNodeTestAccess(relay.node).peer(n->key())->isDirect());
    }
    EXPECT_TRUE(MeshNodeTestAccess(relay.node).peer(b.key())->isDirect());
    EXPECT_GT(MeshNodeTestAccess(relay.node).relayStats().dropped, 0);
}
