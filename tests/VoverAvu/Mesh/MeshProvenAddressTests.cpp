// Spoofed source addresses on the simulated network: nothing a node trusts, greets or answers may
// follow an address that has not shown it receives what the node sends there.
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

using namespace mesh_test;

namespace {

// A host that owns an address and answers nothing: what it receives is what a victim would get.
struct Victim {
    std::shared_ptr<MemoryTransport> host;
    explicit Victim(SimWorld& world)
        : host(world.net->makeTransport(MemorySwitch::NAT::open, false, false)) {}
    Endpoint at() const { return host->endpoint(); }
    std::int64_t received() const { return host->receivedBytes(); }
};

// A link frame as `from` would seal it to `to`, with the next counter of the link.
Bytes frameFrom(SimNode& from, SimNode& to, Wire::LinkKind kind, ByteView payload) {
    auto* link = const_cast<PeerRecord*>(MeshNodeTestAccess(from.node).peer(to.key()));
    link->counter += 1;
    return *Wire::seal(kind, payload, link->theirLink, link->counter, *link->secret);
}

struct Catalogue {
    std::uint32_t bucket = 0;
    std::vector<GossipStore::ID> ids;
};

// Sixty items of 1,000 bytes in `a`'s store, all in one time bucket. Their flood is lost: sixty at
// once are over one writer's allowance, and peers that heard them all would mute `a`.
Catalogue publishSixty(SimWorld& world, SimNode& a) {
    const double loss = world.net->loss;
    world.net->loss = 1;
    for (int i = 0; i < 60; ++i)
        a.node->publish(1, Bytes(1000, static_cast<std::uint8_t>(i)),
                        GossipItem::Scope::everywhere | GossipItem::Scope::durable, std::nullopt);
    a.queue->drain();
    world.net->loss = loss;
    Catalogue c;
    c.bucket = MeshNodeTestAccess(a.node).store().bucketOf(a.node->wallMs());
    c.ids = MeshNodeTestAccess(a.node).store().ids(c.bucket, 0);
    return c;
}

// The three questions whose answers outgrow them, in turn.
Bytes question(const Catalogue& c, int i, Wire::LinkKind& kind) {
    switch (i % 3) {
    case 0:
        kind = Wire::LinkKind::ids;
        return GossipStore::encodeRange(
            GossipStore::IDRange{c.bucket, GossipStore::firstID, GossipStore::lastID, {}}, 0);
    case 1:
        kind = Wire::LinkKind::want;
        return GossipStore::encodeWanted(c.ids, 40);
    default:
        kind = Wire::LinkKind::getPeers;
        return {};
    }
}

Endpoint portOf(const Endpoint& e, int port) {
    Endpoint out = e;
    out.port = static_cast<std::uint16_t>(port);
    return out;
}

} // namespace

TEST(MeshProvenAddress, OnlyACookieMakesASpoofableHelloProveItsSite) {
    for (const bool withCookie : {false, true}) {
        SimWorld world;
        auto& a = world.add();
        auto& b = world.add();
        world.silence(b);
        Victim v(world);
        std::optional<Bytes> cookie;
        if (withCookie) cookie = MeshNodeTestAccess(a.node).guard().cookieFor(v.at(), b.key());
        const Bytes hello = *MeshNodeTestAccess(b.node).makeHello(true, cookie, std::nullopt, false);
        world.net->forge(hello, v.at(), a.transport->endpoint(), world.time);
        world.run(0.2);
        ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())); // verified and answered either way
        // A stranger site gets 8 greetings in a burst, a proven one the ordinary per-address budget.
        int allowed = 0;
        for (int port = 1; port <= 100; ++port)
            allowed += MeshNodeTestAccess(a.node).mayGreet(portOf(v.at(), port), false) ? 1 : 0;
        EXPECT_EQ(allowed, withCookie ? 100 : 8) << withCookie;
        EXPECT_EQ(MeshNodeTestAccess::isProven(*MeshNodeTestAccess(a.node).peer(b.key()), v.at()),
                  withCookie);
    }
}

