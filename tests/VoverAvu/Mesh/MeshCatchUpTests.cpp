// A node that starts late (a server started again, a watcher joining a race under way) catches up
// by reconciliation on what its linked riders keep. What it is sent because it asked, or because
// it told a peer what it lacks, is no flood: the writers must come out of the catch-up neither
// muted nor banned, and their live items must pass. A writer that floods fresh items is still
// muted, however many links bring each of them.
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace mesh_test;

namespace {

constexpr std::uint8_t channel = 3;
constexpr std::uint8_t topic = 7;
constexpr auto durable = GossipItem::Scope::durable;

int itemsFrom(const SimNode& n, const Bytes& writer) {
    int count = 0;
    for (const auto& e : n.events)
        if (const auto* item = std::get_if<MeshEvent::Item>(&e.value)) count += item->from == writer ? 1 : 0;
    return count;
}

int linkedWith(const SimNode& n, const std::vector<SimNode*>& others) {
    int count = 0;
    for (const SimNode* o : others)
        if (const auto* p = MeshNodeTestAccess(n.node).peer(o->key()); p && p->linked) ++count;
    return count;
}

// Twelve riders on one channel, each linked with every other. Half of them have written 60 durable
// items, the others 100 (what a store keeps of one writer), at a rider's pace: one every 2.5 s,
// within every writer's allowance. The world runs in quarter seconds until the newcomer comes.
struct Riders {
    static constexpr int fewer = 60;
    static constexpr int more = 100;
    SimWorld world;
    std::vector<SimNode*> riders;

