// What one hash-table datagram costs the node's queue: reading a typical get_peers answer, and
// taking in the largest answer a hostile node can send (one 64 KB datagram stuffed with values).
#include <benchmark/benchmark.h>

#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Discovery/KRPC.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"

using namespace voveravu;

namespace {

Bytes answer(std::uint32_t tid, std::size_t values) {
    Bytes t;
    appendBE(t, tid);
    Bytes nodes;
    for (std::uint32_t i = 0; i < 8; ++i) {
        nodes.insert(nodes.end(), 20, static_cast<std::uint8_t>(i));
        const auto c = Endpoint::fromV4(0x2D000100u + i, 6881).compact();
        nodes.insert(nodes.end(), c.begin(), c.end());
    }
    BValue::List list;
    for (std::uint32_t i = 0; i < values; ++i)
        list.push_back(BValue::bytes(Endpoint::fromV4(0x2E000000u + i, 6881).compact()));
    BValue::Dict r{{"id", BValue::bytes(Bytes(20, 1))},
                   {"nodes", BValue::bytes(nodes)},
                   {"token", BValue::bytes(Bytes(8, 2))},
                   {"values", BValue::list(std::move(list))}};
    BValue::Dict m{{"t", BValue::bytes(t)}, {"y", BValue::bytes("r")}, {"r", BValue::dict(std::move(r))}};
    return Bencode::encode(BValue::dict(std::move(m)));
}

void KRPCReadTypicalAnswer(benchmark::State& state) {
    const Bytes data = answer(1, 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(KRPC::read(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.SetItemsProcessed(state.iterations());
}

// A client with one known node and a lookup out to it, answered with `values` peers.
void HandleAnswer(benchmark::State& state) {
    const auto values = static_cast<std::size_t>(state.range(0));
    const Endpoint node = Endpoint::fromV4(0x2D000001u, 6881);
    Bytes data;
    for (auto _ : state) {
        state.PauseTiming();
        std::uint32_t counter = 0;
        MainlineDHT dht(
            Endpoint::Family::v4, [] { return 0.0; }, [](ByteView, const Endpoint&) {},
            [&counter](std::span<std::uint8_t> out) {
                ++counter;
                for (std::size_t i = 0; i < out.size(); ++i)
                    out[i] = static_cast<std::uint8_t>(
                        i + 4 < out.size() ? 0 : counter >> (8 * (out.size() - 1 - i)));
            });
        const std::vector<Endpoint> cached{node};
        dht.bootstrap({}, cached);       // find_node, transaction 2
        dht.lookup(Bytes(20, 9), false); // get_peers, transaction 3
        if (data.empty()) data = answer(3, values);
        state.ResumeTiming();
        benchmark::DoNotOptimize(dht.handle(data, node));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(KRPCReadTypicalAnswer);
// 20 values: a busy rendezvous; 8000: about the most one 64 KB datagram holds.
BENCHMARK(HandleAnswer)->Arg(20)->Arg(8000);

BENCHMARK_MAIN();
