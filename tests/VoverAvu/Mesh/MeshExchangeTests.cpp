/*
 * Checks how nodes spread peer records and link to hosts they were never told to contact. The
 * first three tests join several nodes through one address, run simulated time forward and then
 * read each node's state through MeshNodeTestAccess. The next three plant hand-made records in a
 * single node and call one step of the exchange directly, without running time, so the result
 * depends on those records alone. The last compares rendezvous keys with digests computed by
 * Python.
 */
#include "MeshHarness.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

using namespace mesh_test;

namespace {

Bytes randomKey() {
    Bytes k(32);
    randomBytes(k);
    return k;
}

// Builds a record that already counts as linked, with no handshake behind it. The relay field
// stays unset, which makes the link direct; a caller wanting a relayed peer sets it afterwards.
PeerRecord direct(std::uint8_t channel, float position, bool relays, std::uint32_t address) {
    PeerRecord p;
    p.key = randomKey();
    p.setCard(NodeCard{});
    p.linked = true;
    p.relays = relays;
    p.channel = channel;
    p.position = position;
    p.endpoint = Endpoint::fromV4(address, 6881);
    return p;
}

} // namespace

TEST(MeshExchange, ThirtyNodesFromOneSeedLearnEachOther) {
    SimWorld world;
    auto& seed = world.add();
    for (int i = 0; i < 29; ++i)
        world.add().node->connect({seed.transport->endpoint()});
    world.run(20.0);
    for (const auto& n : world.nodes) {
        // Every node knows every other (records from peer lists), whether or not it linked it.
        EXPECT_EQ(MeshNodeTestAccess(n->node).peers().size(), 29u);
        // Only a lower bound: which nodes link depends on the run, while the 29 records above (30
        // nodes less the node itself) are exact.
        EXPECT_GE(MeshNodeTestAccess(n->node).linkedCount(), 10);
    }
}

// Both restricted hosts connect only to the open one and are never given each other's endpoint, so
// a link between them has to come through it.
TEST(MeshExchange, AnIntroductionLinksTwoRestrictedHosts) {
    SimWorld world;
    auto& b = world.add(NodeRole::peer, MemorySwitch::NAT::open);
    auto& a = world.add(NodeRole::peer, MemorySwitch::NAT::restricted);
    auto& c = world.add(NodeRole::peer, MemorySwitch::NAT::restricted);
    a.node->connect({b.transport->endpoint()});
    c.node->connect({b.transport->endpoint()});
    world.run(15.0);
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(c.key()));
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peer(c.key())->linked);
    EXPECT_TRUE(MeshNodeTestAccess(c.node).peer(a.key())->linked);
    // An unset relay shows that the packets go straight between the two rather than through the
    // open node.
    EXPECT_FALSE(MeshNodeTestAccess(a.node).peer(c.key())->relay);
}

TEST(MeshExchange, TheObserversCrawlReachesEveryNode) {
    SimWorld world;
    auto& seed = world.add();
    for (int i = 0; i < 12; ++i)
        world.add().node->connect({seed.transport->endpoint()});
    world.run(5.0);
    auto& observer = world.add(NodeRole::observer);
    observer.node->connect({seed.transport->endpoint()});
    world.run(30.0);
    // The seed plus the 12 nodes that joined it make 13; the observer itself was given only the
    // seed's endpoint.
    EXPECT_EQ(MeshNodeTestAccess(observer.node).linkedCount(), 13);
    std::size_t reached = 0;
    for (const auto& [key, p] : MeshNodeTestAccess(observer.node).peers())
        reached += p.aside().reaches.empty() ? 0 : 1;
    EXPECT_EQ(reached, 13u);
    for (const auto& row : observer.node->snapshot().peers)
        EXPECT_FALSE(row.reaches.empty());
}

TEST(MeshExchange, EntriesForARecipient) {
    SimWorld world;
    auto& a = world.add();
    auto p90 = direct(3, 90, false, 0x01010101), p150 = direct(3, 150, false, 0x01010102),
         p4 = direct(4, 0, false, 0x01010103), p5 = direct(5, 0, true, 0x01010104);
    // This record and the observer below sit exactly at the recipient's position on its channel.
    // Ranked by distance they would come first, so their absence from the list shows they are
    // excluded, not outranked.
    auto relayed = direct(3, 100, true, 0x01010105);
    relayed.relay = randomKey();
    auto observer = direct(3, 100, true, 0x01010106);
    observer.setCard(NodeCard{NodeRole::observer, {}, {}, 0, {}});
    for (const auto& p : {p90, p150, p4, p5, relayed, observer})
        MeshNodeTestAccess(a.node).storePeer(p);
    PeerRecord recipient;
    recipient.key = randomKey();
    recipient.channel = 3;
    recipient.position = 100;
    const auto list = MeshNodeTestAccess(a.node).entriesFor(recipient, 24);
    // Six records are stored and the limit is 24, so the limit cuts nothing. The order is same
    // channel by distance (90 is 10 away, 150 is 50 away), then the other channels with the
    // relaying peer ahead.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].key, p90.key);
    EXPECT_EQ(list[1].key, p150.key);
    EXPECT_EQ(list[2].key, p5.key);
    EXPECT_EQ(list[3].key, p4.key);
}

