// Gossip store: inserting 50,000 items, and reconciling two stores that differ in 1% of them
// through the wire codecs, with the bytes exchanged per differing item.
#include "BenchMain.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"

#include <map>

using namespace voveravu;

namespace {

constexpr int itemCount = 50'000;
const double now = 1'000'000;

struct Item {
    GossipStore::ID id;
    SharedBytes raw;
    std::uint64_t time;
};

std::vector<Item> makeItems() {
    SplitMix64 rng(1);
    std::vector<Item> items;
    items.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        Bytes raw(200);
        for (auto& b : raw)
            b = static_cast<std::uint8_t>(rng.next());
        const auto time = static_cast<std::uint64_t>((now - rng.nextDouble(0, 1100)) * 1000);
        const auto id = GossipStore::id(raw);
        items.push_back({id, share(std::move(raw)), time});
    }
    return items;
}

const std::vector<Item>& items() {
    static const auto all = makeItems();
    return all;
}

GossipStore roomy() {
    GossipStore s(1200, 30);
    s.maxEntries = 1'000'000;
    s.maxBytes = 1'000'000'000;
    s.maxPerWriter = 1'000'000;
    return s;
}

const Bytes writer(32, 1);

void GossipInsert(benchmark::State& state) {
    for (auto _ : state) {
        GossipStore s = roomy();
        for (const auto& item : items())
            s.insert(item.id, item.raw, 1, false, true, item.time, now, writer);
        benchmark::DoNotOptimize(s.count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * itemCount);
}
BENCHMARK(GossipInsert)->Unit(benchmark::kMillisecond);

void GossipReconcile(benchmark::State& state) {
    GossipStore a0 = roomy(), b0 = roomy();
    int differing = 0;
    for (std::size_t i = 0; i < items().size(); ++i) {
        const auto& item = items()[i];
        a0.insert(item.id, item.raw, 1, false, true, item.time, now, writer);
        if (i % 100 == 0)
            ++differing;
        else
            b0.insert(item.id, item.raw, 1, false, true, item.time, now, writer);
    }
    std::map<GossipStore::ID, std::uint64_t> stamps;
    for (const auto& item : items())
        stamps[item.id] = item.time;
    double bytes = 0;
    for (auto _ : state) {
        GossipStore a = a0, b = b0;
        bytes = 0;
        // Rounds as the node runs them: b sends its summary, a answers with ranges, b compares and
        // wants; a sends what is wanted. Until the summaries agree.
        for (int round = 0; round < 50; ++round) {
            const Bytes summary = GossipStore::encodeSummary(b.summary(1, 48), 1);
            bytes += static_cast<double>(summary.size());
            const auto buckets = a.differing(GossipStore::decodeSummary(summary)->second, 1);
            if (buckets.empty()) break;
            for (auto bucket : buckets)
                for (const auto& range : a.ranges(bucket, 1, 120)) {
                    const Bytes ids = GossipStore::encodeRange(range, 1);
                    bytes += static_cast<double>(ids.size());
                    const auto rec = b.reconcile(GossipStore::decodeRange(ids)->second, 1);
                    const Bytes want = GossipStore::encodeWanted(rec.want, 130);
                    bytes += static_cast<double>(want.size());
                    for (auto id : GossipStore::decodeWanted(want)) {
                        auto raw = a.raw(id);
                        bytes += static_cast<double>(raw->size());
                        b.insert(id, raw, 1, false, true, stamps[id], now, writer);
                    }
                }
        }
        benchmark::DoNotOptimize(b.count());
    }
    state.counters["bytes_per_differing_item"] = bytes / differing;
    state.counters["overhead_bytes_per_item"] = (bytes - 200.0 * differing) / differing;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * differing);
}
BENCHMARK(GossipReconcile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {});
}
