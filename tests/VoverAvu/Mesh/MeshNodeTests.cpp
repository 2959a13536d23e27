#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace mesh_test;

namespace {

const PeerRecord* peerOf(SimNode& at, SimNode& other) {
    return MeshNodeTestAccess(at.node).peer(other.key());
}

} // namespace

TEST(MeshNode, TwoNodesOnTheSimulatedNetworkLink) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    EXPECT_EQ(a.joined(), 1);
    EXPECT_EQ(b.joined(), 1);
    const auto* ab = peerOf(a, b);
    const auto* ba = peerOf(b, a);
    ASSERT_TRUE(ab && ba);
    EXPECT_TRUE(ab->linked && ba->linked);
    EXPECT_EQ(ab->endpoint, b.transport->endpoint());
    EXPECT_EQ(ba->endpoint, a.transport->endpoint());
    // The welcome gave A a first timing sample; B's pong gives both sides more.
    ASSERT_TRUE(ab->aside().rtt);
    EXPECT_GT(*ab->aside().rtt, 0.0); // steps of 50 ms: the hello and the welcome each wait for one
    EXPECT_LE(*ab->aside().rtt, 0.15);
    ASSERT_TRUE(ab->aside().offset);
    EXPECT_NEAR(*ab->aside().offset, 0.0, 0.05);
    EXPECT_EQ(ab->aside().card->profile, toBytes("profile"));
    EXPECT_EQ(ba->aside().card->profile, toBytes("profile"));
    EXPECT_TRUE(MeshNodeTestAccess(a.node).probes().empty());

    // The link carries authenticated frames both ways.
    MeshNodeTestAccess(a.node).sendPing(b.key());
    world.run(0.2);
    EXPECT_TRUE(peerOf(b, a)->lastHeard > 1000.5);
    world.step();
    const auto snap = a.node->snapshot();
    EXPECT_EQ(snap.linked, 1);
    EXPECT_TRUE(snap.running);
    EXPECT_EQ(snap.health.state, NetHealth::State::connected);
}

TEST(MeshNode, StopSaysByeAndReportsStopped) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    ASSERT_TRUE(peerOf(b, a)->linked);
    a.node->stop();
    world.run(0.2);
    EXPECT_FALSE(peerOf(b, a)->linked);
    ASSERT_EQ(b.events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<MeshEvent::Left>(b.events.back().value));
    const auto snap = a.node->snapshot();
    EXPECT_FALSE(snap.running);
    EXPECT_EQ(snap.health.state, NetHealth::State::stopped);
    // A stopped node's tick does nothing.
    a.node->tick();
}

// Each link keeps its code context for as long as it keeps its key: a new key drops the old
// context, and so does the end of the link.
TEST(MeshNode, LinkCodeContextsLiveAndDieWithTheLinkKey) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    ASSERT_TRUE(peerOf(b, a)->linked && peerOf(b, a)->secret);
    std::weak_ptr<const KeyedHmac> first = peerOf(b, a)->secret->keyedContext();
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(peerOf(a, b)->secret->key, peerOf(b, a)->secret->key);

    // A new key from A's fresh greeting takes over once A's frames use it; the old context goes.
    auto* ab = const_cast<PeerRecord*>(peerOf(a, b));
    ab->aside().exchange = LinkExchange::generate();
    ab->exchangeSent = false;
    MeshNodeTestAccess(a.node).sendHello(b.key());
    world.run(0.5);
    ASSERT_FALSE(peerOf(b, a)->aside().pending);
    std::weak_ptr<const KeyedHmac> second = peerOf(b, a)->secret->keyedContext();
    EXPECT_TRUE(first.expired());
    ASSERT_FALSE(second.expired());
    // Frames under the new key still pass both ways.
    const double heard = peerOf(b, a)->lastHeard;
    world.time += 0.01;
    MeshNodeTestAccess(a.node).sendPing(b.key());
    world.run(0.2);
    EXPECT_GT(peerOf(b, a)->lastHeard, heard);

    a.node->stop();
    world.run(0.2);
    ASSERT_FALSE(peerOf(b, a)->linked);
    EXPECT_TRUE(second.expired()) << "the link ended and its context with it";
}

