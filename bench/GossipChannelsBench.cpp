// Answering summaries for one channel of a store that other channels crowd: the CPU of 100 answers,
// as the node makes them, to a peer of channel 1 whose summary differs in the newest bucket, where
// channel 1 has 100 ids. Beside them in that bucket: K ids of channel 2 (K = 0, 5,000, 45,000); the
// same K spread over 250 channels; and K ids of channel 1 itself, where the answer is cut at 12
// ranges. The store's promise is that none of these costs grows with K: each ratio line is the time
// at K over the time at the smallest K of its row (the rate of the first over the second), and a
// ratio above 2 breaks the promise.
#include "BenchMain.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"

#include <map>
#include <string>
#include <tuple>

using namespace voveravu;

namespace {

const double now = 1'000'000;
const Bytes writer(32, 1);
constexpr std::uint8_t asker = 1;
constexpr int summariesAnswered = 100;

enum class Crowd { oneChannel, manyChannels, ownChannel };

// 100 ids of channel 1 and `k` others in the newest bucket (the last 9 s before `now`), and 1,000
// ids of channel 1 in the older buckets, held once.
const GossipStore& storeOf(Crowd crowd, std::int64_t k) {
    static std::map<std::pair<Crowd, std::int64_t>, GossipStore> stores;
    auto it = stores.find({crowd, k});
    if (it != stores.end()) return it->second;
    GossipStore s(1200, 30);
    s.maxEntries = 1'000'000;
    s.maxBytes = 1'000'000'000;
    s.maxPerWriter = 1'000'000;
    SplitMix64 rng(static_cast<std::uint64_t>(k) + 7);
    const auto raw = share(Bytes(200, 7));
    auto put = [&](std::uint8_t channel, double age) {
        s.insert(rng.next(), raw, channel, false, true, static_cast<std::uint64_t>((now - age) * 1000), now,
                 writer);
    };
    for (int i = 0; i < 100; ++i)
        put(asker, rng.nextDouble(0, 9));
    for (int i = 0; i < 1000; ++i)
        put(asker, rng.nextDouble(11, 1100));
    for (std::int64_t i = 0; i < k; ++i) {
        const auto channel = crowd == Crowd::oneChannel     ? std::uint8_t{2}
                             : crowd == Crowd::manyChannels ? static_cast<std::uint8_t>(2 + i % 250)
                                                            : asker;
        put(channel, rng.nextDouble(0, 9));
    }
    return stores.emplace(std::make_pair(crowd, k), std::move(s)).first->second;
}

// What the node does with a summary: the differing buckets, newest first, and for the first 6 of
// them their ranges of 120 ids encoded as each is made, at most 12 in all.
std::size_t answer(const GossipStore& s, const Bytes& summary) {
    auto decoded = GossipStore::decodeSummary(summary);
    const auto buckets = s.differing(decoded->second, decoded->first);
    std::size_t bytes = 0;
    std::size_t sent = 0;
    for (std::size_t i = 0; i < buckets.size() && i < 6 && sent < 12; ++i)
        sent +=
            s.sendRanges(buckets[i], decoded->first, 120, 12 - sent, [&](const GossipStore::IDRange& range) {
                bytes += GossipStore::encodeRange(range, decoded->first).size();
                return true;
            });
    return bytes;
}

void answerBeside(benchmark::State& state, Crowd crowd) {
    const GossipStore& s = storeOf(crowd, state.range(0));
    auto digests = s.summary(asker, 48);
    digests.front().checksum ^= 1;
    const Bytes summary = GossipStore::encodeSummary(digests, asker);
    std::size_t bytes = 0;
    for (auto _ : state)
        for (int i = 0; i < summariesAnswered; ++i)
            benchmark::DoNotOptimize(bytes = answer(s, summary));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    state.counters["ids_in_newest_bucket"] = static_cast<double>(s.ids(digests.front().bucket, asker).size());
}

void GossipAnswerBesideOneChannel(benchmark::State& state) {
    answerBeside(state, Crowd::oneChannel);
}
BENCHMARK(GossipAnswerBesideOneChannel)->Arg(0)->Arg(5'000)->Arg(45'000)->Unit(benchmark::kMicrosecond);

void GossipAnswerBesideManyChannels(benchmark::State& state) {
    answerBeside(state, Crowd::manyChannels);
}
BENCHMARK(GossipAnswerBesideManyChannels)->Arg(0)->Arg(5'000)->Arg(45'000)->Unit(benchmark::kMicrosecond);

// From 1,340 on, channel 1's newest bucket fills the answer's 12 ranges of 120.
void GossipAnswerOwnChannelCrowd(benchmark::State& state) {
    answerBeside(state, Crowd::ownChannel);
}
BENCHMARK(GossipAnswerOwnChannelCrowd)->Arg(1'340)->Arg(5'000)->Arg(45'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [name, first] :
         {std::pair{"GossipAnswerBesideOneChannel", "0"}, std::pair{"GossipAnswerBesideManyChannels", "0"},
          std::pair{"GossipAnswerOwnChannelCrowd", "1340"}})
        for (const char* k : {"5000", "45000"})
            pairs.emplace_back(std::string(name) + "/" + first, std::string(name) + "/" + k);
    return bench_support::runWithRatios(argc, argv, pairs);
}
