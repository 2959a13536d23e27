#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <thread>

using namespace mesh_test;

namespace {

struct Greeter {
    Identity id = quickIdentity();
    Bytes key() const { return Bytes(id.publicKey().begin(), id.publicKey().end()); }

    // A hello as another node would make it, padded by `pad` bytes.
    Bytes hello(const std::string& network, std::uint64_t time, std::size_t pad = 200,
                std::optional<Bytes> cookie = std::nullopt, Bytes profile = {}) const {
        Handshake hs;
        hs.card = NodeCard{NodeRole::peer, network, "", id.nonce, std::move(profile)};
        hs.exchange = Bytes(32, 9);
        hs.linkSalt = 1;
        hs.cookie = std::move(cookie);
        Bytes body = hs.encoded();
        body.resize(body.size() + pad, 0);
        return *Wire::seal(Wire::SignedKind::hello, body, id, time);
    }
};

bool admit(MeshNode& node, ByteView packet, const Endpoint& from, std::optional<Bytes> relay = std::nullopt) {
    auto s = Wire::peek(packet);
    auto hs = Handshake::fromBytes(s->payload);
    return MeshNodeTestAccess(node).admitGreeting(*s, *hs, from, relay, packet.size());
}

Endpoint at(int host, int port) {
    return Endpoint::fromV4(0x2E000000u | static_cast<std::uint32_t>(host), static_cast<std::uint16_t>(port));
}

} // namespace

TEST(MeshGuard, CheapRefusalsTouchNothing) {
    SimWorld world;
    auto& a = world.add(NodeRole::peer, MemorySwitch::NAT::open, [](MeshConfig& c) { c.powBits = 8; });
    Greeter g;
    const auto before = MeshNodeTestAccess(a.node).defenceStats();
    EXPECT_FALSE(admit(*a.node, g.hello("other", 1), at(1, 1)));
    Identity weak = quickIdentity();
    while (Identity::checkWork(weak.publicKey(), weak.nonce, 8))
        weak = quickIdentity();
    Greeter w{weak};
    EXPECT_FALSE(admit(*a.node, w.hello("test", 1), at(1, 1)));
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats(), before);
    EXPECT_EQ(MeshNodeTestAccess(a.node).greetFromKey().count(), 0);
}

TEST(MeshGuard, ProfileSizeAndRates) {
    SimWorld world;
    auto& a = world.add();
    Greeter g;
    EXPECT_TRUE(admit(*a.node, g.hello("test", 1, 200, std::nullopt, Bytes(1024, 1)), at(1, 1)));
    EXPECT_FALSE(admit(*a.node, g.hello("test", 1, 200, std::nullopt, Bytes(1025, 1)), at(1, 2)));

    // Seven hellos from one address and port in an instant: the seventh is refused.
    int admitted = 0;
    for (int i = 0; i < 7; ++i) {
        Greeter other;
        admitted += admit(*a.node, other.hello("test", 1), at(2, 5)) ? 1 : 0;
    }
    EXPECT_EQ(admitted, 6);

    // 61 ports of one host: the 61st is refused by the per-host table.
    SimWorld w2;
    auto& b = w2.add(NodeRole::relay);
    int refusedAt = -1;
    for (int port = 1; port <= 61 && refusedAt < 0; ++port) {
        Greeter other;
        if (!admit(*b.node, other.hello("test", 1), at(3, port))) refusedAt = port;
    }
    EXPECT_EQ(refusedAt, 61);
}

TEST(MeshGuard, KeyBudgetIsChargedOnlyForVerifiedGreetings) {
    SimWorld world;
    auto& a = world.add(NodeRole::relay);
    Greeter honest;
    // Forged hellos in the honest key's name (bad signatures) are admitted by the cheap checks but
    // fail verification in dispatch, which never charges the key.
    for (int i = 0; i < 50; ++i) {
        Bytes forged = honest.hello("test", 1);
        forged.back() ^= 1;
        MeshNodeTestAccess(a.node).receive(forged, at(4, 1000 + i));
    }
    EXPECT_TRUE(MeshNodeTestAccess(a.node).greetFromKey().peek(honest.key(), world.time));
    // Ten verified greetings fill the key's burst; the eleventh is refused.
    int admitted = 0;
    for (int i = 0; i < 11; ++i) {
        const Bytes h = honest.hello("test", 1);
        const bool ok = admit(*a.node, h, at(5, 2000 + i));
        if (ok) MeshNodeTestAccess(a.node).chargeGreeting(honest.key(), world.time);
        admitted += ok ? 1 : 0;
    }
    EXPECT_EQ(admitted, 10);
    EXPECT_GE(MeshNodeTestAccess(a.node).defenceStats().greetingsRefused, 1);
}