// A stopped node has closed its transport: starting it again is refused, not reported as running.
TEST(MeshNode, AStoppedNodeRefusesToStartAgain) {
    SimWorld world;
    auto& a = world.add();
    a.node->stop();
    EXPECT_THROW(a.node->start(), std::logic_error);
    world.step();
    EXPECT_FALSE(a.node->snapshot().running);
    EXPECT_EQ(a.node->snapshot().health.state, NetHealth::State::stopped);
}

// A position that is not a finite number would make every greeting of ours unreadable to peers.
TEST(MeshNode, ANonFinitePositionIsRefusedAndTheNodeStillLinks) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        SimWorld world;
        auto& a = world.add();
        auto& b = world.add();
        EXPECT_TRUE(a.node->setLocal(3, 0.25f, Bytes{1}));
        EXPECT_FALSE(a.node->setLocal(3, bad, Bytes{2}));
        b.node->setLocal(3, 0.5f, Bytes{1});
        world.step();
        a.node->connect({b.transport->endpoint()});
        world.run(1.0);
        ASSERT_TRUE(peerOf(b, a) && peerOf(b, a)->linked) << bad;
        EXPECT_EQ(peerOf(b, a)->position, 0.25f);
        EXPECT_EQ(peerOf(b, a)->channel, 3);
    }
}

// An owner that sets its rider far more often than the queue runs (a simulator stepping bots faster
// than real time) leaves one piece of work on the queue, which takes the latest rider; a later call
// posts again.
TEST(MeshNode, LocalRiderCallsFasterThanTheQueueAreCoalesced) {
    SimWorld world;
    auto& a = world.add();
    const std::size_t before = a.queue->pending();
    for (int i = 1; i <= 1000; ++i)
        ASSERT_TRUE(a.node->setLocal(3, static_cast<float>(i), Bytes{static_cast<std::uint8_t>(i)}));
    EXPECT_EQ(a.queue->pending(), before + 1);
    a.queue->drain();
    EXPECT_EQ(MeshNodeTestAccess(a.node).presence(), Bytes{static_cast<std::uint8_t>(1000 & 0xFF)});
    EXPECT_EQ(MeshNodeTestAccess(a.node).channel(), 3);
    a.node->setLocal(4, 2.0f, std::nullopt);
    EXPECT_EQ(a.queue->pending(), 1u);
    a.queue->drain();
    EXPECT_EQ(MeshNodeTestAccess(a.node).presence(), std::nullopt);
    EXPECT_EQ(MeshNodeTestAccess(a.node).channel(), 0);
}

// The first per-second rates count the traffic since the start, not since the clock's zero.
TEST(MeshNode, FirstRatesCountFromTheStart) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.3);
    const auto snap = a.node->snapshot();
    EXPECT_GE(snap.packetsInPerSec, 3);
    EXPECT_GE(snap.bytesInPerSec, 300);
    EXPECT_GE(snap.packetsOutPerSec, 3);
}

TEST(MeshNode, DispatchDropsWhatIsNotOurs) {
    SimWorld world;
    auto& a = world.add();
    const Endpoint from = *Endpoint::fromText("45.0.0.99:6881");
    // A 2-byte link magic is too short; an item outside a link frame and a hello signed by the
    // node itself are dropped; none creates a peer.
    const Bytes shortLink = {0xD7, 0x4C};
    MeshNodeTestAccess(a.node).receive(shortLink, from);
    GossipItem item{1, 0, 0, std::nullopt, {}};
    Identity other = quickIdentity();
    MeshNodeTestAccess(a.node).receive(
        *Wire::seal(Wire::SignedKind::item, item.encoded(), other, a.node->wallMs()), from);
    auto own = MeshNodeTestAccess(a.node).makeHello(false, std::nullopt, std::nullopt, true);
    MeshNodeTestAccess(a.node).receive(*own, from);
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peers().empty());
}