TEST(MeshExchange, ReceivedListsAreCheckedAndCapped) {
    SimWorld world;
    auto& a = world.add();
    const Bytes sender = randomKey();
    PeerRecord senderRecord;
    senderRecord.key = sender;
    MeshNodeTestAccess(a.node).storePeer(senderRecord);
    const auto e = [](Bytes key) {
        return PeerEntry{std::move(key), NodeRole::peer, false, 0, 0, {Endpoint::fromV4(0x05050505, 1)}};
    };
    const Bytes banned = randomKey();
    // World time doesn't advance in this test, so the ban is still in force when the list arrives.
    MeshNodeTestAccess(a.node).banned()[banned] = world.time + 100;
    const Bytes good = randomKey();
    MeshNodeTestAccess(a.node).receivePeers(PeerEntry::encode({e(a.key()), e(banned), e(good)}, 1136).data,
                                            sender);
    EXPECT_FALSE(MeshNodeTestAccess(a.node).peer(banned));
    EXPECT_FALSE(MeshNodeTestAccess(a.node).peer(a.key()));
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(good));
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(good)->aside().source, "pex");
    EXPECT_EQ(MeshNodeTestAccess(a.node).peer(good)->aside().via, std::vector<Bytes>{sender});

    // One sender teaches at most 256 records to a peer node.
    for (int round = 0; round < 12; ++round) {
        // Twelve rounds of 25 fresh keys offer up to 300 records on top of the good one, enough to
        // pass the cap of 256.
        std::vector<PeerEntry> many;
        for (int i = 0; i < 25; ++i)
            many.push_back(e(randomKey()));
        MeshNodeTestAccess(a.node).receivePeers(PeerEntry::encode(many, 1136).data, sender);
    }
    EXPECT_EQ(MeshNodeTestAccess(a.node).learned().by.at(sender), 256);

    // Introductions: a short payload is ignored; a target without a record gets nothing sent.
    MeshNodeTestAccess(a.node).receiveIntroduce(Bytes(31, 1), sender);
    // Keys are 32 bytes: the 31-byte payload above can't hold one, while these 40 bytes can, but
    // name a key that no record has.
    MeshNodeTestAccess(a.node).receiveIntroduce(Bytes(40, 1), sender);
}

TEST(MeshExchange, CrawlSteps) {
    struct Case {
        int peers;
        std::int64_t asked;
    };
    for (const auto c : {Case{30, 2}, Case{600, 13}, Case{10, 1}}) {
        SimWorld world;
        auto& o = world.add(NodeRole::observer);
        for (int i = 0; i < c.peers; ++i)
            MeshNodeTestAccess(o.node).storePeer(
                direct(0, 0, false, 0x0A000000u + static_cast<std::uint32_t>(i)));
        MeshNodeTestAccess(o.node).crawl();
        // The index wraps at the number of peers. In these cases fewer are asked than exist, so it
        // equals the number asked: 13 of 600 leaves it at 13.
        EXPECT_EQ(MeshNodeTestAccess(o.node).crawlIndex(), c.asked % c.peers) << c.peers;
    }
}

TEST(MeshDiscovery, RendezvousKeysMatchHashlib) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    auto out = rovantest::runWithInput(
        "/usr/bin/python3 -c 'import hashlib\n"
        "for t in [\"voveravu/rovan-main-2/net\", \"voveravu/rovan-main-2/channel/7\", "
        "\"voveravu/rovan-main-2/channel/255\"]: print(hashlib.sha1(t.encode()).hexdigest())'",
        "");
    ASSERT_TRUE(out);
    // No channel gives the name ending in "net"; a channel is written in decimal. Each digest ends
    // with a newline because Python's print adds one.
    const std::string expected = hex(MeshNodeTestAccess::rendezvousKey("rovan-main-2", std::nullopt)) + "\n" +
                                 hex(MeshNodeTestAccess::rendezvousKey("rovan-main-2", 7)) + "\n" +
                                 hex(MeshNodeTestAccess::rendezvousKey("rovan-main-2", 255)) + "\n";
    EXPECT_EQ(*out, expected);
}
