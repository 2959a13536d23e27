// Two peer nodes on their own threads, over loopback UDP: the paths ThreadSanitizer watches.
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// Events from a node's queue, for the test's thread to wait on.
struct Heard {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<NetEvent> events;

    void note(const NetEvent& e) {
        std::lock_guard guard(lock);
        events.push_back(e);
        changed.notify_all();
    }
    template <class Event> bool waitFor() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] {
            for (const auto& e : events)
                if (std::holds_alternative<Event>(e.value)) return true;
            return false;
        });
    }
};

std::shared_ptr<PeerNode> loopbackNode(Heard& heard) {
    auto config = rovantest::PeerWorld::quiet();
    config.autoTick = true; // each node on its own strand with its own timer
    auto identity = *voveravu::Identity::generate(0);
    const auto card = rovantest::PeerWorld::riderCard("Rider", identity.nonce);
    auto node = PeerNode::make(std::move(identity), card, config);
    node->onEvent = [&heard](const NetEvent& e) { heard.note(e); };
    return node;
}

} // namespace

TEST(PeerNodeUDP, TwoNodesTalkAndStop) {
    Heard heardA, heardB;
    auto a = loopbackNode(heardA);
    auto b = loopbackNode(heardB);
    a->start();
    b->start();
    a->connect({voveravu::Endpoint::local(b->port())});
    ASSERT_TRUE(heardA.waitFor<NetEvent::Joined>());
    ASSERT_TRUE(heardB.waitFor<NetEvent::Joined>());

    rovanwire::RiderState state;
    state.map = 2;
    state.progress = 50;
    a->setLocal(state);
    const rovanwire::ReportMsg report{"abcd", "name-hash", rovanwire::ReportMsg::Reason::offensive};
    a->report(report);
    a->channel.withLock([](std::uint8_t& c) { c = 4; });
    EXPECT_EQ(a->snapshot().network, "rovan-test-2"); // from this thread, while the queue works
    ASSERT_TRUE(heardB.waitFor<NetEvent::Report>());
    {
        std::lock_guard guard(heardB.lock);
        for (const auto& e : heardB.events)
            if (const auto* r = std::get_if<NetEvent::Report>(&e.value)) {
                EXPECT_EQ(r->msg, report);
            }
    }

    a->stop();
    EXPECT_FALSE(a->mesh()->snapshot().running);
    // Dropped while running: the node stops its mesh on the way out.
    const auto meshB = b->mesh();
    b.reset();
    EXPECT_FALSE(meshB->snapshot().running);
}
