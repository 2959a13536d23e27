/*
 * Runs whole mesh nodes over real UDP sockets on loopback, with `useDHT` and `useLAN` off, so the
 * tests introduce nodes to each other through `connect`. Event handlers update totals under a
 * mutex, and the test thread waits on condition variables until enough links or items have
 * arrived. Peer and relay state is touched inside `queue()->sync`, and what is needed later is
 * copied out to locals. The handlers hold references to test locals, which are therefore declared
 * before the nodes and destroyed after them.
 */
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

using namespace voveravu;

namespace {

// Counts joined events from the node's queue and lets the test wait for them.
struct Joins {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;

    void note() {
        std::lock_guard guard(lock);
        ++count;
        changed.notify_all();
    }
    // The predicate looks at the running total, so joins that came before the call count too. The
    // total is never reset: to wait for one more join, pass a higher `n`. Too few joins within 20
    // seconds give false instead of a hang.
    bool waitFor(int n) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return count >= n; });
    }
};

std::shared_ptr<MeshNode> loopbackNode(Joins& joins) {
    MeshConfig config("loopback-test");
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    Identity id = *Identity::generate(0);
    // The card takes the nonce before the identity is moved into `make`; in the other order it
    // would read a moved-from identity.
    NodeCard card{NodeRole::peer, "loopback-test", "tests", id.nonce, {}};
    auto node = MeshNode::make(std::move(id), card, config);
    // Set before the tests call `start`, so that no join goes uncounted. `joins` must outlive the
    // node's events.
    node->onEvent = [&joins](const MeshEvent& e) {
        if (std::holds_alternative<MeshEvent::Joined>(e.value)) joins.note();
    };
    return node;
}

// Whether a socket of our own can take the loopback port.
bool portFree(std::uint16_t port) {
    // False also covers a socket that could not be created. The probe's own bind ends with the
    // close, so it does not keep the port it asks about.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

TEST(MeshNodeUDP, ANodeStoppedBeforeItStartedGivesUpItsPortForGood) {
    Joins joins;
    auto node = loopbackNode(joins);
    const std::uint16_t port = node->port();
    ASSERT_FALSE(portFree(port)) << "the node holds its port from the start";
    // The port is probed right after this call, with no wait, so `stop` must have released the
    // socket by the time it returns.
    node->stop();
    EXPECT_TRUE(portFree(port));
    EXPECT_THROW(node->start(), std::logic_error);
}

TEST(MeshNodeUDP, TwoNodesOnLoopbackLink) {
    Joins joinsA, joinsB;
    auto a = loopbackNode(joinsA);
    auto b = loopbackNode(joinsB);
    a->start();
    b->start();
    // Only `a` is given an address; `b` learns of `a` from the greeting. That is why the two
    // records name different sources below.
    a->connect({Endpoint::local(b->port())});
    ASSERT_TRUE(joinsA.waitFor(1));
    ASSERT_TRUE(joinsB.waitFor(1));
    const Bytes keyB(b->identity().publicKey().begin(), b->identity().publicKey().end());
    std::optional<double> rtt;
    a->queue()->sync([&] {
        const auto* p = MeshNodeTestAccess(a).peer(keyB);
        // A failed ASSERT leaves only the lambda. `rtt` then stays empty, and the check after the
        // sync ends the test.
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->linked);
        rtt = p->aside().rtt;
    });
    ASSERT_TRUE(rtt);
    EXPECT_LT(*rtt, 1.0);
    // Loopback is no local network: the greeted node was a seed, the greeting one came in.
    const Bytes keyA(a->identity().publicKey().begin(), a->identity().publicKey().end());
    struct Heard {
        MeshNode* node;
        const Bytes* key;
        const char* source;
    };
    for (const Heard& heard : {Heard{a.get(), &keyB, "seed"}, Heard{b.get(), &keyA, "inbound"}})
        heard.node->queue()->sync([&] {
            const auto* p = MeshNodeTestAccess(*heard.node).peer(*heard.key);
            ASSERT_TRUE(p);
            EXPECT_EQ(p->aside().source, heard.source);
            EXPECT_TRUE(p->relays) << "it offers seats";
            // A peer on loopback is no relay a strict NAT's node could hold a seat at.
            EXPECT_EQ(MeshNodeTestAccess(*heard.node).health().anchors, 0);
        });
    a->stop();
    b->stop();
    EXPECT_FALSE(a->snapshot().running);
}

