// Handshakes on the simulated network: links completed per second on one core, beside the raw cost
// of the signatures and key agreements one handshake needs, measured in the same run.
#include "BenchMain.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <ctime>

using namespace voveravu;

namespace {

struct World {
    double time = 1000;
    std::shared_ptr<MemorySwitch> net = MemorySwitch::make(0.001, 0, 0, 1);
    std::vector<std::shared_ptr<MeshNode>> nodes;
    std::vector<std::shared_ptr<ManualQueue>> queues;

    std::shared_ptr<MeshNode> add(std::shared_ptr<MemoryTransport>& transport, MeshTuning tuning = {}) {
        transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
        transport->now = [this] { return time; };
        auto queue = std::make_shared<ManualQueue>();
        MeshConfig config("bench");
        config.tuning = tuning;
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

// `records` peer records on the node, every `linkedEvery`-th of them linked, all heard just now.
void fillTable(World& world, MeshNode& node, std::int64_t records, std::int64_t linkedEvery,
               double heardAgo = 0) {
    for (std::int64_t i = 0; i < records; ++i) {
        PeerRecord p;
        p.key = Bytes(32);
        randomBytes(p.key);
        p.setCard(NodeCard{});
        p.firstSeen = world.time;
        p.lastHeard = world.time - heardAgo;
        p.linked = i % linkedEvery == 0;
        p.lastSent = world.time;
        p.linkedAt = world.time;
        p.endpoint = Endpoint::fromV4(0x2F000000u + static_cast<std::uint32_t>(i), 6881);
        p.proven = {*p.endpoint};
        p.secret = LinkSecret{};
        MeshNodeTestAccess(node).storePeer(std::move(p));
    }
}

// One node holding `range(0)` peer records (an eighth of them linked), ticked every 50 ms of
// simulated time for ten seconds (peer exchange rounds and a round of pings included): the mean
// tick and the longest one against the 50 ms a tick must fit in.
void MeshTick(benchmark::State& state) {
    World world;
    std::shared_ptr<MemoryTransport> t;
    auto node = world.add(t);
    fillTable(world, *node, state.range(0), 8);
    double longest = 0;
    for (auto _ : state) {
        world.time += MeshNode::tickInterval;
        const auto start = std::chrono::steady_clock::now();
        node->tick();
        longest = std::max(longest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["max_ms"] = longest * 1000;
    state.counters["budget_ms"] = 50;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MeshTick)->Arg(1000)->Arg(5000)->Arg(25000)->Arg(50000)->Iterations(200)->Unit(
    benchmark::kMillisecond);

// This thread's CPU time in seconds: on a shared machine the wall clock also counts the time other
// programs held the CPU, which is not the tick's.
double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The first 50 ticks of a node handed `range(0)` records at once (an eighth of them linked, the
// rest to be greeted; the first tick is often the longest): the longest of them and their mean, in
// the thread's CPU time (max_ms, mean_ms) and on the wall clock (max_wall_ms), against the 50 ms a
// tick must fit in.
void MeshFirstTicks(benchmark::State& state) {
    double longest = 0, longestWall = 0, total = 0;
    std::int64_t ticks = 0, greetings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        std::shared_ptr<MemoryTransport> t;
        auto node = world.add(t);
        fillTable(world, *node, state.range(0), 8);
        const std::int64_t signedBefore = MeshNodeTestAccess(node).greetingsSigned();
        state.ResumeTiming();
        for (int i = 0; i < 50; ++i) {
            world.time += MeshNode::tickInterval;
            const double cpu = threadSeconds();
            const auto start = std::chrono::steady_clock::now();
            node->tick();
            const double spent = threadSeconds() - cpu;
            longestWall = std::max(
                longestWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            longest = std::max(longest, spent);
            total += spent;
            ++ticks;
        }
        state.PauseTiming();
        greetings += MeshNodeTestAccess(node).greetingsSigned() - signedBefore;
        node.reset();
        world.nodes.clear();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = longest * 1000;
    state.counters["max_wall_ms"] = longestWall * 1000;
    state.counters["mean_ms"] = ticks ? total / static_cast<double>(ticks) * 1000 : 0;
    state.counters["greetings_per_tick"] =
        ticks ? static_cast<double>(greetings) / static_cast<double>(ticks) : 0;
    state.counters["budget_ms"] = 50;
}
BENCHMARK(MeshFirstTicks)->Arg(25000)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);

// 3,125 direct links of 25,000 records fall silent at once: the ticks that greet them again, the
// longest of them (max_ms) against the budget, until every greeting went out.
void MeshRepairTick(benchmark::State& state) {
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        std::shared_ptr<MemoryTransport> t;
        auto node = world.add(t);
        // Silent past the repair time, well before the silence that drops a link; nothing sent lately
        // is due a ping.
        fillTable(world, *node, state.range(0), 8, 12.5);
        state.ResumeTiming();
        for (int i = 0; i < 40; ++i) {
            const auto start = std::chrono::steady_clock::now();
            node->tick();
            longest = std::max(
                longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            world.time += MeshNode::tickInterval;
        }
        state.PauseTiming();
        node.reset();
        world.nodes.clear();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = longest * 1000;
    state.counters["budget_ms"] = 50;
}
BENCHMARK(MeshRepairTick)->Arg(25000)->Iterations(2)->Unit(benchmark::kMillisecond);

// A node holding `range(0)` records of which 40 are linked receives a new item from one link and
// floods it to the other 39 (the item's writer is not linked). The check budgets are lifted so
// that the defences do not measure themselves.
struct FloodSetup {
    World world;
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<MeshNode> node;
    Bytes from;
    std::vector<Bytes> frames; // gossip payloads: hops, then a signed item

    explicit FloodSetup(std::int64_t records, std::size_t items) {
        MeshTuning tuning;
        tuning.itemChecks = RateSetting{1e12, 1e12, 0};
        tuning.linkItems = RateSetting{1e12, 1e12, 8192};
        tuning.linkGossip = RateSetting{1e12, 1e12, 8192};
        tuning.writers = RateSetting{1e12, 1e12, 20000};
        tuning.storePerWriter = 1'000'000;
        tuning.storeEntriesServer = 1'000'000;
        tuning.storeBytesServer = 4'000'000'000;
        node = world.add(transport, tuning);
        for (std::int64_t i = 0; i < records; ++i) {
            PeerRecord p;
            p.key = Bytes(32);
            randomBytes(p.key);
            p.setCard(NodeCard{});
            p.firstSeen = world.time;
            p.lastHeard = world.time;
            p.linked = i < 40;
            p.lastSent = world.time;
            p.linkedAt = world.time;
            p.endpoint = Endpoint::fromV4(0x2F000000u + static_cast<std::uint32_t>(i), 6881);
            p.proven = {*p.endpoint};
            p.secret = LinkSecret{};
            if (i == 0) from = p.key;
            MeshNodeTestAccess(node).storePeer(std::move(p));
        }
        const Identity writer = *Identity::generate(0);
        for (std::size_t i = 0; i < items; ++i) {
            GossipItem item{5, GossipItem::Scope::everywhere, 0, std::nullopt, {}};
            appendBE<std::uint64_t>(item.body, i);
            item.body.resize(200, 3);
            auto packet =
                MeshNode::sign(item, writer, static_cast<std::uint64_t>((1.7e9 + world.time) * 1000));
            Bytes frame{3};
            frame.insert(frame.end(), packet->begin(), packet->end());
            frames.push_back(std::move(frame));
        }
    }
};

constexpr std::size_t floodItems = 4000;

void MeshFloodNewItem(benchmark::State& state) {
    FloodSetup setup(state.range(0), floodItems);
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == setup.frames.size()) {
            state.SkipWithError("out of items");
            break;
        }
        MeshNodeTestAccess(setup.node).receiveGossip(setup.frames[next++], setup.from);
    }
    if (setup.transport->sentBytes() < static_cast<std::int64_t>(39 * 200 * next))
        state.SkipWithError("not flooded");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MeshFloodNewItem)->Arg(40)->Arg(5000)->Arg(25000)->Iterations(floodItems);

// A datagram sink: counts what is sent and delivers nothing, so a flood's own work is measured.
class SinkTransport final : public PacketTransport {
public:
    std::uint16_t port() const override { return 6881; }
    NetworkReach reach() const override { return {true, true, false, std::nullopt, false}; }
    std::vector<Endpoint> localEndpoints() const override { return {Endpoint::fromV4(0x7F000001u, 6881)}; }
    void setHandler(DatagramHandler) override {}
    void setReachHandler(ReachHandler) override {}
    void start() override {}
    bool send(ByteView data, const Endpoint&) override {
        bytes += static_cast<std::int64_t>(data.size());
        ++datagrams;
        return true;
    }
    void close() override {}
    std::int64_t bytes = 0, datagrams = 0;
};

// A relay node linked with `range(0)` peers (each link keyed, its address proven) floods an item
// that came from one of them, as it floods each item it takes: the frame sealed for every other
// link and handed to the transport. One item is one flood; the reference is one link frame's code
// (LinkFrameCode), so the ratio line says how many frames' codes a flood costs.
void MeshFloodToLinks(benchmark::State& state) {
    double time = 1000;
    auto sink = std::make_shared<SinkTransport>();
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
        std::move(id), card, config, sink, queue, [&time] { return time; }, [&time] { return 1.7e9 + time; });
    node->start();
    queue->drain();
    Bytes from;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        PeerRecord p;
        p.key = Bytes(32);
        randomBytes(p.key);
        p.setCard(NodeCard{});
        p.firstSeen = p.lastHeard = p.lastSent = p.linkedAt = time;
        p.linked = true;
        p.endpoint = Endpoint::fromV4(0x7F000002u + static_cast<std::uint32_t>(i), 6881);
        p.proven = {*p.endpoint};
        Key32 key{};
        randomBytes(key);
        p.secret = LinkSecret::keyed(key, true);
        if (i == 0) from = p.key;
        MeshNodeTestAccess(node).storePeer(std::move(p));
    }
    const Identity writer = *Identity::generate(0);
    const Bytes writerKey(writer.publicKey().begin(), writer.publicKey().end());
    GossipItem item{5, GossipItem::Scope::everywhere, 0, std::nullopt, Bytes(200, 3)};
    const auto packet = *MeshNode::sign(item, writer, static_cast<std::uint64_t>((1.7e9 + time) * 1000));
    for (auto _ : state)
        MeshNodeTestAccess(node).flood(ByteView(packet), item, std::uint8_t{2}, &from, writerKey);
    if (sink->datagrams < (state.range(0) - 1) * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not flooded");
    state.counters["frames"] = static_cast<double>(sink->datagrams) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MeshFloodToLinks)->Arg(20)->Arg(100)->Arg(200)->Arg(1000);

// The same item again: what a duplicate costs.
void MeshFloodDuplicate(benchmark::State& state) {
    FloodSetup setup(state.range(0), 1);
    MeshNodeTestAccess(setup.node).receiveGossip(setup.frames[0], setup.from);
    for (auto _ : state)
        MeshNodeTestAccess(setup.node).receiveGossip(setup.frames[0], setup.from);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MeshFloodDuplicate)->Arg(25000);

// The reference for flooding: one signature check of an item of the same size.
void RawSignatureCheck(benchmark::State& state) {
    const auto signer = SigningKey::generate();
    const Bytes message(260, 7);
    const auto signature = *signer.sign(message);
    for (auto _ : state)
        benchmark::DoNotOptimize(verifySignature(signature, message, signer.publicKey()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RawSignatureCheck);

// Building and publishing the snapshot of a node with `range(0)` linked peers.
void MeshSnapshotBuild(benchmark::State& state) {
    World world;
    std::shared_ptr<MemoryTransport> t;
    auto node = world.add(t);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        PeerRecord p;
        p.key = Bytes(32);
        randomBytes(p.key);
        p.setCard(NodeCard{NodeRole::peer, "bench", "bench", 0, Bytes(60, 1)});
        p.linked = true;
        p.lastHeard = world.time;
        p.aside().presence = Bytes(40, 2);
        p.endpoint = Endpoint::fromV4(0x2F000000u + static_cast<std::uint32_t>(i), 6881);
        MeshNodeTestAccess(node).storePeer(std::move(p));
    }
    for (auto _ : state)
        MeshNodeTestAccess(node).publishSnapshot(world.time);
    state.counters["budget_ms"] = 50;
}
BENCHMARK(MeshSnapshotBuild)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);

// The code of one 300-byte link frame as the node makes it.
void LinkFrameCode(benchmark::State& state) {
    Key32 key{};
    randomBytes(key);
    const LinkSecret secret = LinkSecret::keyed(key, true);
    const Bytes frame(300, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(secret.code(frame));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(LinkFrameCode);

// The reference: HMAC-SHA256 from a context keyed once, restarted for each frame.
void RawKeyedHMAC(benchmark::State& state) {
    Key32 key{};
    randomBytes(key);
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    EVP_MAC_init(ctx, key.data(), key.size(), params);
    const Bytes frame(300, 4);
    const std::uint8_t direction = 1;
    std::array<std::uint8_t, 32> out{};
    for (auto _ : state) {
        std::size_t length = 0;
        EVP_MAC_init(ctx, nullptr, 0, nullptr);
        EVP_MAC_update(ctx, &direction, 1);
        EVP_MAC_update(ctx, frame.data(), frame.size());
        EVP_MAC_final(ctx, out.data(), &length, out.size());
        benchmark::DoNotOptimize(out);
    }
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RawKeyedHMAC);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"MeshHandshake", "RawHandshakeCrypto"},
                                         {"MeshFloodNewItem/40/iterations:4000", "RawSignatureCheck"},
                                         {"MeshFloodNewItem/5000/iterations:4000", "RawSignatureCheck"},
                                         {"MeshFloodNewItem/25000/iterations:4000", "RawSignatureCheck"},
                                         {"MeshFloodDuplicate/25000", "RawSignatureCheck"},
                                         {"LinkFrameCode", "RawKeyedHMAC"},
                                         {"MeshFloodToLinks/20", "LinkFrameCode"},
                                         {"MeshFloodToLinks/100", "LinkFrameCode"},
                                         {"MeshFloodToLinks/200", "LinkFrameCode"},
                                         {"MeshFloodToLinks/1000", "LinkFrameCode"}});
}