TEST(MeshGuard, CookieRoundTripAndNoAmplification) {
    SimWorld world;
    auto& a = world.add();
    Greeter g;
    // A small hello would get a larger welcome: challenged with a cookie packet instead.
    const Bytes small = g.hello("test", 77, 0);
    EXPECT_FALSE(admit(*a.node, small, at(6, 1)));
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats().cookiesSent, 1);
    const Bytes cookie = *MeshNodeTestAccess(a.node).guard().cookieFor(at(6, 1), g.key());
    EXPECT_TRUE(admit(*a.node, g.hello("test", 78, 0, cookie), at(6, 1)));
    // The cookie is bound to the address.
    EXPECT_FALSE(admit(*a.node, g.hello("test", 79, 0, cookie), at(6, 2)));
    // It passes one key change and fails after two.
    world.time += 61;
    MeshNodeTestAccess(a.node).defenceUpkeep(world.time);
    EXPECT_TRUE(admit(*a.node, g.hello("test", 80, 0, cookie), at(6, 1)));
    world.time += 61;
    MeshNodeTestAccess(a.node).defenceUpkeep(world.time);
    EXPECT_FALSE(admit(*a.node, g.hello("test", 81, 0, cookie), at(6, 1)));
}

// Where no cookie can be made (the HMAC fails), none is sent, and a hello showing the zeros a failed
// cookie once was is not taken for one. The failure is real: on a fresh thread, OpenSSL's first HMAC
// context cannot be made while no provider meets the default properties.
TEST(MeshGuard, NoCookieWhenTheMACFails) {
    SimWorld world;
    auto& a = world.add();
    Greeter g;
    bool admittedSmall = true, admittedZeros = true;
    std::optional<Bytes> made;
    // The HMAC algorithm itself is fetched once per process: fetch it before OpenSSL is hobbled.
    ASSERT_TRUE(MeshNodeTestAccess(a.node).guard().cookieFor(at(6, 1), g.key()));
    ASSERT_EQ(EVP_set_default_properties(nullptr, "provider=rovan-none"), 1);
    std::thread([&] {
        made = MeshNodeTestAccess(a.node).guard().cookieFor(at(6, 1), g.key());
        admittedSmall = admit(*a.node, g.hello("test", 77, 0), at(6, 1));
        admittedZeros = admit(*a.node, g.hello("test", 78, 0, Bytes(Wire::cookieLength, 0)), at(6, 1));
    }).join();
    ASSERT_EQ(EVP_set_default_properties(nullptr, ""), 1);
    EXPECT_FALSE(made);
    EXPECT_FALSE(admittedSmall);
    EXPECT_FALSE(admittedZeros);
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats().cookiesSent, 0);
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats().greetingsAnswered, 0);
    // With the MAC working again, the challenge goes out as before.
    EXPECT_FALSE(admit(*a.node, g.hello("test", 79, 0), at(6, 1)));
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats().cookiesSent, 1);
}

TEST(MeshGuard, BusyModeChallengesEveryHelloWithoutCookie) {
    SimWorld world;
    auto& a = world.add();
    int admitted = 0;
    for (int i = 0; i < 41; ++i) {
        Greeter g;
        admitted += admit(*a.node, g.hello("test", 1), at(10 + i, 1)) ? 1 : 0;
    }
    EXPECT_EQ(admitted, 40);
    EXPECT_GT(MeshNodeTestAccess(a.node).busyUntil(), world.time);
    world.time += 5; // tokens have refilled, but the node is still busy
    Greeter late;
    EXPECT_FALSE(admit(*a.node, late.hello("test", 2), at(99, 1)));
    const Bytes cookie = *MeshNodeTestAccess(a.node).guard().cookieFor(at(99, 1), late.key());
    EXPECT_TRUE(admit(*a.node, late.hello("test", 3, 200, cookie), at(99, 1)));
    world.time += 6;
    Greeter after;
    EXPECT_TRUE(admit(*a.node, after.hello("test", 4), at(98, 1)));
}