TEST(MeshProvenAddress, SilentSpoofedHelloDrawsLittle) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    world.silence(b);
    Victim v(world);
    const Bytes hello = *MeshNodeTestAccess(b.node).makeHello(true, std::nullopt, std::nullopt, false);
    const std::int64_t before = a.transport->sentBytes();
    world.net->forge(hello, v.at(), a.transport->endpoint(), world.time);
    world.run(120);
    const std::int64_t drawn = a.transport->sentBytes() - before;
    EXPECT_LE(drawn, 3 * static_cast<std::int64_t>(hello.size()));
}

TEST(MeshProvenAddress, BrokenSignatureLeavesTheNATKind) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    world.silence(b);
    Victim v(world);
    Bytes broken = *MeshNodeTestAccess(b.node).makeHello(true, std::nullopt, std::nullopt, false);
    broken.back() ^= 1;
    MeshNodeTestAccess(a.node).receive(broken, v.at());
    EXPECT_EQ(MeshNodeTestAccess(a.node).natKind(), NATKind::unknown);
    // The same greeting signed as it should be: someone reached the node unasked.
    MeshNodeTestAccess(a.node).receive(
        *MeshNodeTestAccess(b.node).makeHello(true, std::nullopt, std::nullopt, false), v.at());
    EXPECT_EQ(MeshNodeTestAccess(a.node).natKind(), NATKind::open);
}

TEST(MeshProvenAddress, DeadPortsOnOneAddressDoNotHoldUpLiveSeeds) {
    SimWorld world;
    auto& a = world.add();
    std::vector<Endpoint> seeds;
    for (int port = 1; port <= 40; ++port)
        seeds.push_back(Endpoint::fromV4(0x2F000001u, static_cast<std::uint16_t>(port))); // nobody there
    std::vector<SimNode*> live;
    for (int i = 0; i < 5; ++i) {
        live.push_back(&world.add());
        seeds.push_back(live.back()->transport->endpoint());
    }
    a.node->connect(seeds);
    world.run(5);
    for (auto* n : live) {
        const auto* p = MeshNodeTestAccess(a.node).peer(n->key());
        EXPECT_TRUE(p && p->linked);
    }
}

TEST(MeshProvenAddress, LinkedPeerForgingFramesFromAVictimDrawsOnlyChecks) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    world.link(a, b);
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    const Catalogue c = publishSixty(world, a);
    Victim v(world);
    a.tap->recording = true;
    std::int64_t forged = 0;
    for (int i = 0; i < 600; ++i) { // ten a second for a minute: questions and pings in turn
        Wire::LinkKind kind = Wire::LinkKind::ping;
        const Bytes payload = i % 4 == 3 ? Bytes(8, 0) : question(c, i, kind);
        const Bytes frame = frameFrom(b, a, kind, payload);
        forged += static_cast<std::int64_t>(frame.size());
        world.net->forge(frame, v.at(), a.transport->endpoint(), world.time);
        world.step(0.1);
    }
    // The link stays where it was proven; the victim hears nothing but the checks of its address.
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(b.key())->endpoint, b.transport->endpoint());
    std::int64_t checks = 0;
    for (const auto& [to, frame] : a.tap->frames) {
        if (to != v.at()) continue;
        EXPECT_EQ(frame.kind, Wire::LinkKind::ping);
        checks += static_cast<std::int64_t>(frame.covered.size() + frame.code.size());
    }
    EXPECT_EQ(v.received(), checks);
    EXPECT_LE(v.received(), forged / 10);
}

