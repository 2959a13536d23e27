/*
 * Checks what a peer node reports about itself and its links: the peers with their cards and last
 * rider states, the hash-table totals, the figures before the start, and the cache behind decoded
 * cards. Nodes live in a PeerWorld whose simulated time moves on as the world runs, so a test
 * links nodes, sets local states, runs the world and then takes a snapshot. The hash-table test
 * passes in a mesh snapshot it has altered, and the cache test calls card() directly, so neither
 * needs traffic to produce those figures.
 */
#include "RovanWire/JSONWire.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;
using rovantest::PeerSim;
using rovantest::PeerWorld;
using rovanwire::JSONWire;
using rovanwire::PeerCard;
using voveravu::Bytes;
using voveravu::NodeCard;
using voveravu::NodeRole;

namespace {

// Returns a pointer into the snapshot's own peers vector, so the snapshot must outlive it; a key
// that is not listed gives null.
const PeerSnapshot* find(const NetSnapshot& snapshot, const Bytes& key) {
    for (const auto& p : snapshot.peers)
        if (p.key == key) return &p;
    return nullptr;
}

// Role, network and work come from the arguments while the encoded profile keeps the card's own
// values, so a test can make the two disagree and see which one wins.
NodeCard nodeCardOf(const PeerCard& card, NodeRole role, std::string network, std::uint64_t pow) {
    return NodeCard{role, std::move(network), card.app, pow, JSONWire::encode(card)};
}

} // namespace

TEST(PeerNodeSnapshot, PeersWithTheirCardsAndStates) {
    PeerWorld world;
    auto& a = world.add();
    auto& riding = world.add(PeerWorld::quiet(), "Riding");
    auto& idle = world.add(PeerWorld::quiet(), "Idle");
    // 600 kg is past what the node takes as plausible (the cache test sees 501 refused), so this
    // peer links normally but its card is not accepted.
    auto& odd = world.add(PeerWorld::quiet(), "Odd", [](PeerCard& card) { card.massKg = 600; });
    auto& shortPresence = world.add(PeerWorld::quiet(), "Short");
    for (PeerSim* other : {&riding, &idle, &odd, &shortPresence})
        ASSERT_TRUE(world.link(*other, a));
    rovanwire::RiderState state;
    state.map = 3;
    state.progress = 250;
    state.power = 230;
    riding.node->setLocal(state);
    shortPresence.node->mesh()->setLocal(3, 40, Bytes(38, 1)); // a byte short of a rider state
    a.node->setLocal(state);                                   // so presence comes often
    world.run(2);

    const auto snapshot = a.node->snapshot();
    EXPECT_TRUE(snapshot.running);
    EXPECT_EQ(snapshot.network, "rovan-test-2");
    // All four links count here though only three peers are listed: the peer with the implausible
    // card stays connected.
    EXPECT_EQ(snapshot.connected, 4);
    EXPECT_EQ(snapshot.localPort, a.transport->port());
    EXPECT_EQ(snapshot.peers.size(), 3u) << "the implausible card is left out";
    EXPECT_FALSE(find(snapshot, odd.key()));

    const auto* r = find(snapshot, riding.key());
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->card);
    EXPECT_EQ(r->card->name, "Riding");
    EXPECT_EQ(r->card->role, PeerCard::Role::rider);
    EXPECT_EQ(r->card->pow, riding.node->identity().nonce);
    ASSERT_TRUE(r->state);
    EXPECT_EQ(r->state->encoded(), state.encoded());
    EXPECT_GE(r->stateAge, 0);
    EXPECT_LT(r->stateAge, 2);
    EXPECT_TRUE(r->connected);
    EXPECT_GT(r->linkedFor, 0);
    EXPECT_FALSE(r->viaRelay);

    // No state at all and a presence too short to read must look the same: card kept, state empty
    // and an infinite age, which compares as older than any finite limit.
    for (const PeerSim* stateless : {&idle, &shortPresence}) {
        const auto* p = find(snapshot, stateless->key());
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->card);
        EXPECT_FALSE(p->state);
        EXPECT_TRUE(std::isinf(p->stateAge));
    }
}

