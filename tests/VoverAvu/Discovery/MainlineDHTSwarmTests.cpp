// Our hash-table clients in a scripted swarm of fake DHT nodes on the simulated network: two of
// them find each other through nodes that store announcements and hand out tokens as BEP 5 nodes
// do, while some of the nodes cut their answers short, refuse every token, or stuff their answers
// with values and nodes nobody should greet.
#include "DHTFakeSwarm.hpp"
#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace voveravu;
using namespace dht_test;

namespace {

struct OurNode {
    std::shared_ptr<MemoryTransport> transport;
    std::unique_ptr<MainlineDHT> dht;
    std::vector<Endpoint> found;
    std::vector<Endpoint> seen;
};

std::unique_ptr<OurNode> makeNode(FakeSwarm& swarm, NAT nat) {
    auto node = std::make_unique<OurNode>();
    node->transport = swarm.net->makeTransport(nat, false, false);
    node->transport->now = [&swarm] { return swarm.now; };
    OurNode* raw = node.get();
    node->dht = std::make_unique<MainlineDHT>(
        Endpoint::Family::v4, [&swarm] { return swarm.now; },
        [raw](ByteView data, const Endpoint& to) { raw->transport->send(data, to); });
    node->dht->announcePort = node->transport->port();
    node->dht->onPeers = [raw](const Bytes&, const std::vector<Endpoint>& peers) {
        raw->found.insert(raw->found.end(), peers.begin(), peers.end());
    };
    node->dht->onSeen = [raw](const Endpoint& seen, const Endpoint&) { raw->seen.push_back(seen); };
    node->transport->setHandler([raw](ByteView data, const Endpoint& from) { raw->dht->handle(data, from); });
    return node;
}

} // namespace

TEST(MainlineDHTSwarm, TwoNodesFindEachOtherPastMisbehavingNodes) {
    FakeSwarm swarm;
    const Quirk quirks[] = {Quirk::none,      Quirk::truncates, Quirk::badToken,  Quirk::junkValues,
                            Quirk::junkNodes, Quirk::none,      Quirk::truncates, Quirk::badToken};
    for (int i = 0; i < 24; ++i)
        swarm.add(quirks[i % 8]);
    const std::vector<Endpoint> routers{swarm.nodes[0]->transport->endpoint(),
                                        swarm.nodes[5]->transport->endpoint()};

    auto a = makeNode(swarm, NAT::open);
    auto b = makeNode(swarm, NAT::restricted); // seen by the swarm at its NAT's public port
    const auto digest = sha1(view("rendezvous of the swarm test"));
    const Bytes hash(digest.begin(), digest.end());

    a->dht->bootstrap(routers, {});
    b->dht->bootstrap(routers, {});
    bool done = false;
    for (int step = 0; step < 60 * 20 && !done; ++step) {
        swarm.now = step * 0.05;
        swarm.net->deliver(swarm.now);
        for (auto* n : {a.get(), b.get()}) {
            n->dht->tick();
            // Looked up again every 5 s, as a node with few links does (more slowly) for its network.
            if (step % 100 == 20 && !n->dht->isLookingUp(hash)) n->dht->lookup(hash, true);
        }
        done = !a->found.empty() && !b->found.empty() && a->dht->stats().announces > 0 &&
               b->dht->stats().announces > 0;
    }
    ASSERT_TRUE(done) << "a found " << a->found.size() << ", b found " << b->found.size();

    // Each found the other's public endpoint and, from its own announcement, itself (the node
    // drops its own address later), each once: no junk value got through.
    const Endpoint publicA = a->transport->endpoint();
    const Endpoint publicB = b->transport->public4().value();
    EXPECT_EQ(publicB.port, MemoryTransport::natPort);
    for (auto* n : {a.get(), b.get()}) {
        const Endpoint other = n == a.get() ? publicB : publicA;
        EXPECT_EQ(std::count(n->found.begin(), n->found.end(), other), 1);
        for (const auto& ep : n->found)
            EXPECT_TRUE(ep == publicA || ep == publicB) << ep.description();
        EXPECT_EQ(n->dht->stats().peersFound, static_cast<std::int64_t>(n->found.size()));
    }
    // Both learned their public address from the answers' "ip".
    ASSERT_FALSE(b->seen.empty());
    EXPECT_EQ(b->seen.back(), publicB);
    ASSERT_FALSE(a->seen.empty());
    EXPECT_EQ(a->seen.back(), publicA);

    for (auto* n : {a.get(), b.get()}) {
        const auto& s = n->dht->stats();
        EXPECT_TRUE(s.bootstrapped);
        EXPECT_GE(s.nodes, 8);
        EXPECT_LT(s.responses, s.queriesSent); // the truncating nodes never answer
        EXPECT_EQ(n->dht->queriesDeferred(), 0);
        // No private, loopback or port-0 node from the junk lists reached the table.
        for (const auto& ep : n->dht->cacheableNodes())
            EXPECT_TRUE(ep.isGlobal()) << ep.description();
    }
    // Announcements reached the nodes with honest tokens and were refused by the others.
    int refused = 0;
    int stored = 0;
    for (const auto& n : swarm.nodes) {
        refused += n->refused;
        stored += static_cast<int>(n->stored[hash].size());
        if (n->quirk == Quirk::badToken) {
            EXPECT_TRUE(n->stored[hash].empty());
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(stored, 0);
    EXPECT_LE(a->dht->stats().announces + b->dht->stats().announces, stored);
    // Well inside what public nodes tolerate from one address.
    EXPECT_LT(swarm.busiestTenSeconds(), 50);
}