// Items sent through a relay over real sockets arrive byte for byte: the relay reads each frame in
// place from its receive slots, which later batches reuse, and seals the relayed frame from the
// sender's key and the packet; the target reads the relayed frame and the frame within it in place.
// Rounds alternate long and short packets, so a frame read with another's bytes would fail its code
// or show a wrong body.
TEST(MeshNodeUDP, ItemsThroughARelayArriveWhole) {
    struct Items {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<Bytes> bodies;
    } items;
    Joins joinsA, joinsB, joinsR;
    // `got` may be null, and then only joins are counted. Of the three nodes only `b` collects
    // items.
    const auto make = [](Joins& joins, NodeRole role, Items* got) {
        MeshConfig config("loopback-test");
        config.useDHT = false;
        config.useLAN = false;
        config.powBits = 0;
        // One writer sends 160 items in bursts of 40 through one relay, about 73,000 bytes of
        // bodies alone. The limits set here are wide so that budgets do not thin out the traffic.
        config.relayAllowance = 10'000'000;
        config.relayBudget = 100'000'000;
        config.tuning.writers = {1000, 1000, 20000};
        config.tuning.linkItems = {1000, 1000, 8192};
        Identity id = *Identity::generate(0);
        NodeCard card{role, "loopback-test", "tests", id.nonce, {}};
        auto node = MeshNode::make(std::move(id), card, config);
        node->onEvent = [&joins, got](const MeshEvent& e) {
            if (std::holds_alternative<MeshEvent::Joined>(e.value)) joins.note();
            if (const auto* item = std::get_if<MeshEvent::Item>(&e.value); item && got) {
                std::lock_guard guard(got->lock);
                got->bodies.push_back(item->item.body);
                got->changed.notify_all();
            }
        };
        return node;
    };
    auto a = make(joinsA, NodeRole::peer, nullptr);
    auto b = make(joinsB, NodeRole::peer, &items);
    auto r = make(joinsR, NodeRole::relay, nullptr);
    for (auto* n : {&a, &b, &r})
        (*n)->start();
    // Three links form, a-r, a-b and b-r, each seen from both ends, so every node waits for two
    // joins.
    a->connect({Endpoint::local(r->port()), Endpoint::local(b->port())});
    b->connect({Endpoint::local(r->port())});
    ASSERT_TRUE(joinsA.waitFor(2));
    ASSERT_TRUE(joinsB.waitFor(2));
    ASSERT_TRUE(joinsR.waitFor(2));
    const auto keyOf = [](const MeshNode& n) {
        return Bytes(n.identity().publicKey().begin(), n.identity().publicKey().end());
    };
    const Bytes keyA = keyOf(*a), keyB = keyOf(*b), keyR = keyOf(*r);
    // The sync returns once `r` has taken the request in, ahead of the first relay frame from `a`.
    r->queue()->sync([&] { MeshNodeTestAccess(r).receiveRelayRequest(keyA); });

    constexpr int rounds = 4, perRound = 40;
    std::vector<Bytes> sent;
    for (int round = 0; round < rounds; ++round) {
        a->queue()->sync([&] {
            for (int i = 0; i < perRound; ++i) {
                const int n = round * perRound + i;
                // The fill byte `n` runs from 0 to 159, so it fits in a byte and no two items
                // share it. Round 1 with `i` = 3 gives `n` = 43 and ten bytes of value 43.
                const Bytes body(round % 2 == 0 ? 900 : 7 + i % 5, static_cast<std::uint8_t>(n));
                const GossipItem item{1, GossipItem::Scope::everywhere, 0, std::nullopt, body};
                const auto packet = MeshNode::sign(item, a->identity(), static_cast<std::uint64_t>(1000 + n));
                ASSERT_TRUE(packet);
                Bytes gossip{3};
                gossip.insert(gossip.end(), packet->begin(), packet->end());
                const auto frame = MeshNodeTestAccess(a).sealFor(Wire::LinkKind::gossip, gossip, keyB);
                ASSERT_TRUE(frame);
                // A relay payload is the target's key followed by the frame sealed for that
                // target; the whole is then sent over the link to `r`.
                Bytes relay = keyB;
                relay.insert(relay.end(), frame->begin(), frame->end());
                ASSERT_TRUE(MeshNodeTestAccess(a).sendLink(Wire::LinkKind::relay, relay, keyR));
                sent.push_back(body);
            }
        });
        std::unique_lock guard(items.lock);
        // Both totals cover all rounds so far. Waiting here keeps the next round, with its other
        // packet length, from starting before this one has arrived.
        ASSERT_TRUE(items.changed.wait_for(guard, std::chrono::seconds(20),
                                           [&] { return items.bodies.size() >= sent.size(); }))
            << items.bodies.size() << " of " << sent.size() << " items arrived";
    }
    {
        std::lock_guard guard(items.lock);
        // Comparing the vectors also checks order, so a doubled or swapped item fails as well.
        EXPECT_EQ(items.bodies, sent);
    }
    std::int64_t carried = 0;
    r->queue()->sync([&] { carried = MeshNodeTestAccess(r).relayedBytes(); });
    // `a` and `b` share a direct link too, so arrival alone would not show that `r` carried
    // anything.
    EXPECT_GT(carried, 0);
    for (auto* n : {&a, &b, &r})
        (*n)->stop();
}
