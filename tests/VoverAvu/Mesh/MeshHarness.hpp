// A small world for node tests: nodes on the simulated network with hand-drained queues and a
// shared simulated clock, stepped 50 ms at a time.
#pragma once

#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mesh_test {

using namespace voveravu;

inline Identity quickIdentity() {
    return *Identity::generate(0);
}

// The seed of every simulated world: ROVAN_MESH_SEED when set (to replay or vary a run), else 42.
inline std::uint64_t worldSeed() {
    const char* text = std::getenv("ROVAN_MESH_SEED");
    return text ? std::strtoull(text, nullptr, 10) : 42;
}

// Hands every datagram to the simulated network and, while `recording`, keeps the link frames sent
// (link frames are authenticated, not hidden), so tests see what a node said and to whom. A
// datagram for which `lose` says true is lost on the way (the node believes it went).
struct TapTransport final : PacketTransport {
    std::shared_ptr<MemoryTransport> inner;
    bool recording = false;
    std::vector<std::pair<Endpoint, Wire::LinkFrame>> frames;
    std::function<bool(ByteView, const Endpoint&)> lose;

    explicit TapTransport(std::shared_ptr<MemoryTransport> transport) : inner(std::move(transport)) {}
    std::uint16_t port() const override { return inner->port(); }
    NetworkReach reach() const override { return inner->reach(); }
    std::vector<Endpoint> localEndpoints() const override { return inner->localEndpoints(); }
    void setHandler(DatagramHandler handler) override { inner->setHandler(std::move(handler)); }
    void setReachHandler(ReachHandler handler) override { inner->setReachHandler(std::move(handler)); }
    void start() override { inner->start(); }
    void close() override { inner->close(); }
    bool send(ByteView data, const Endpoint& to) override {
        if (recording && Wire::isLink(data))
            if (auto frame = Wire::frame(data)) frames.emplace_back(to, std::move(*frame));
        if (lose && lose(data, to)) return true;
        return inner->send(data, to);
    }

    // Payloads of the recorded frames of one kind sent to `to`, oldest first.
    std::vector<Bytes> sent(Wire::LinkKind kind, const Endpoint& to) const {
        std::vector<Bytes> payloads;
        for (const auto& [dest, frame] : frames)
            if (frame.kind == kind && dest == to) payloads.push_back(frame.payload);
        return payloads;
    }
};

struct SimNode {
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<TapTransport> tap;
    std::shared_ptr<ManualQueue> queue;
    std::shared_ptr<MeshNode> node;
    std::vector<MeshEvent> events;
    bool silent = false;

    Bytes key() const {
        return Bytes(node->identity().publicKey().begin(), node->identity().publicKey().end());
    }
    int joined() const {
        int n = 0;
        for (const auto& e : events)
            n += std::holds_alternative<MeshEvent::Joined>(e.value) ? 1 : 0;
        return n;
    }
};

struct SimWorld {
    double time = 1000;
    double wallBase = 1'700'000'000;
    std::uint64_t seed = worldSeed();
    std::shared_ptr<MemorySwitch> net = MemorySwitch::make(0.01, 0, 0, seed);
    std::vector<std::unique_ptr<SimNode>> nodes;

    // A node with a fresh key, or with `identity` (a node that comes back after a stop).
    SimNode& add(NodeRole role = NodeRole::peer,
                 std::optional<MemorySwitch::NAT> nat = MemorySwitch::NAT::open,
                 std::function<void(MeshConfig&)> tweak = nullptr,
                 std::optional<Identity> identity = std::nullopt) {
        auto sim = std::make_unique<SimNode>();
        sim->transport = net->makeTransport(nat, false, false);
        sim->transport->now = [this] { return time; };
        sim->tap = std::make_shared<TapTransport>(sim->transport);
        sim->queue = std::make_shared<ManualQueue>();
        MeshConfig config("test");
        config.autoTick = false;
        config.useDHT = false;
        config.useLAN = false;
        config.powBits = 0;
        if (tweak) tweak(config);
        // Each node's keys and random draws follow from the world's seed and its place in the world.
        MeshNode::Random random = MeshNodeTestAccess::seededRandom(seed * 1'000'003 + nodes.size());
        std::optional<Identity> id = std::move(identity);
        if (!id && config.powBits == 0) {
            Key32 seedBytes{};
            random(seedBytes);
            id.emplace(*SigningKey::fromSeed(seedBytes), 0);
        }
        if (!id) id = quickIdentity();
        NodeCard card{role, "test", "tests", id->nonce, toBytes("profile")};
        sim->node = MeshNode::make(
            std::move(*id), card, config, sim->tap, sim->queue, [this] { return time; },
            [this] { return wallBase + time; }, std::move(random));
        SimNode* raw = sim.get();
        sim->node->onEvent = [raw](const MeshEvent& e) { raw->events.push_back(e); };
        sim->node->start();
        sim->queue->drain();
        nodes.push_back(std::move(sim));
        return *nodes.back();
    }

    // The node hears nothing and says nothing from now on, as if its host had gone.
    void silence(SimNode& n) {
        n.silent = true;
        n.transport->setHandler([](ByteView, const Endpoint&) {});
    }

    void step(double seconds = MeshNode::tickInterval) {
        time += seconds;
        net->deliver(time);
        for (auto& n : nodes) {
            if (n->silent) continue;
            n->queue->drain();
            n->node->tick();
        }
    }

    void run(double seconds) {
        const double end = time + seconds;
        while (time < end)
            step();
    }

    // `a` greets `b` and the world runs until both hold the link (or 40 steps have passed).
    SimNode& link(SimNode& a, SimNode& b) {
        a.node->connect({b.transport->endpoint()});
        step();
        for (int i = 0;
             i < 40 &&
             !(MeshNodeTestAccess(a.node).peer(b.key()) && MeshNodeTestAccess(a.node).peer(b.key())->linked &&
               MeshNodeTestAccess(b.node).peer(a.key()) && MeshNodeTestAccess(b.node).peer(a.key())->linked);
             ++i)
            step();
        return a;
    }
};

} // namespace mesh_test