TEST(MeshGuard, RelayedHellosAndWelcomes) {
    SimWorld world;
    auto& a = world.add();
    int admitted = 0;
    for (int i = 0; i < 41; ++i) {
        Greeter g;
        admitted += admit(*a.node, g.hello("test", 1, 0), at(1, 1), Bytes(32, 7)) ? 1 : 0;
    }
    EXPECT_EQ(admitted, 40);
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats().cookiesSent, 0);
    // A welcome that answers no hello of ours is refused without counting.
    Greeter g;
    Handshake hs;
    hs.card = NodeCard{NodeRole::peer, "test", "g", g.id.nonce, {}};
    hs.exchange = Bytes(32, 1);
    hs.echo = 12345;
    const Bytes welcome = *Wire::seal(Wire::SignedKind::welcome, hs.encoded(), g.id, 1);
    const auto stats = MeshNodeTestAccess(a.node).defenceStats();
    EXPECT_FALSE(admit(*a.node, welcome, at(1, 2)));
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats(), stats);
}

TEST(MeshGuard, LinkFloodBansThePeer) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    // 300 ordinary frames a second: the burst of 400 lasts about 4 s, then refusals add 0.2 points
    // each against a decay of 1 a second; the ban follows some seconds later.
    double bannedAt = -1;
    const double start = world.time;
    for (int i = 0; i < 300 * 15 && bannedAt < 0; ++i) {
        const double now = start + i / 300.0;
        MeshNodeTestAccess(a.node).admitLinkPacket(b.key(), Wire::LinkKind::presence, ByteView{}, now);
        if (MeshNodeTestAccess(a.node).guard().isBanned(b.key(), now)) bannedAt = now - start;
    }
    EXPECT_GT(bannedAt, 8.0);
    EXPECT_LT(bannedAt, 11.0);
    EXPECT_FALSE(MeshNodeTestAccess(a.node).peer(b.key()));
    EXPECT_EQ(MeshNodeTestAccess(a.node).defenceStats().peersBanned, 1);
    EXPECT_FALSE(
        MeshNodeTestAccess(a.node).admitLinkPacket(b.key(), Wire::LinkKind::ping, ByteView{}, start + 20));
}

TEST(MeshGuard, LinkAdmissionByKind) {
    SimWorld world;
    auto& a = world.add();
    const Bytes k(32, 3);
    EXPECT_FALSE(
        MeshNodeTestAccess(a.node).admitLinkPacket(k, Wire::LinkKind::relayed, Bytes(32, 0), world.time));
    EXPECT_TRUE(
        MeshNodeTestAccess(a.node).admitLinkPacket(k, Wire::LinkKind::relayed, Bytes(33, 0), world.time));
    EXPECT_FALSE(
        MeshNodeTestAccess(a.node).admitLinkPacket(k, Wire::LinkKind::ledgerOffer, ByteView{}, world.time));
    EXPECT_TRUE(MeshNodeTestAccess(a.node).scores().empty());
}

TEST(MeshGuard, PenaltyPointsDecay) {
    SimWorld world;
    auto& a = world.add();
    const Bytes k(32, 4);
    MeshNodeTestAccess(a.node).penalise(k, 60, 100);
    MeshNodeTestAccess(a.node).penalise(k, 50, 105);
    EXPECT_TRUE(MeshNodeTestAccess(a.node).guard().isBanned(k, 106));
    const Bytes j(32, 5);
    MeshNodeTestAccess(a.node).penalise(j, 60, 100);
    MeshNodeTestAccess(a.node).penalise(j, 50, 120);
    EXPECT_FALSE(MeshNodeTestAccess(a.node).guard().isBanned(j, 121));
    EXPECT_NEAR(MeshNodeTestAccess(a.node).scores().at(j).points, 90, 1e-9);
}

