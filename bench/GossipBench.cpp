// Gossip store: inserting 50,000 items, and reconciling two stores that differ in 1% of them
// through the wire codecs, with the bytes exchanged per differing item. Then the CPU of answering
// 100 summaries, as a node answers each summary a peer sends, over stores of 10k and 100k items
// with 5,000 ids in the newest bucket: when the peer's summary agrees with ours, and when it differs
// in our newest bucket (whose first ids the answer lists). The yardstick beside them is a bare XOR over the
// ids of one bucket of 256; the ratio lines give the CPU time of 100 answers in those bare bucket hashes.
#include "BenchMain.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"

#include <map>
#include <string>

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

constexpr int summariesAnswered = 100;

// A store of `n` items of channel 1, `newest` of them in the newest bucket (the last 10 s before
// `now`) and the rest stamped over the 1090 s before (37 buckets of 30 s), held once.
const GossipStore& storeOf(std::int64_t n, std::int64_t newest) {
    static std::map<std::pair<std::int64_t, std::int64_t>, GossipStore> stores;
    auto it = stores.find({n, newest});
    if (it != stores.end()) return it->second;
    GossipStore s = roomy();
    SplitMix64 rng(static_cast<std::uint64_t>(n));
    const auto raw = share(Bytes(200, 7));
    for (std::int64_t i = 0; i < n; ++i) {
        const double age = i < newest ? rng.nextDouble(0, 9) : rng.nextDouble(11, 1100);
        s.insert(rng.next(), raw, 1, false, true, static_cast<std::uint64_t>((now - age) * 1000), now,
                 writer);
    }
    return stores.emplace(std::make_pair(n, newest), std::move(s)).first->second;
}

// What the node does with a summary: the differing buckets, newest first, and for the first 6 of
// them their ranges of 120 ids encoded, at most 12 in all.
std::size_t answer(const GossipStore& s, const Bytes& summary) {
    auto decoded = GossipStore::decodeSummary(summary);
    const auto buckets = s.differing(decoded->second, decoded->first);
    std::size_t bytes = 0;
    std::size_t sent = 0;
    for (std::size_t i = 0; i < buckets.size() && i < 6 && sent < 12; ++i)
        for (const auto& range : s.ranges(buckets[i], decoded->first, 120, 12 - sent)) {
            bytes += GossipStore::encodeRange(range, decoded->first).size();
            ++sent;
        }
    return bytes;
}

void answerSummaries(benchmark::State& state, bool newestDiffers) {
    const GossipStore& s = storeOf(state.range(0), state.range(1));
    auto digests = s.summary(1, 48);
    if (newestDiffers) digests.front().checksum ^= 1;
    const Bytes summary = GossipStore::encodeSummary(digests, 1);
    std::size_t bytes = 0;
    for (auto _ : state)
        for (int i = 0; i < summariesAnswered; ++i)
            benchmark::DoNotOptimize(bytes = answer(s, summary));
    // One item is 100 answers, so that the ratio lines compare CPU time of 100 answers to one hash.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    state.counters["items_in_newest_bucket"] = static_cast<double>(s.ids(digests.front().bucket, 1).size());
}

// Stores of 10k and 100k items with 5,000 ids in the newest bucket, and 100k with 500 there: an
// answer costs the same whatever the differing bucket holds.
void storeSizes(benchmark::internal::Benchmark* b) {
    b->Args({10'000, 5'000})->Args({100'000, 5'000})->Args({100'000, 500});
}

void GossipAnswerAgreeing(benchmark::State& state) {
    answerSummaries(state, false);
}
BENCHMARK(GossipAnswerAgreeing)->Apply(storeSizes)->Unit(benchmark::kMicrosecond);

void GossipAnswerNewestDiffers(benchmark::State& state) {
    answerSummaries(state, true);
}
BENCHMARK(GossipAnswerNewestDiffers)->Apply(storeSizes)->Unit(benchmark::kMicrosecond);

void GossipBucketHash(benchmark::State& state) {
    SplitMix64 rng(3);
    std::vector<GossipStore::ID> bucket(256);
    for (auto& id : bucket)
        id = rng.next();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bucket.data());
        std::uint64_t checksum = 0;
        for (auto id : bucket)
            checksum ^= id;
        benchmark::DoNotOptimize(checksum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(GossipBucketHash)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    // Reference first: each ratio is the time of 100 answers in bare hashes of one bucket.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* name : {"GossipAnswerAgreeing", "GossipAnswerNewestDiffers"})
        for (const char* n : {"10000/5000", "100000/5000", "100000/500"})
            pairs.emplace_back("GossipBucketHash", std::string(name) + "/" + n);
    return bench_support::runWithRatios(argc, argv, pairs);
}
