// Two nodes that know nothing of each other meet through a swarm of fake hash-table nodes: they
// bootstrap from their cached node lists, announce the network's rendezvous key and find each other.
#include "../Discovery/DHTFakeSwarm.hpp"
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

using namespace mesh_test;

TEST(MeshRendezvous, TwoNodesMeetThroughTheHashTable) {
    SimWorld world;
    dht_test::FakeSwarm swarm;
    swarm.net = world.net;
    std::vector<Endpoint> cached;
    for (int i = 0; i < 10; ++i)
        cached.push_back(swarm.add(dht_test::Quirk::none).transport->endpoint());
    const auto viaDHT = [&](MeshConfig& c) {
        c.useDHT = true;
        c.dhtRouters.clear();
        c.cache.dhtNodes = cached;
    };
    auto& a = world.add(NodeRole::peer, MemorySwitch::NAT::open, viaDHT);
    auto& b = world.add(NodeRole::peer, MemorySwitch::NAT::open, viaDHT);
    for (int i = 0; i < 600 && !(MeshNodeTestAccess(a.node).peer(b.key()) &&
                                 MeshNodeTestAccess(a.node).peer(b.key())->linked);
         ++i) {
        swarm.now = world.time;
        world.step();
    }
    ASSERT_TRUE(MeshNodeTestAccess(a.node).peer(b.key()));
    EXPECT_TRUE(MeshNodeTestAccess(a.node).peer(b.key())->linked);
    const auto snap = a.node->snapshot();
    EXPECT_TRUE(snap.dhtEnabled);
    EXPECT_GT(snap.dht.responses, 0);
    EXPECT_TRUE(snap.health.dht);
}