TEST(MeshNode, OwnerCallsAndClocks) {
    SimWorld world;
    auto& a = world.add();
    a.node->setRelayBudget(-5);
    a.node->setLocal(7, 3.0f, std::nullopt);
    world.step();
    EXPECT_EQ(a.node->snapshot().relay.seats, 0);
    auto hello = MeshNodeTestAccess(a.node).makeHello(false, std::nullopt, std::nullopt, true);
    auto parsed = Handshake::fromBytes(Wire::peek(*hello)->payload);
    EXPECT_EQ(parsed->channel, 0); // no presence: channel 0
    EXPECT_FALSE(parsed->position);

    SimWorld w2;
    w2.wallBase = -1001;
    auto& c = w2.add();
    EXPECT_EQ(c.node->wallMs(), 0u);
}

TEST(MeshNode, HelloPadding) {
    SimWorld world;
    auto& a = world.add();
    const auto fullLen =
        Wire::peek(*MeshNodeTestAccess(a.node).makeHello(false, std::nullopt, std::nullopt, true))
            ->payload.size();
    const auto shortLen =
        Wire::peek(*MeshNodeTestAccess(a.node).makeHello(false, std::nullopt, std::nullopt, false))
            ->payload.size();
    EXPECT_EQ(fullLen - shortLen, std::string("profile").size());
    const auto padded =
        Wire::peek(*MeshNodeTestAccess(a.node).makeHello(true, std::nullopt, std::nullopt, false))
            ->payload.size();
    EXPECT_EQ(padded, fullLen + 128);
}

TEST(MeshNode, PaddingStopsAtTheWirePlan) {
    SimWorld world;
    auto& big = world.add(NodeRole::peer, MemorySwitch::NAT::open);
    big.node->updateCard(NodeCard{NodeRole::peer, "test", "tests", 0, Bytes(1000, 1)});
    world.step();
    const auto full =
        Wire::peek(*MeshNodeTestAccess(big.node).makeHello(true, std::nullopt, std::nullopt, true));
    EXPECT_EQ(full->payload.size(), 1092u);
    EXPECT_EQ(full->raw.size(), 1200u);
}

TEST(HelloLog, MatchingRules) {
    HelloLog log;
    const auto ex = LinkExchange::generate();
    const Endpoint a = *Endpoint::fromText("1.2.3.4:100"), b = *Endpoint::fromText("1.2.3.5:100"),
                   c = *Endpoint::fromText("1.2.3.6:100");
    for (const auto& e : {a, b, c})
        log.byTime[7].insert_or_assign(e, HelloLog::Sent{0, ex, std::nullopt});
    EXPECT_TRUE(log.take(7, b, 1));
    EXPECT_EQ(log.byTime[7].size(), 2u);
    // Another port of the same IPv4 address matches; another address with the same port does not.
    EXPECT_TRUE(log.match(7, *Endpoint::fromText("1.2.3.4:999"), 1));
    EXPECT_FALSE(log.match(7, *Endpoint::fromText("9.9.9.9:100"), 1));
    EXPECT_TRUE(log.match(7, a, 29.9));
    EXPECT_FALSE(log.match(7, a, 30.0));
    // A relayed reply matches only a relayed hello.
    EXPECT_FALSE(log.match(7, std::nullopt, 1));
    log.byTime[8].insert_or_assign(std::nullopt, HelloLog::Sent{0, ex, std::nullopt});
    EXPECT_TRUE(log.take(8, std::nullopt, 1));
    EXPECT_FALSE(log.byTime.count(8));
    // IPv6: any address of the same /64.
    const Endpoint v6 = *Endpoint::fromText("[2001:db8:1:2::1]:5");
    log.byTime[9].insert_or_assign(v6, HelloLog::Sent{0, ex, std::nullopt});
    EXPECT_TRUE(log.match(9, *Endpoint::fromText("[2001:db8:1:2::99]:6"), 1));
    EXPECT_FALSE(log.match(9, *Endpoint::fromText("[2001:db8:1:3::1]:5"), 1));
    log.prune(31);
    EXPECT_TRUE(log.byTime.empty());
}

