// Peer nodes on the simulated network with hand-drained queues and one simulated clock, stepped
// 50 ms at a time. Each node records the events it hands up and the items its mesh handed it.
#pragma once

#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rovantest {

struct PeerSim {
    std::shared_ptr<voveravu::MemoryTransport> transport;
    std::shared_ptr<voveravu::ManualQueue> queue;
    std::shared_ptr<rovancore::PeerNode> node;
    std::vector<rovancore::NetEvent> events;
    std::vector<voveravu::MeshEvent::Item> items; // as the mesh handed them over, before any check

    voveravu::Bytes key() const {
        const auto& k = node->identity().publicKey();
        return voveravu::Bytes(k.begin(), k.end());
    }
    template <class Event> std::vector<Event> all() const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (const auto* one = std::get_if<Event>(&e.value)) out.push_back(*one);
        return out;
    }
    // The last item of a topic the mesh handed over.
    std::optional<voveravu::MeshEvent::Item> item(std::uint8_t topic) const {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (it->item.topic == topic) return *it;
        return std::nullopt;
    }
};

struct PeerWorld {
    double time = 1000;
    double wallBase = 1'700'000'000;
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0.01, 0, 0, 42);
    std::vector<std::unique_ptr<PeerSim>> sims;

    double wall() const { return wallBase + time; }

    // Ticked by hand, nothing but the simulated network, no proof of work asked.
    static rovancore::PeerNode::Config quiet() {
        rovancore::PeerNode::Config config;
        config.network = std::string(rovanwire::VoverAvuwork::test);
        config.useDHT = false;
        config.useLAN = false;
        config.autoTick = false;
        config.powBits = 0;
        return config;
    }

    static rovanwire::PeerCard riderCard(std::string name, std::uint64_t pow) {
        rovanwire::PeerCard card;
        card.name = std::move(name);
        card.flag = "NO";
        card.pattern = "solid";
        card.category = "B";
        card.massKg = 75;
        card.app = std::string(rovanwire::VoverAvuwork::appVersion);
        card.network = std::string(rovanwire::VoverAvuwork::test);
        card.pow = pow;
        return card;
    }

    // identity: the node's own, else a new one.
    PeerSim& add(rovancore::PeerNode::Config config = quiet(), std::string name = "Rider",
                 std::function<void(rovanwire::PeerCard&)> tweak = nullptr,
                 std::optional<voveravu::Identity> given = std::nullopt) {
        auto sim = std::make_unique<PeerSim>();
        sim->transport = net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false);
        sim->transport->now = [this] { return time; };
        sim->queue = std::make_shared<voveravu::ManualQueue>();
        auto identity = given ? std::move(*given) : *voveravu::Identity::generate(0);
        auto card = riderCard(std::move(name), identity.nonce);
        if (tweak) tweak(card);
        sim->node = rovancore::PeerNode::make(
            std::move(identity), card, std::move(config), sim->transport, sim->queue, [this] { return time; },
            [this] { return wall(); });
        PeerSim* raw = sim.get();
        sim->node->onEvent = [raw](const rovancore::NetEvent& e) { raw->events.push_back(e); };
        auto handle = sim->node->mesh()->onEvent;
        sim->node->mesh()->onEvent = [raw, handle](const voveravu::MeshEvent& e) {
            if (const auto* item = std::get_if<voveravu::MeshEvent::Item>(&e.value))
                raw->items.push_back(*item);
            handle(e);
        };
        sim->node->start();
        sim->queue->drain();
        sims.push_back(std::move(sim));
        return *sims.back();
    }

    void step(double seconds = voveravu::MeshNode::tickInterval) {
        time += seconds;
        net->deliver(time);
        for (auto& s : sims) {
            s->queue->drain();
            s->node->tick();
        }
    }

    void run(double seconds) {
        const double end = time + seconds;
        while (time < end)
            step();
    }

    // Whether a has linked with b and b with a.
    static bool linked(const PeerSim& a, const PeerSim& b) {
        const auto* ab = voveravu::MeshNodeTestAccess(a.node->mesh()).peer(b.key());
        const auto* ba = voveravu::MeshNodeTestAccess(b.node->mesh()).peer(a.key());
        return ab && ab->linked && ba && ba->linked;
    }

    // `a` greets `b`; the world runs until both hold the link (at most 2 s).
    bool link(PeerSim& a, PeerSim& b) {
        a.node->connect({b.transport->endpoint()});
        for (int i = 0; i < 40 && !linked(a, b); ++i)
            step();
        return linked(a, b);
    }
};

} // namespace rovantest