// The hash-table figures of both address families, from a running node's own mesh snapshot with
// its tables' counters set (tests run no public hash table): 10 IPv4 and 5 IPv6 table nodes give 15.
TEST(PeerNodeSnapshot, HashTableFiguresOfBothFamilies) {
    PeerWorld world;
    auto& a = world.add();
    auto& b = world.add();
    ASSERT_TRUE(world.link(a, b));
    world.run(1); // the mesh's snapshot is renewed on its tick
    // A copy, so the counters can be set below without touching the running mesh.
    voveravu::MeshSnapshot mesh = a.node->mesh()->snapshot();
    // Each counter differs between the two tables, so a sum cannot be mistaken for one side:
    // lookups 3 + 1 = 4, peers found 7 + 4 = 11, announces 2 + 6 = 8.
    mesh.dht = {
        .nodes = 10, .queriesSent = 40, .responses = 30, .lookupsDone = 3, .peersFound = 7, .announces = 2};
    mesh.dht6 = {
        .nodes = 5, .queriesSent = 11, .responses = 9, .lookupsDone = 1, .peersFound = 4, .announces = 6};
    const struct {
        const char* what;
        bool v4, v6, either;
    } bootstrapping[] = {{"neither", false, false, false},
                         {"IPv4 alone", true, false, true},
                         {"IPv6 alone", false, true, true},
                         {"both", true, true, true}};
    // One bootstrapped table is enough for the combined flag. The sums must not depend on it, so
    // they are checked again in each case.
    for (const auto& c : bootstrapping) {
        mesh.dht.bootstrapped = c.v4;
        mesh.dht6.bootstrapped = c.v6;
        const NetSnapshot snapshot = a.node->snapshot(mesh);
        EXPECT_EQ(snapshot.dht.nodes, 15) << c.what;
        EXPECT_EQ(snapshot.dht.lookupsDone, 4) << c.what;
        EXPECT_EQ(snapshot.dht.peersFound, 11) << c.what;
        EXPECT_EQ(snapshot.dht.announces, 8) << c.what;
        EXPECT_EQ(snapshot.dht.queriesSent, 40) << c.what << ": the IPv4 table's alone";
        EXPECT_EQ(snapshot.dht.responses, 30) << c.what << ": the IPv4 table's alone";
        EXPECT_EQ(snapshot.dht.bootstrapped, c.either) << c.what;
        EXPECT_EQ(snapshot.connected, 1) << "the rest as the node reports it";
        EXPECT_EQ(snapshot.peers.size(), 1u);
    }
}

// The node is made but not started and its queue is not drained, so the network name has to be
// there without any work by the mesh.
TEST(PeerNodeSnapshot, EmptyBeforeTheStart) {
    PeerWorld world;
    auto queue = std::make_shared<voveravu::ManualQueue>();
    auto node =
        PeerNode::make(*voveravu::Identity::generate(0), PeerWorld::riderCard("Rider", 0), PeerWorld::quiet(),
                       world.net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false), queue);
    const auto snapshot = node->snapshot();
    EXPECT_EQ(snapshot.network, "rovan-test-2");
    EXPECT_FALSE(snapshot.running);
    EXPECT_TRUE(snapshot.peers.empty());
    EXPECT_EQ(snapshot.health.state, voveravu::NetHealth::State::stopped);
}

TEST(PeerNodeSnapshot, CardCache) {
    PeerWorld world;
    auto& a = world.add();
    const PeerNode& node = *a.node;
    const auto card = PeerWorld::riderCard("Server copy", 5);

    // Two node cards with the same profile: each keeps its own signed role, network and work.
    const auto asRelay = node.card(nodeCardOf(card, NodeRole::relay, "rovan-test-2", 77));
    // The profile bytes equal those of the relay card, so both share one cache entry. What is
    // signed outside the profile must be laid over the cached card on each call, or the 77 from
    // before would show up here.
    const auto asRider = node.card(nodeCardOf(card, NodeRole::peer, "rovan-main-2", 88));
    ASSERT_TRUE(asRelay && asRider);
    EXPECT_EQ(asRelay->role, PeerCard::Role::node);
    EXPECT_EQ(asRelay->pow, 77u);
    EXPECT_EQ(asRider->role, PeerCard::Role::rider);
    EXPECT_EQ(asRider->network, "rovan-main-2");
    EXPECT_EQ(asRider->pow, 88u);
    EXPECT_EQ(asRider->name, "Server copy");
    const auto asObserver = node.card(nodeCardOf(card, NodeRole::observer, "rovan-test-2", 5));
    ASSERT_TRUE(asObserver);
    EXPECT_EQ(asObserver->role, PeerCard::Role::observer);
    // Three calls with three roles but one profile: entries are counted by profile.
    EXPECT_EQ(node.cachedCards(), 1u);

    // What does not read, or is not plausible, is not cached.
    NodeCard broken = nodeCardOf(card, NodeRole::peer, "rovan-test-2", 5);
    // An opening brace alone is not complete JSON, so the profile cannot be decoded.
    broken.profile = {'{'};
    EXPECT_FALSE(node.card(broken));
    auto heavy = card;
    heavy.massKg = 501;
    EXPECT_FALSE(node.card(nodeCardOf(heavy, NodeRole::peer, "rovan-test-2", 5)));
    EXPECT_EQ(node.cachedCards(), 1u);

    // Past 4000 entries the next new card starts the cache afresh.
    for (int i = 1; node.cachedCards() < PeerNode::maxCards + 1; ++i)
        ASSERT_TRUE(node.card(nodeCardOf(PeerWorld::riderCard("Rider " + std::to_string(i), 5),
                                         NodeRole::peer, "rovan-test-2", 5)));
    // The one entry from above plus 4000 new names make 4001: the cache is emptied only when a new
    // card finds more than maxCards entries already there.
    EXPECT_EQ(node.cachedCards(), 4001u);
    EXPECT_TRUE(node.card(nodeCardOf(card, NodeRole::peer, "rovan-test-2", 5))) << "a hit leaves it";
    EXPECT_EQ(node.cachedCards(), 4001u);
    EXPECT_TRUE(
        node.card(nodeCardOf(PeerWorld::riderCard("Newcomer", 5), NodeRole::peer, "rovan-test-2", 5)));
    // The 4001 old entries went first and the newcomer was stored after that, which leaves one.
    EXPECT_EQ(node.cachedCards(), 1u);
}
