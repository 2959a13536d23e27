// One item spreading over 1,000 nodes on the simulated network with a mix of roles: a few relays,
// riders on one busy channel, idle nodes, behind a mix of NATs, all started from the relays as
// seeds. After the links have formed, one idle node publishes an item; prints the time until 50,
// 90 and 99 % of the nodes hold it, the copies each received (gossip frames), the nodes it never
// reached and the nodes left with no link. Arguments: [nodes] [seed] [loss]: loss is the share of
// datagrams the network drops (default 0.01), links and gossip alike.
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace voveravu;

namespace {

// Passes everything to the simulated host, counting the gossip frames that arrive.
class CountingTransport final : public PacketTransport {
public:
    explicit CountingTransport(std::shared_ptr<MemoryTransport> inner) : inner_(std::move(inner)) {}

    std::uint16_t port() const override { return inner_->port(); }
    NetworkReach reach() const override { return inner_->reach(); }
    std::vector<Endpoint> localEndpoints() const override { return inner_->localEndpoints(); }
    void setHandler(DatagramHandler handler) override {
        inner_->setHandler([this, handler = std::move(handler)](ByteView data, const Endpoint& from) {
            if (data.size() > 3 && data[0] == Wire::magic0 && data[1] == Wire::linkMagic1 &&
                data[2] == static_cast<std::uint8_t>(Wire::LinkKind::gossip))
                gossipFrames += 1;
            if (handler) handler(data, from);
        });
    }
    void setReachHandler(ReachHandler handler) override { inner_->setReachHandler(std::move(handler)); }
    void start() override { inner_->start(); }
    bool send(ByteView data, const Endpoint& to) override { return inner_->send(data, to); }
    void close() override { inner_->close(); }

    std::int64_t gossipFrames = 0;

private:
    std::shared_ptr<MemoryTransport> inner_;
};

struct Sim {
    double time = 1000;
    std::shared_ptr<MemorySwitch> net;
    struct Host {
        std::shared_ptr<MemoryTransport> transport;
        std::shared_ptr<CountingTransport> counting;
        std::shared_ptr<ManualQueue> queue;
        std::shared_ptr<MeshNode> node;
        NodeRole role = NodeRole::peer;
        std::uint8_t channel = 0;
        double got = -1; // when the item arrived
    };
    std::vector<Host> hosts;

    Sim(std::uint64_t seed, double loss) : net(MemorySwitch::make(0.03, 0.02, loss, seed)) {}

