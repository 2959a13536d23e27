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