TEST(MeshNode, MergeAndAdopt) {
    SimWorld world;
    auto& a = world.add();
    PeerRecord p;
    const auto e = [](const char* t) { return *Endpoint::fromText(t); };
    p.aside().candidates = {e("9.9.9.9:1")};
    MeshNodeTestAccess(a.node).merge({e("1.1.1.1:1"), e("2.2.2.2:2"), e("1.1.1.1:1")}, p, false);
    EXPECT_EQ(p.aside().candidates, (std::vector<Endpoint>{e("1.1.1.1:1"), e("2.2.2.2:2"), e("9.9.9.9:1")}));
    std::vector<Endpoint> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back(*Endpoint::fromText("3.3.3." + std::to_string(i) + ":1"));
    MeshNodeTestAccess(a.node).merge(eight, p, false);
    EXPECT_EQ(p.aside().candidates, std::vector<Endpoint>(eight.begin(), eight.begin() + 6));
    PeerRecord q;
    MeshNodeTestAccess(a.node).merge({e("10.0.0.1:1"), e("1.1.1.1:0"), a.transport->endpoint()}, q, false);
    EXPECT_TRUE(q.aside().candidates.empty());
    MeshNodeTestAccess(a.node).merge({e("10.0.0.1:1")}, q, true);
    EXPECT_EQ(q.aside().candidates.size(), 1u);

    PeerRecord r;
    const Endpoint six = e("[2001:db8::5]:1"), four = e("5.5.5.5:1");
    MeshNodeTestAccess(a.node).adopt(six, r, 100);
    r.relay = Bytes(32, 1);
    MeshNodeTestAccess(a.node).adopt(four, r, 110);
    EXPECT_EQ(r.endpoint, six);
    EXPECT_FALSE(r.relay);
    MeshNodeTestAccess(a.node).adopt(four, r, 115);
    EXPECT_EQ(r.endpoint, four);
}

TEST(MeshNode, TimingEstimates) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    auto* record = const_cast<PeerRecord*>(peerOf(a, b));
    ASSERT_TRUE(record);
    record->aside().rtt.reset();
    record->aside().offset.reset();
    const std::uint64_t now = a.node->wallMs();
    MeshNodeTestAccess(a.node).noteTiming(b.key(), now - 80, now - 40 + 1000);
    EXPECT_NEAR(*peerOf(a, b)->aside().rtt, 0.08, 1e-9);
    EXPECT_NEAR(*peerOf(a, b)->aside().offset, 1.0, 1e-9);
    MeshNodeTestAccess(a.node).noteTiming(b.key(), now - 180, now);
    EXPECT_NEAR(*peerOf(a, b)->aside().rtt, 0.11, 1e-9);
    for (std::uint64_t bad : {std::uint64_t{0}, now + 1, now - 10000})
        MeshNodeTestAccess(a.node).noteTiming(b.key(), bad, now);
    EXPECT_NEAR(*peerOf(a, b)->aside().rtt, 0.11, 1e-9);
}