TEST(MeshProvenAddress, AGenuineMoveCostsOneRoundTrip) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add(NodeRole::peer, MemorySwitch::NAT::restricted);
    world.link(b, a);
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    const Endpoint old = b.transport->endpoint();
    // Both sides proved the other's address while linking (B by A's welcome, A by B's first frame
    // under a key only that address saw), so nobody had to check.
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(b.key())->proven, std::vector<Endpoint>{old});
    EXPECT_EQ(MeshNodeTestAccess(b.node).peer(a.key())->proven,
              std::vector<Endpoint>{a.transport->endpoint()});
    EXPECT_FALSE(MeshNodeTestAccess(a.node).peer(b.key())->aside().check);
    EXPECT_FALSE(MeshNodeTestAccess(b.node).peer(a.key())->aside().check);
    // The NAT gives B another address without B noticing.
    b.transport->setReachHandler(nullptr);
    world.net->move(*b.transport);
    ASSERT_NE(b.transport->endpoint(), old);
    MeshNodeTestAccess(b.node).sendPing(a.key());
    world.step();
    // A heard B from the new address, and keeps the old one until its check comes back.
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(b.key())->endpoint, old);
    world.run(0.3);
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(b.key())->endpoint, b.transport->endpoint());
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    EXPECT_TRUE(MeshNodeTestAccess(b.node).peer(a.key())->linked);
}

TEST(MeshProvenAddress, AnswersStayWithinThePeersBudget) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    for (int i = 0; i < 6; ++i) // neighbours, so that a list of peers has something in it
        world.link(world.add(), a);
    world.link(a, b);
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    const Catalogue c = publishSixty(world, a);
    ASSERT_EQ(c.ids.size(), 60u);
    world.run(1);
    const std::int64_t before = b.transport->receivedBytes();
    const double seconds = 5;
    for (int i = 0; i < static_cast<int>(190 * seconds); ++i) {
        Wire::LinkKind kind{};
        const Bytes payload = question(c, i, kind);
        MeshNodeTestAccess(b.node).sendLink(kind, payload, a.key());
        if (i % 10 == 9) world.step(10.0 / 190);
    }
    world.run(0.2);
    const std::int64_t drawn = b.transport->receivedBytes() - before;
    const auto& budget = MeshNodeTestAccess(a.node).answers();
    EXPECT_LE(drawn, static_cast<std::int64_t>(budget.burst + budget.rate * (seconds + 0.3)) + 20'000);
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
}

TEST(MeshProvenAddress, AnAddressThatProvedNothingGetsNoMoreThanCameFromIt) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    world.link(a, b);
    const Catalogue c = publishSixty(world, a);
    world.run(1);
    Victim v(world);
    // B keeps quiet on its own path for now.
    auto& quiet = const_cast<PeerRecord&>(*MeshNodeTestAccess(b.node).peer(a.key()));
    quiet.lastSent = world.time + 1000;
    // A's record of B as if B's first frame had come from the victim's address under a key that
    // proves nothing there (our exchange key had gone to other addresses too).
    PeerRecord record = *MeshNodeTestAccess(a.node).peer(b.key());
    record.endpoint = v.at();
    record.proven.clear();
    MeshNodeTestAccess(a.node).storePeer(record);
    std::int64_t forged = 0;
    for (int i = 0; i < 80; ++i) { // eight seconds: B's own upkeep would repair a longer silence
        Wire::LinkKind kind{};
        const Bytes payload = question(c, i, kind);
        const Bytes frame = frameFrom(b, a, kind, payload);
        forged += static_cast<std::int64_t>(frame.size());
        world.net->forge(frame, v.at(), a.transport->endpoint(), world.time);
        world.step(0.1);
    }
    world.run(0.2);
    EXPECT_GT(v.received(), forged / 2);
    EXPECT_LE(v.received(), forged);
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(b.key())->endpoint, v.at());
    // A short greeting in B's name from there is no shortcut to a larger welcome.
    const std::int64_t got = v.received();
    const Bytes hello = *MeshNodeTestAccess(b.node).makeHello(false, std::nullopt, std::nullopt, false);
    world.net->forge(hello, v.at(), a.transport->endpoint(), world.time);
    world.step();
    world.step();
    EXPECT_LE(v.received() - got, static_cast<std::int64_t>(hello.size()));
    // B's own frames come from its real address, which proves itself, and the link moves there
    // (once the check of the victim's address had its second).
    world.run(1);
    quiet.lastSent = 0;
    MeshNodeTestAccess(b.node).reindex(a.key());
    world.run(1);
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(b.key())->endpoint, b.transport->endpoint());
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
}
