#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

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
    NodeCard card{NodeRole::peer, "loopback-test", "tests", id.nonce, {}};
    auto node = MeshNode::make(std::move(id), card, config);
    node->onEvent = [&joins](const MeshEvent& e) {
        if (std::holds_alternative<MeshEvent::Joined>(e.value)) joins.note();
    };
    return node;
}

} // namespace

TEST(MeshNodeUDP, TwoNodesOnLoopbackLink) {
    Joins joinsA, joinsB;
    auto a = loopbackNode(joinsA);
    auto b = loopbackNode(joinsB);
    a->start();
    b->start();
    a->connect({Endpoint::local(b->port())});
    ASSERT_TRUE(joinsA.waitFor(1));
    ASSERT_TRUE(joinsB.waitFor(1));
    const Bytes keyB(b->identity().publicKey().begin(), b->identity().publicKey().end());
    std::optional<double> rtt;
    a->queue()->sync([&] {
        const auto* p = MeshNodeTestAccess(a).peer(keyB);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->linked);
        rtt = p->aside().rtt;
    });
    ASSERT_TRUE(rtt);
    EXPECT_LT(*rtt, 1.0);
    a->stop();
    b->stop();
    EXPECT_FALSE(a->snapshot().running);
}