TEST(MeshNode, NewExchangeKeyWaitsInPendingUntilAFrameUsesIt) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->connect({b.transport->endpoint()});
    world.run(1.0);
    const LinkSecret oldSecret = *peerOf(b, a)->secret;
    const std::uint32_t linkAtB = peerOf(a, b)->theirLink;

    // A greets again with a key pair of its own making: B keeps the old key and holds the new one.
    auto* ab = const_cast<PeerRecord*>(peerOf(a, b));
    ab->aside().exchange = LinkExchange::generate();
    ab->exchangeSent = false;
    MeshNodeTestAccess(a.node).sendHello(b.key());
    world.step();
    ASSERT_TRUE(peerOf(b, a)->aside().pending);
    EXPECT_EQ(*peerOf(b, a)->secret, oldSecret);

    // A frame under the old key still verifies while the new one waits.
    const auto* ba = peerOf(b, a);
    auto oldFrame = *Wire::seal(Wire::LinkKind::ping, Bytes(8, 0), linkAtB, 1'000'000, [&] {
        LinkSecret s = oldSecret;
        s.outbound = !s.outbound; // the sending side's direction
        return s;
    }());
    const double heard = ba->lastHeard;
    world.time += 0.01;
    MeshNodeTestAccess(b.node).receive(oldFrame, a.transport->endpoint());
    EXPECT_GT(peerOf(b, a)->lastHeard, heard);

    // A's welcome arrives, A switches at once, and its first frame promotes B's pending key.
    world.run(0.5);
    EXPECT_FALSE(peerOf(b, a)->aside().pending);
    EXPECT_NE(*peerOf(b, a)->secret, oldSecret);
    EXPECT_EQ(*peerOf(a, b)->secret, [&] {
        LinkSecret s = *peerOf(b, a)->secret;
        s.outbound = !s.outbound;
        return s;
    }());
    // The old key is gone: a frame under it is dropped.
    auto stale = *Wire::seal(Wire::LinkKind::ping, Bytes(8, 0), linkAtB, 2'000'000, [&] {
        LinkSecret s = oldSecret;
        s.outbound = !s.outbound;
        return s;
    }());
    const double before = peerOf(b, a)->lastHeard;
    world.time += 0.01;
    MeshNodeTestAccess(b.node).receive(stale, a.transport->endpoint());
    EXPECT_EQ(peerOf(b, a)->lastHeard, before);
    EXPECT_EQ(a.joined(), 1);
    EXPECT_EQ(b.joined(), 1);
}

namespace {

// A greeting that carries the sender's card profile: a full hello or a full welcome.
bool carriesProfile(ByteView data) {
    if (!Wire::isSigned(data)) return false;
    const auto packet = Wire::peek(data);
    if (!packet || (packet->kind != Wire::SignedKind::hello && packet->kind != Wire::SignedKind::welcome))
        return false;
    const auto hs = Handshake::fromBytes(packet->payload);
    return hs && !hs->withheld;
}

} // namespace

// The first greetings go short, so a peer learns the profile only once the link is up: from the
// full card sent then, or from the welcome that answers its own card. Those packets may be lost:
// the card goes again until a welcome answers it, and a peer that never answers gets a bounded
// number of tries.
TEST(MeshNode, ALostCardGoesAgainUntilItsWelcomeComes) {
    struct Case {
        const char* name;
        int lost; // A's first greetings that carry its profile, lost on the way
        bool arrives;
    };
    for (const Case c : {Case{"the card and the welcome lost", 2, true}, Case{"three lost", 3, true},
                         Case{"every one lost", 1000, false}}) {
        SCOPED_TRACE(c.name);
        SimWorld world;
        auto& a = world.add();
        auto& b = world.add(NodeRole::relay);
        int sent = 0;
        a.tap->lose = [&](ByteView data, const Endpoint&) { return carriesProfile(data) && sent++ < c.lost; };
        world.link(a, b);
        ASSERT_TRUE(peerOf(a, b) && peerOf(b, a));
        world.run(120);
        ASSERT_TRUE(peerOf(a, b)->linked && peerOf(b, a)->linked);
        ASSERT_TRUE(peerOf(b, a)->aside().card);
        EXPECT_EQ(peerOf(b, a)->aside().card->profile, c.arrives ? toBytes("profile") : Bytes{});
        EXPECT_EQ(peerOf(a, b)->cardSent, c.arrives);
        // Once it is through, only the welcome to B's own card carries it again. Lost, A's card goes
        // five times per link key (and as often a welcome to B's card), not every two seconds.
        EXPECT_LE(sent, c.arrives ? c.lost + 2 : 10);
    }
}