    void add(NodeRole role, MemorySwitch::NAT nat, std::uint64_t seed) {
        Host h;
        h.role = role;
        h.transport = net->makeTransport(nat, false, false);
        h.transport->now = [this] { return time; };
        h.counting = std::make_shared<CountingTransport>(h.transport);
        h.queue = std::make_shared<ManualQueue>();
        MeshConfig config("spread");
        config.autoTick = false;
        config.useDHT = false;
        config.useLAN = false;
        config.powBits = 0;
        config.loopLength = [](std::uint8_t) { return std::optional<float>(20'000); };
        MeshNode::Random random = MeshNodeTestAccess::seededRandom(seed);
        Key32 seedBytes{};
        random(seedBytes);
        Identity id(*SigningKey::fromSeed(seedBytes), 0);
        NodeCard card{role, "spread", "bench", id.nonce, {}};
        const std::size_t index = hosts.size();
        h.node = MeshNode::make(
            std::move(id), card, config, h.counting, h.queue, [this] { return time; },
            [this] { return 1.7e9 + time; }, std::move(random));
        h.node->onEvent = [this, index](const MeshEvent& e) {
            if (std::holds_alternative<MeshEvent::Item>(e.value) && hosts[index].got < 0)
                hosts[index].got = time;
        };
        h.node->start();
        h.queue->drain();
        hosts.push_back(std::move(h));
    }

    void step() {
        time += MeshNode::tickInterval;
        net->deliver(time);
        for (auto& h : hosts) {
            h.queue->drain();
            h.node->tick();
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 7;
    const double loss = argc > 3 ? std::atof(argv[3]) : 0.01;
    if (!(loss >= 0 && loss < 1)) {
        std::fprintf(stderr, "loss must be 0 to below 1, not %s\n", argv[3]);
        return 2;
    }
    Sim sim(seed, loss);
    SplitMix64 mix(seed);
    const int relays = std::max(3, count / 125);
    const int riders = count * 3 / 10;
    std::vector<Endpoint> seeds;
    for (int i = 0; i < count; ++i) {
        using NAT = MemorySwitch::NAT;
        NodeRole role = i < relays ? NodeRole::relay : NodeRole::peer;
        NAT nat = NAT::open;
        if (role == NodeRole::peer) {
            const auto draw = mix.nextBelow(100);
            nat = draw < 40   ? NAT::open
                  : draw < 65 ? NAT::fullCone
                  : draw < 85 ? NAT::restricted
                              : NAT::symmetric;
        }
        sim.add(role, nat, seed * 1'000'003 + static_cast<std::uint64_t>(i));
        auto& h = sim.hosts.back();
        if (i < relays) seeds.push_back(h.transport->endpoint());
        if (i >= relays && i < relays + riders) {
            h.channel = 1;
            h.node->setLocal(1, static_cast<float>(mix.nextBelow(20'000)), Bytes{1, 2, 3});
        }
    }
    // Nodes come up over the first 20 s, each started from the relays.
    std::size_t started = 0;
    const double warm = 90;
    const double firstTime = sim.time;
    while (sim.time - firstTime < warm) {
        const auto due = static_cast<std::size_t>(std::min(1.0, (sim.time - firstTime) / 20.0) * count);
        for (; started < due && started < sim.hosts.size(); ++started)
            sim.hosts[started].node->connect(seeds);
        sim.step();
    }
    std::vector<std::int64_t> linkCounts;
    int noLink = 0;
    for (auto& h : sim.hosts) {
        h.queue->drain();
        const auto linked = MeshNodeTestAccess(h.node).linkedCount();
        linkCounts.push_back(linked);
        if (linked == 0) ++noLink;
        h.counting->gossipFrames = 0;
    }
    std::sort(linkCounts.begin(), linkCounts.end());

    // An idle node publishes one item.
    const std::size_t publisher = static_cast<std::size_t>(relays + riders + 1);
    const double published = sim.time;
    sim.hosts[publisher].node->publish(5, Bytes(200, 0x42), GossipItem::Scope::everywhere, std::nullopt);
    sim.hosts[publisher].got = sim.time;
    double at50 = -1, at90 = -1, at99 = -1;
    while (sim.time - published < 60) {
        sim.step();
        int have = 0;
        for (const auto& h : sim.hosts)
            have += h.got >= 0 ? 1 : 0;
        const double share = static_cast<double>(have) / count;
        const double t = sim.time - published;
        if (at50 < 0 && share >= 0.5) at50 = t;
        if (at90 < 0 && share >= 0.9) at90 = t;
        if (at99 < 0 && share >= 0.99) at99 = t;
        if (have == count) break;
    }
    int never = 0, neverNoLink = 0;
    std::int64_t copies = 0, mostCopies = 0;
    for (std::size_t i = 0; i < sim.hosts.size(); ++i) {
        const auto& h = sim.hosts[i];
        copies += h.counting->gossipFrames;
        mostCopies = std::max(mostCopies, h.counting->gossipFrames);
        if (h.got < 0) {
            ++never;
            if (MeshNodeTestAccess(h.node).linkedCount() == 0) ++neverNoLink;
        }
    }
    std::printf("%d nodes (%d relays, %d riders on one channel, the rest idle), seed %llu, loss %.0f %%\n",
                count, relays, riders, static_cast<unsigned long long>(seed), loss * 100);
    std::printf("after %.0f s: links per node min %lld, median %lld, max %lld; %d nodes with no link\n", warm,
                static_cast<long long>(linkCounts.front()),
                static_cast<long long>(linkCounts[linkCounts.size() / 2]),
                static_cast<long long>(linkCounts.back()), noLink);
    std::printf("one item: 50 %% after %.2f s, 90 %% after %.2f s, 99 %% after %.2f s (-1: never)\n", at50,
                at90, at99);
    std::printf("copies received per node: mean %.2f, most %lld; nodes never reached: %d (%d of them with no "
                "link)\n",
                static_cast<double>(copies) / count, static_cast<long long>(mostCopies), never, neverNoLink);
    return 0;
}