    Riders() {
        for (int i = 0; i < 12; ++i) {
            riders.push_back(&world.add());
            riders.back()->node->setLocal(channel, 2000.0F * static_cast<float>(i), Bytes{1});
        }
        world.step();
        for (std::size_t i = 1; i < riders.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                world.link(*riders[i], *riders[j]);
        for (int n = 0; n < more; ++n) {
            for (std::size_t r = 0; r < riders.size(); ++r)
                if (n >= more - kept(r))
                    riders[r]->node->publish(topic,
                                             toBytes("kept " + std::to_string(r) + " " + std::to_string(n)),
                                             durable, std::nullopt);
            for (int q = 0; q < 10; ++q)
                world.step(0.25);
        }
        world.run(3);
    }

    static int kept(std::size_t rider) { return rider < 6 ? fewer : more; }
    static int allKept() { return 6 * fewer + 6 * more; }

    // Each rider writes `count` live items, one a second.
    void live(int count, const std::string& tag) {
        for (int n = 0; n < count; ++n) {
            for (std::size_t r = 0; r < riders.size(); ++r)
                riders[r]->node->publish(topic, toBytes(tag + std::to_string(r) + " " + std::to_string(n)),
                                         durable, std::nullopt);
            world.run(1);
        }
    }
};

} // namespace

// An observer and a relay, as a server's watcher and relay node started again, come to the race
// under way together, link with all twelve riders, catch up for 30 s and then hear five live items
// of every writer.
TEST(MeshCatchUp, ALateNodeCatchesUpAndTakesLiveItemsWithoutMutingAnyone) {
    Riders rig;
    SimNode& observer = rig.world.add(NodeRole::observer);
    SimNode& relay = rig.world.add(NodeRole::relay);
    const std::vector<SimNode*> late = {&observer, &relay};
    for (SimNode* node : late)
        for (SimNode* rider : rig.riders)
            rig.world.link(*node, *rider);
    for (SimNode* node : late)
        ASSERT_EQ(linkedWith(*node, rig.riders), 12);
    rig.world.run(30);
    for (SimNode* node : late)
        EXPECT_EQ(MeshNodeTestAccess(node->node).store().count(), Riders::allKept());

    rig.live(5, "live ");
    rig.world.run(3);
    for (SimNode* node : late) {
        SCOPED_TRACE(node == &relay ? "relay" : "observer");
        MeshNodeTestAccess access(node->node);
        EXPECT_EQ(access.defenceStats().writersMuted, 0);
        EXPECT_EQ(access.defenceStats().peersBanned, 0);
        EXPECT_TRUE(access.muted().empty());
        EXPECT_TRUE(access.writerDrops().empty());
        EXPECT_EQ(linkedWith(*node, rig.riders), 12);
        // The writers already at the store's 100 items keep their live items out of it.
        EXPECT_EQ(access.store().count(), Riders::allKept() + 6 * 5);
        for (std::size_t r = 0; r < rig.riders.size(); ++r)
            EXPECT_EQ(itemsFrom(*node, rig.riders[r]->key()), Riders::kept(r) + 5) << "rider " << r;
    }
}

// After the catch-up one rider floods 200 fresh items a second; every other rider passes them on
// too, so each reaches the late node over up to twelve links. The flooding writer is muted (and,
// being linked, banned) at the late node; the others are not.
TEST(MeshCatchUp, AWriterFloodingFreshItemsIsStillMuted) {
    Riders rig;
    SimNode& late = rig.world.add(NodeRole::relay);
    for (SimNode* rider : rig.riders)
        rig.world.link(late, *rider);
    rig.world.run(30);
    SimNode& flooder = *rig.riders[4];
    for (int i = 0; i < 400; ++i) {
        flooder.node->publish(topic, toBytes("flood " + std::to_string(i)), durable, std::nullopt);
        if (i % 10 == 9) rig.world.step();
    }
    rig.world.run(3);
    MeshNodeTestAccess node(late.node);
    EXPECT_TRUE(node.muted().count(flooder.key()));
    EXPECT_EQ(node.defenceStats().writersMuted, 1);
    EXPECT_TRUE(node.banned().count(flooder.key()));
    EXPECT_EQ(node.defenceStats().peersBanned, 1);
    // A burst's worth passed; what went past the writer's allowance was refused.
    EXPECT_LT(itemsFrom(late, flooder.key()), Riders::kept(4) + 60);
    rig.live(3, "after ");
    rig.world.run(3);
    std::vector<SimNode*> others = rig.riders;
    others.erase(others.begin() + 4);
    EXPECT_EQ(linkedWith(late, others), 11);
    for (std::size_t r = 0; r < rig.riders.size(); ++r)
        if (r != 4) EXPECT_EQ(itemsFrom(late, rig.riders[r]->key()), Riders::kept(r) + 3) << "rider " << r;
}

// A linked rider that answers a relay's ranges with more than it was asked for: past what the store
// keeps of one writer, its fresh items meet its allowance again, and the excess mutes and bans it.
TEST(MeshCatchUp, AnswersBeyondWhatWasAskedMeetTheWritersAllowance) {
    SimWorld world;
    SimNode& rider = world.add();
    SimNode& relay = world.add(NodeRole::relay);
    rider.node->setLocal(channel, 0, Bytes{1});
    world.step();
    rider.node->publish(topic, toBytes("before the link"), durable, std::nullopt);
    world.link(rider, relay);
    world.run(4); // the rider's summary; the relay's range for the bucket it lacks; the item
    MeshNodeTestAccess access(relay.node);
    ASSERT_EQ(access.store().count(), 1);

    // 20 fresh items a second, each sent as an answer, for 20 s: the rider's summaries meanwhile
    // keep the relay sending it ranges of the bucket under way.
    auto& identity = rider.node->identity();
    int sent = 0;
    while (!access.muted().count(rider.key()) && sent < 400) {
        const auto item = MeshNode::sign(
            GossipItem{topic, durable, channel, std::nullopt, toBytes("more " + std::to_string(sent))},
            identity, rider.node->wallMs());
        Bytes frame{0};
        frame.insert(frame.end(), item->begin(), item->end());
        access.receiveGossip(frame, rider.key());
        ++sent;
        world.step();
    }
    EXPECT_TRUE(access.muted().count(rider.key()));
    EXPECT_TRUE(access.banned().count(rider.key()));
    // What was taken: the store's 100 of one writer, the allowance's burst and its refill.
    EXPECT_LE(itemsFrom(relay, rider.key()), 100 + 40 + 10);
    EXPECT_LE(sent, 100 + 40 + 30 + 10);
}