TEST(MeshGuard, WriterAllowance) {
    SimWorld world;
    auto& a = world.add();
    MeshNodeTestAccess node(a.node);
    const Bytes w(32, 6);
    const auto nowMs = a.node->wallMs();
    GossipStore::ID item = 0;
    for (int i = 0; i < 29; ++i)
        node.overAllowance(w, ++item, nowMs, world.time);
    EXPECT_FALSE(node.muted().count(w));
    // Copies of an item refused already (the flood brings one from every linked forwarder) and
    // far-off times count as refusals only.
    for (int i = 0; i < 12; ++i)
        node.overAllowance(w, item, nowMs, world.time + 1);
    node.overAllowance(w, ++item, nowMs - 60'000, world.time);
    EXPECT_FALSE(node.muted().count(w));
    EXPECT_EQ(node.writerDrops().at(w).count, 29);
    // A refusal more than 120 s after the window began starts a new one.
    node.overAllowance(w, ++item, a.node->wallMs(), world.time + 121);
    EXPECT_EQ(node.writerDrops().at(w).count, 1);
    EXPECT_EQ(node.defenceStats().itemsRefused, 43);
    for (int i = 0; i < 29; ++i)
        node.overAllowance(w, ++item, a.node->wallMs(), world.time + 122);
    EXPECT_TRUE(node.muted().count(w));
    EXPECT_EQ(node.defenceStats().writersMuted, 1);
}

TEST(MeshGuard, ProvisionalRecordsAreBounded) {
    SimWorld world;
    auto& a = world.add();
    Greeter first;
    MeshNodeTestAccess(a.node).receive(first.hello("test", a.node->wallMs()), at(200, 1));
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(first.key()));
    world.time += 1;
    for (int i = 0; i < 512; ++i) {
        Greeter g;
        PeerRecord p;
        MeshNodeTestAccess(a.node).noteProvisional(g.key());
    }
    EXPECT_FALSE(MeshNodeTestAccess(a.node).peer(first.key()));
    EXPECT_EQ(MeshNodeTestAccess(a.node).provisional().size(), 512u);
}

// Over the limit the oldest key goes: of equal times the first noted; a key noted again is young,
// and a key forgotten is out of the order.
TEST(MeshGuard, ProvisionalOldestGoesFirst) {
    SimWorld world;
    auto& a = world.add();
    Guard& guard = MeshNodeTestAccess(a.node).guard();
    const auto key = [](int i) { return Bytes(32, static_cast<std::uint8_t>(i)); };
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(guard.noteProvisional(key(i), 4, i <= 2 ? 10.0 : 11.0));
    EXPECT_EQ(guard.noteProvisional(key(5), 4, 12), key(1));
    guard.forgetProvisional(key(1));
    guard.noteProvisional(key(2), 4, 13); // noted again: now the youngest
    EXPECT_EQ(guard.noteProvisional(key(6), 4, 13), key(3));
    guard.forgetProvisional(key(3));
    guard.forgetProvisional(key(4));
    guard.forgetProvisional(key(4)); // twice: no harm
    EXPECT_FALSE(guard.noteProvisional(key(7), 4, 14));
    EXPECT_EQ(guard.noteProvisional(key(8), 4, 14), key(5));
    EXPECT_TRUE(guard.isProvisional(key(2)));
    EXPECT_FALSE(guard.isProvisional(key(1)));
}

TEST(MeshGuard, GreetingsToStrangersAreBudgetedPerSite) {
    SimWorld world;
    auto& a = world.add();
    // Addresses that never answered: ports of one stranger host.
    int sent = 0;
    for (int port = 1; port <= 40; ++port)
        sent += MeshNodeTestAccess(a.node).mayGreet(at(50, port), false) ? 1 : 0;
    EXPECT_EQ(sent, 8);
    // A site that answered is greeted within the ordinary budgets.
    MeshNodeTestAccess(a.node).noteAnswered(at(51, 1), world.time);
    int answered = 0;
    for (int port = 1; port <= 20; ++port)
        answered += MeshNodeTestAccess(a.node).mayGreet(at(51, port), false) ? 1 : 0;
    EXPECT_EQ(answered, 20);
}
