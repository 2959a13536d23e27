#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

using namespace mesh_test;

namespace {

int items(const SimNode& n) {
    int count = 0;
    for (const auto& e : n.events)
        count += std::holds_alternative<MeshEvent::Item>(e.value) ? 1 : 0;
    return count;
}

// a - b - c in a line; a and c learn of each other from b and may link directly afterwards.
struct Line {
    SimWorld world;
    SimNode* a;
    SimNode* b;
    SimNode* c;
    Line() {
        a = &world.add();
        b = &world.add();
        c = &world.add();
        a->node->connect({b->transport->endpoint()});
        c->node->connect({b->transport->endpoint()});
        world.run(1.0);
    }
};

const MeshEvent::Item& lastItem(const SimNode& n) {
    for (auto it = n.events.rbegin(); it != n.events.rend(); ++it)
        if (auto item = std::get_if<MeshEvent::Item>(&it->value)) return *item;
    throw std::logic_error("no item event");
}

Bytes framed(std::uint8_t hops, ByteView packet) {
    Bytes out{hops};
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

} // namespace

TEST(MeshGossip, ItemsFloodAlongTheLine) {
    Line line;
    ASSERT_TRUE(MeshNodeTestAccess(line.b->node).peer(line.a->key())->linked);
    ASSERT_TRUE(MeshNodeTestAccess(line.b->node).peer(line.c->key())->linked);
    line.a->node->publish(7, toBytes("hello"), GossipItem::Scope::everywhere | GossipItem::Scope::durable,
                          std::nullopt);
    line.world.run(0.3);
    EXPECT_EQ(items(*line.b), 1);
    ASSERT_EQ(items(*line.c), 1);
    const auto& e = lastItem(*line.c);
    EXPECT_EQ(e.from, line.a->key());
    EXPECT_EQ(e.via, line.b->key()); // the writer is a; b passed it on
    EXPECT_EQ(lastItem(*line.b).via, line.a->key());
    EXPECT_EQ(e.item.body, toBytes("hello"));
    EXPECT_EQ(MeshNodeTestAccess(line.c->node).store().count(), 1);
    EXPECT_EQ(items(*line.a), 0); // its own item never comes back as an event
}

TEST(MeshGossip, AddressedItemsStopAtTheirAddressee) {
    Line line;
    line.a->node->publish(7, toBytes("for b"), GossipItem::Scope::everywhere, line.b->key());
    line.a->node->publish(7, toBytes("for c"), GossipItem::Scope::everywhere, line.c->key());
    line.world.run(0.3);
    ASSERT_EQ(items(*line.b), 1); // its own; the one for c passes through silently
    EXPECT_EQ(lastItem(*line.b).item.body, toBytes("for b"));
    ASSERT_EQ(items(*line.c), 1);
    EXPECT_EQ(lastItem(*line.c).item.body, toBytes("for c"));
    // A recipient that is not a whole key is refused at the source.
    line.a->node->publish(7, toBytes("bad"), GossipItem::Scope::everywhere, Bytes(20, 1));
    line.world.run(0.3);
    EXPECT_EQ(items(*line.b), 1);
}

TEST(MeshGossip, ReceiptChecks) {
    Line line;
    MeshNodeTestAccess b(line.b->node);
    const Bytes a = line.a->key();
    Identity writer = quickIdentity();
    const auto wallMs = b.wallMs();
    auto packet = [&](Bytes body,
                      std::uint8_t scope = GossipItem::Scope::everywhere | GossipItem::Scope::durable) {
        return *MeshNode::sign(GossipItem{1, scope, 0, std::nullopt, std::move(body)}, writer, wallMs);
    };
    // Budget 0: stored and raised, not flooded on; 255 counts as 3.
    b.receiveGossip(framed(0, packet(toBytes("zero"))), a);
    line.world.run(0.2);
    EXPECT_EQ(items(*line.b), 1);
    EXPECT_EQ(items(*line.c), 0);
    b.receiveGossip(framed(255, packet(toBytes("many"))), a);
    line.world.run(0.2);
    EXPECT_EQ(items(*line.c), 1);

    // Size and body limits.
    const auto before = b.defenceStats().itemsRefused;
    b.receiveGossip(framed(1, packet(Bytes(1024, 1))), a);
    b.receiveGossip(framed(1, packet(Bytes(1025, 1))), a);
    EXPECT_EQ(b.defenceStats().itemsRefused, before + 1);

    // An empty frame and junk cost the link points; a bad signature costs 50.
    b.receiveGossip(ByteView{}, a);
    EXPECT_NEAR(b.scores().at(a).points, 5, 0.1);
    b.receiveGossip(framed(1, toBytes("junk")), a);
    EXPECT_NEAR(b.scores().at(a).points, 25, 0.1);
    Bytes forged = packet(toBytes("forged"));
    forged.back() ^= 1;
    b.receiveGossip(framed(1, forged), a);
    EXPECT_NEAR(b.scores().at(a).points, 75, 0.2);

    // Not durable: raised but not kept, and a second copy is a duplicate.
    const auto kept = b.store().count();
    const Bytes fleeting = packet(toBytes("fleeting"), GossipItem::Scope::everywhere);
    const int raised = items(*line.b);
    b.receiveGossip(framed(0, fleeting), line.c->key());
    b.receiveGossip(framed(0, fleeting), line.c->key());
    EXPECT_EQ(items(*line.b), raised + 1);
    EXPECT_EQ(b.store().count(), kept);
}

TEST(MeshGossip, ForgedItemsDoNotMuteAnHonestWriter) {
    Line line;
    MeshNodeTestAccess b(line.b->node);
    Identity honest = quickIdentity();
    const Bytes honestKey(honest.publicKey().begin(), honest.publicKey().end());
    // A flood of forged items in the honest writer's name, each with a bad signature.
    for (int i = 0; i < 200; ++i) {
        Bytes p = *MeshNode::sign(GossipItem{1, 5, 0, std::nullopt, toBytes(std::to_string(i))}, honest,
                                  b.wallMs());
        p.back() ^= 1;
        b.receiveGossip(framed(1, p), line.c->key());
        line.world.time += 0.01;
    }
    EXPECT_FALSE(b.muted().count(honestKey));
    EXPECT_FALSE(b.writerDrops().count(honestKey));
    // The honest writer's real item still passes.
    const int before = items(*line.b);
    b.receiveGossip(
        framed(1, *MeshNode::sign(GossipItem{1, 5, 0, std::nullopt, toBytes("real")}, honest, b.wallMs())),
        line.a->key());
    EXPECT_EQ(items(*line.b), before + 1);
}

// A real writer far over its allowance: its items are still checked within the link's budgets, and
// each good one past the allowance counts a drop, so the writer is muted at 30 drops. Forged items
// sent in an honest writer's name while its allowance is spent count no drop.
TEST(MeshGossip, AWriterOverItsAllowanceIsMutedAndForgeriesAreNot) {
    Line line;
    MeshNodeTestAccess b(line.b->node);
    Identity abusive = quickIdentity(), honest = quickIdentity();
    const Bytes abusiveKey(abusive.publicKey().begin(), abusive.publicKey().end());
    const Bytes honestKey(honest.publicKey().begin(), honest.publicKey().end());
    auto item = [&](const Identity& writer, int n) {
        return *MeshNode::sign(GossipItem{1, 5, 0, std::nullopt, toBytes(std::to_string(n))}, writer,
                               b.wallMs());
    };
    // 2,000 validly signed items from one writer in 100 s, 20 a second over one link.
    for (int i = 0; i < 2000; ++i) {
        b.receiveGossip(framed(0, item(abusive, i)), line.a->key());
        line.world.time += 0.05;
    }
    EXPECT_TRUE(b.muted().count(abusiveKey));
    EXPECT_EQ(b.defenceStats().writersMuted, 1);

    // The honest writer spends its allowance; forgeries in its name then arrive over another link.
    for (int i = 0; i < 40; ++i)
        b.receiveGossip(framed(0, item(honest, i)), line.a->key());
    for (int i = 0; i < 60; ++i) {
        Bytes forged = item(honest, 1000 + i);
        forged.back() ^= 1;
        b.receiveGossip(framed(0, forged), line.c->key());
        line.world.time += 0.05;
    }
    EXPECT_FALSE(b.muted().count(honestKey));
    EXPECT_FALSE(b.writerDrops().count(honestKey));
    EXPECT_EQ(b.defenceStats().writersMuted, 1);
}

TEST(MeshGossip, ReconciliationFillsWhatFloodingMissed) {
    SimWorld world;
    auto& a = world.add();
    auto& b = world.add();
    a.node->setLocal(3, 0, Bytes{1});
    b.node->setLocal(3, 0, Bytes{1});
    world.step();
    // a holds items b never heard: published before the two linked.
    for (int i = 0; i < 35; ++i) // within one writer's allowance (burst 40)
        a.node->publish(7, toBytes("item " + std::to_string(i)), GossipItem::Scope::durable, std::nullopt);
    world.step();
    EXPECT_EQ(MeshNodeTestAccess(a.node).store().count(), 35);
    a.node->connect({b.transport->endpoint()});
    world.run(12.0);
    EXPECT_EQ(MeshNodeTestAccess(b.node).store().count(), 35);
}

TEST(MeshGossip, ForwardingCapsTheBudget) {
    Line line;
    Identity writer = quickIdentity();
    const Bytes p =
        *MeshNode::sign(GossipItem{1, 5, 0, std::nullopt, toBytes("fwd")}, writer, line.a->node->wallMs());
    line.a->node->forward(p, std::nullopt, 7);
    line.world.run(0.3);
    EXPECT_EQ(items(*line.b), 1);
    EXPECT_EQ(items(*line.c), 1); // b received budget 3 and passed it on with 2
}

TEST(MeshGossip, PeerEntries) {
    SimWorld world;
    auto& a = world.add();
    const auto e = [](const char* t) { return *Endpoint::fromText(t); };
    PeerRecord p;
    p.key = Bytes(32, 1);
    p.aside().candidates = {e("10.0.0.1:1"), e("10.0.0.2:1")};
    EXPECT_EQ(MeshNodeTestAccess(a.node).entry(p)->endpoints, std::vector<Endpoint>{e("10.0.0.1:1")});
    p.aside().candidates = {e("1.1.1.1:1"), e("2.2.2.2:1"), e("3.3.3.3:1"), e("4.4.4.4:1")};
    EXPECT_EQ(MeshNodeTestAccess(a.node).entry(p)->endpoints.size(), 3u);
    p.aside().candidates = {e("1.1.1.1:1"), e("10.0.0.1:1"), e("2.2.2.2:1"), e("10.0.0.2:1")};
    EXPECT_EQ(MeshNodeTestAccess(a.node).entry(p)->endpoints,
              (std::vector<Endpoint>{e("1.1.1.1:1"), e("2.2.2.2:1"), e("10.0.0.1:1")}));
    p.endpoint = e("1.1.1.1:1");
    EXPECT_EQ(MeshNodeTestAccess(a.node).entry(p)->endpoints.size(), 3u);
    p.endpoint.reset();
    p.aside().candidates = {e("127.0.0.1:5")};
    EXPECT_FALSE(MeshNodeTestAccess(a.node).entry(p));
    PeerRecord cardless;
    cardless.key = Bytes(32, 2);
    cardless.aside().candidates = {e("1.1.1.1:1")};
    EXPECT_EQ(MeshNodeTestAccess(a.node).entry(cardless)->role, NodeRole::peer);

    PeerRecord v;
    for (std::uint8_t k = 1; k <= 5; ++k)
        MeshNodeTestAccess(a.node).noteVia(Bytes(32, k), v);
    EXPECT_EQ(v.aside().via.size(), 4u);
    EXPECT_EQ(v.aside().via.front(), Bytes(32, 5));
    MeshNodeTestAccess(a.node).noteVia(Bytes(32, 3), v);
    EXPECT_EQ(v.aside().via.front(), Bytes(32, 3));
    EXPECT_EQ(v.aside().via.size(), 4u);
}

namespace {

// Lifts a node's allowances for items, so that only reconciliation bounds how fast it catches up.
void unbounded(MeshConfig& c) {
    c.tuning.storePerWriter = 1'000'000;
    c.tuning.writers = {1e6, 1e6, 20000};
    c.tuning.linkItems = {1e6, 1e6, 8192};
    c.tuning.linkGossip = {1e6, 1e6, 8192};
    c.tuning.itemChecks = {1e6, 1e6, 0};
    c.tuning.answers = {1e9, 1e9, 8192};
}

} // namespace

// A watcher that links with a rider late holds none of its items and catches up by reconciliation.
// One answer to a summary covers at most 12 ranges of 120 ids over 6 buckets: larger buckets and
// more differing buckets than that are covered over the summaries that follow.
TEST(MeshGossip, ALateNodeCatchesUpBucketsLargerThanOneAnswer) {
    struct Case {
        const char* name;
        std::vector<int> buckets; // items published in each of consecutive 30 s buckets
        int summaries;            // the late node's summaries by which it holds them all
    };
    const Case cases[] = {
        {"one bucket of 3,000", {3000}, 11},
        {"one bucket of 6,000", {6000}, 18},
        {"12 buckets of 300", std::vector<int>(12, 300), 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world;
        // It holds more than a rider's store keeps: a watcher that rides channel 3 in the simulation.
        auto& rider = world.add(NodeRole::observer, MemorySwitch::NAT::open, unbounded);
        rider.node->setLocal(3, 0, Bytes{1});
        int total = 0;
        for (std::size_t b = 0; b < c.buckets.size(); ++b) {
            if (b > 0) world.run(30.0);
            for (int i = 0; i < c.buckets[b]; ++i)
                rider.node->publish(7, toBytes("item " + std::to_string(b) + " " + std::to_string(i)),
                                    GossipItem::Scope::durable, std::nullopt);
            world.step();
            total += c.buckets[b];
        }
        ASSERT_EQ(MeshNodeTestAccess(rider.node).store().count(), total);

        auto& late = world.add(NodeRole::observer, MemorySwitch::NAT::open, unbounded);
        late.tap->recording = true;
        world.link(late, rider);
        const Endpoint to = rider.transport->endpoint();
        std::size_t summaries = 0;
        for (int i = 0; i < 4000 && MeshNodeTestAccess(late.node).store().count() < total; ++i) {
            world.step();
            summaries = late.tap->sent(Wire::LinkKind::summary, to).size();
        }
        EXPECT_EQ(MeshNodeTestAccess(late.node).store().count(), total);
        EXPECT_LE(summaries, static_cast<std::size_t>(c.summaries));
    }
}

// The oldest bucket leaves each store at its own prune: what one node still holds of it the other
// may have dropped, and anything sent of it would be too old to keep. Such buckets are left out of
// the answers, so two nodes do not trade them at every summary while they expire.
TEST(MeshGossip, BucketsAboutToExpireAreNotAnswered) {
    SimWorld world;
    auto& holder = world.add(NodeRole::observer);
    holder.node->setLocal(3, 0, Bytes{1});
    const Identity& identity = holder.node->identity();
    const auto wallMs = MeshNodeTestAccess(holder.node).wallMs();
    // Two items 1,185 s old (kept 1,200 s) and two 600 s old.
    for (std::uint64_t age : {1185, 1185, 600, 600}) {
        const GossipItem item{7, GossipItem::Scope::durable, 3, std::nullopt,
                              toBytes(std::to_string(age) + "/" + std::to_string(world.time))};
        holder.node->publish(*MeshNode::sign(item, identity, wallMs - age * 1000));
        world.step();
    }
    ASSERT_EQ(MeshNodeTestAccess(holder.node).store().count(), 4);
    auto& late = world.add(NodeRole::observer);
    holder.tap->recording = true;
    world.link(late, holder);
    world.run(12.0);
    EXPECT_EQ(MeshNodeTestAccess(late.node).store().count(), 2);
    const std::uint32_t oldBucket = MeshNodeTestAccess(holder.node).store().bucketOf(wallMs - 1185 * 1000);
    int answered = 0;
    for (const auto& payload : holder.tap->sent(Wire::LinkKind::ids, late.transport->endpoint())) {
        const auto range = GossipStore::decodeRange(payload);
        ASSERT_TRUE(range);
        EXPECT_NE(range->second.bucket, oldBucket);
        ++answered;
    }
    EXPECT_GT(answered, 0);
}

// A store holds an item over its writer's share as an id alone, with nothing to send. When every
// node that met an item did so, a node that came later can never have it, and the two digests of
// its bucket differ for as long as it is kept. Once the exchanges have shown that, the nodes stop
// trading the bucket's ranges at every summary; whatever else comes to differ in it is mended.
TEST(MeshGossip, WhatNobodyCanSendIsNotTradedAtEverySummary) {
    SimWorld world;
    const auto share = [](MeshConfig& c) { c.tuning.storePerWriter = 10; };
    auto& writer = world.add(NodeRole::peer, MemorySwitch::NAT::open, share);
    auto& rider = world.add(NodeRole::peer, MemorySwitch::NAT::open, share);
    writer.node->setLocal(3, 0, Bytes{1});
    rider.node->setLocal(3, 500, Bytes{1});
    world.step();
    world.link(writer, rider);
    // Fourteen items in one bucket: both keep ten and hold four as ids alone.
    const auto stamp = MeshNodeTestAccess(writer.node).wallMs();
    const auto signedItem = [&](const SimNode& by, const std::string& text) {
        return *MeshNode::sign(GossipItem{7, GossipItem::Scope::durable, 3, std::nullopt, toBytes(text)},
                               by.node->identity(), stamp);
    };
    for (int i = 0; i < 14; ++i)
        writer.node->publish(signedItem(writer, "item " + std::to_string(i)));
    world.run(2);
    ASSERT_EQ(MeshNodeTestAccess(rider.node).store().count(), 10);
    ASSERT_EQ(MeshNodeTestAccess(rider.node).store().droppedCount(), 4);

    auto& relay = world.add(NodeRole::relay, MemorySwitch::NAT::open, share);
    for (SimNode* n : {&writer, &rider, &relay})
        n->tap->recording = true;
    world.link(relay, writer);
    world.link(relay, rider);
    const auto idsFrames = [&] {
        std::size_t n = 0;
        for (SimNode* a : {&writer, &rider, &relay})
            for (SimNode* b : {&writer, &rider, &relay})
                if (a != b) n += a->tap->sent(Wire::LinkKind::ids, b->transport->endpoint()).size();
        return n;
    };
    world.run(30);
    EXPECT_EQ(MeshNodeTestAccess(relay.node).store().count(), 10);
    const std::size_t settling = idsFrames();
    EXPECT_GT(settling, 0u);
    // Each of the three sends a summary every 3 s; a minute would answer some 80 of them.
    world.run(60);
    EXPECT_LE(idsFrames() - settling, 4u);

    // An item of the same bucket that the relay misses is still brought by reconciliation.
    const Endpoint toRelay = relay.transport->endpoint();
    for (SimNode* n : {&writer, &rider})
        n->tap->lose = [toRelay](ByteView, const Endpoint& to) { return to == toRelay; };
    rider.node->publish(signedItem(rider, "missed"));
    world.run(1);
    for (SimNode* n : {&writer, &rider})
        n->tap->lose = nullptr;
    ASSERT_EQ(MeshNodeTestAccess(relay.node).store().count(), 10);
    world.run(30);
    EXPECT_EQ(MeshNodeTestAccess(relay.node).store().count(), 11);
}

// A relay hears a writer's items before the riders it passes them on to, so a rider's summary
// often lacks the newest of them while the flood is still carrying them. Those are no difference to
// answer: the rider holds them by its next summary. An item the flood did not bring is still
// answered a moment later.
TEST(MeshGossip, WhatTheFloodIsStillCarryingIsNotAnswered) {
    SimWorld world;
    // Two items a second, past a writer's allowance: lifted.
    auto& writer = world.add(NodeRole::peer, MemorySwitch::NAT::open, unbounded);
    auto& rider = world.add(NodeRole::peer, MemorySwitch::NAT::open, unbounded);
    auto& relay = world.add(NodeRole::relay, MemorySwitch::NAT::open, unbounded);
    writer.node->setLocal(3, 0, Bytes{1});
    rider.node->setLocal(3, 500, Bytes{1});
    // The writer and the rider hear each other only through the relay.
    const Endpoint toWriter = writer.transport->endpoint();
    const Endpoint toRider = rider.transport->endpoint();
    writer.tap->lose = [toRider](ByteView, const Endpoint& to) { return to == toRider; };
    rider.tap->lose = [toWriter](ByteView, const Endpoint& to) { return to == toWriter; };
    world.step();
    world.link(writer, relay);
    world.link(rider, relay);
    // What the relay sends the rider arrives a second late, and later one item it passes on is lost.
    struct Held {
        double at;
        Bytes data;
        Endpoint to;
    };
    std::vector<Held> held;
    bool loseNext = false;
    relay.tap->lose = [&](ByteView data, const Endpoint& to) {
        if (!(to == toRider)) return false;
        if (loseNext && Wire::isLink(data))
            if (const auto frame = Wire::frame(data); frame && frame->kind == Wire::LinkKind::gossip) {
                loseNext = false;
                return true;
            }
        held.push_back({world.time + 1.0, Bytes(data.begin(), data.end()), to});
        return true;
    };
    relay.tap->recording = true;
    int published = 0;
    // Runs the world, the writer publishing an item every half second while `publishing`.
    const auto runFor = [&](double seconds, bool publishing) {
        const double end = world.time + seconds;
        for (double next = world.time; world.time < end;) {
            if (publishing && world.time >= next) {
                writer.node->publish(7, toBytes("item " + std::to_string(published++)),
                                     GossipItem::Scope::durable, std::nullopt);
                next += 0.5;
            }
            world.step();
            std::erase_if(held, [&](const Held& h) {
                if (h.at > world.time) return false;
                relay.transport->send(h.data, h.to);
                return true;
            });
        }
    };
    runFor(60, true);
    // Unanswered, the rider's summaries to the relay would be some twenty.
    EXPECT_LE(relay.tap->sent(Wire::LinkKind::ids, toRider).size(), 3u);
    EXPECT_GE(MeshNodeTestAccess(rider.node).store().count(), published - 3);

    loseNext = true;
    runFor(12, true);
    runFor(3, false);
    EXPECT_EQ(MeshNodeTestAccess(rider.node).store().count(), published);
}
