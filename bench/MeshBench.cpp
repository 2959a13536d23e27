// Handshakes on the simulated network: links completed per second on one core, beside the raw cost
// of the signatures and key agreements one handshake needs, measured in the same run.
#include "BenchMain.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"

using namespace voveravu;

namespace {

struct World {
    double time = 1000;
    std::shared_ptr<MemorySwitch> net = MemorySwitch::make(0.001, 0, 0, 1);
    std::vector<std::shared_ptr<MeshNode>> nodes;
    std::vector<std::shared_ptr<ManualQueue>> queues;

    std::shared_ptr<MeshNode> add(std::shared_ptr<MemoryTransport>& transport) {
        transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
        transport->now = [this] { return time; };
        auto queue = std::make_shared<ManualQueue>();
        MeshConfig config("bench");
        config.autoTick = false;
        config.useDHT = false;
        config.useLAN = false;
        config.powBits = 0;
        config.maxLinks = 100000;
        Identity id = *Identity::generate(0);
        NodeCard card{NodeRole::relay, "bench", "bench", id.nonce, {}};
        auto node = MeshNode::make(
            std::move(id), card, config, transport, queue, [this] { return time; },
            [this] { return 1.7e9 + time; });
        node->start();
        queue->drain();
        nodes.push_back(node);
        queues.push_back(queue);
        return node;
    }
    // Until nothing is in flight: the two greetings, then the cards that follow the first frames.
    void settle(ManualQueue& a, ManualQueue& b) {
        for (int i = 0; i < 12 && (net->inFlight() > 0 || a.pending() + b.pending() > 0); ++i) {
            time += 0.002;
            net->deliver(time);
            a.drain();
            b.drain();
        }
    }
};

// Each iteration links one fresh node to a hub: hello, welcome, ping, pong.
void MeshHandshake(benchmark::State& state) {
    World world;
    std::shared_ptr<MemoryTransport> hubTransport;
    auto hub = world.add(hubTransport);
    std::int64_t linked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<MemoryTransport> t;
        auto node = world.add(t);
        state.ResumeTiming();
        node->queue()->post(
            [node, to = hubTransport->endpoint()] { MeshNodeTestAccess(node).sendHello(to, std::nullopt); });
        world.settle(*world.queues.front(), *world.queues.back());
        linked += MeshNodeTestAccess(node).linkedCount();
    }
    state.counters["linked"] = static_cast<double>(linked);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MeshHandshake);

// What one link costs in cryptography: the short hello and its welcome, then each side's full card
// (a hello and a welcome each way) once the first frames arrive: six signatures and six checks, two
// key agreements with their derivations and one fresh exchange key.
void RawHandshakeCrypto(benchmark::State& state) {
    const auto signer = SigningKey::generate();
    const Bytes message(300, 7);
    const auto signature = *signer.sign(message);
    const auto a = LinkExchange::generate(), b = LinkExchange::generate();
    const Bytes idA(32, 1), idB(32, 2);
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i)
            benchmark::DoNotOptimize(signer.sign(message));
        for (int i = 0; i < 6; ++i)
            benchmark::DoNotOptimize(verifySignature(signature, message, signer.publicKey()));
        benchmark::DoNotOptimize(LinkSecret::fromExchange(a, b.publicKey(), idA, idB));
        benchmark::DoNotOptimize(LinkSecret::fromExchange(b, a.publicKey(), idB, idA));
        benchmark::DoNotOptimize(LinkExchange::generate());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RawHandshakeCrypto);

// One node holding `range(0)` peer records (an eighth of them linked), ticked every 50 ms of
// simulated time: the cost of one tick against the 50 ms it must fit in.
void MeshTick(benchmark::State& state) {
    World world;
    std::shared_ptr<MemoryTransport> t;
    auto node = world.add(t);
    const auto records = state.range(0);
    for (std::int64_t i = 0; i < records; ++i) {
        PeerRecord p;
        p.key = Bytes(32);
        randomBytes(p.key);
        p.card = NodeCard{};
        p.firstSeen = world.time;
        p.lastHeard = world.time;
        p.linked = i % 8 == 0;
        p.lastSent = world.time;
        p.linkedAt = world.time;
        p.endpoint = Endpoint::fromV4(0x2F000000u + static_cast<std::uint32_t>(i), 6881);
        p.secret = LinkSecret{};
        MeshNodeTestAccess(node).storePeer(std::move(p));
    }
    for (auto _ : state) {
        world.time += MeshNode::tickInterval;
        node->tick();
    }
    state.counters["budget_ms"] = 50;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MeshTick)->Arg(25000)->Unit(benchmark::kMillisecond);

// Building and publishing the snapshot of a node with 5,000 linked peers.
void MeshSnapshotBuild(benchmark::State& state) {
    World world;
    std::shared_ptr<MemoryTransport> t;
    auto node = world.add(t);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        PeerRecord p;
        p.key = Bytes(32);
        randomBytes(p.key);
        p.card = NodeCard{NodeRole::peer, "bench", "bench", 0, Bytes(60, 1)};
        p.linked = true;
        p.lastHeard = world.time;
        p.presence = Bytes(40, 2);
        p.endpoint = Endpoint::fromV4(0x2F000000u + static_cast<std::uint32_t>(i), 6881);
        MeshNodeTestAccess(node).storePeer(std::move(p));
    }
    for (auto _ : state)
        MeshNodeTestAccess(node).publishSnapshot(world.time);
    state.counters["budget_ms"] = 50;
}
BENCHMARK(MeshSnapshotBuild)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {{"MeshHandshake", "RawHandshakeCrypto"}});
}
