// Archive store at a million records: inserts and replacements per second, the cost of comparing a
// peer's page of one leaf and of walking two stores' trees down to every difference, and the heap
// held per record (its shared packet included) against twice the packet's size plus 64 bytes.
#include "BenchMain.hpp"
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <malloc.h>

using namespace voveravu;

namespace {

constexpr int recordCount = 1'000'000;
constexpr int writerCount = 1'000;
constexpr std::uint8_t topic = 40;
constexpr std::uint64_t baseTime = 1'700'000'000'000;

// A signed item packet as the wire carries it. The signature is filler: opening reads the packet,
// it does not check the signature, and a million real signatures would dwarf what is measured.
SharedBytes packet(SplitMix64& rng, const Key32& writer, std::uint64_t subject, std::uint64_t time) {
    GossipItem item{topic, GossipItem::Scope::durable, 1, std::nullopt, {}};
    appendBE(item.body, subject);
    item.body.resize(8 + 100 + rng.nextBelow(301), 0x61); // 211 to 511 bytes of packet in all
    const Bytes encoded = item.encoded();
    // Sized exactly, as packets made by sealing or read off the wire are.
    ByteWriter w(Wire::signedOverhead + encoded.size());
    w.u8(Wire::magic0);
    w.u8(Wire::signedMagic1);
    w.u8(Wire::version);
    w.u8(Wire::toRaw(Wire::SignedKind::item));
    w.bytes(writer);
    w.u64(time);
    w.bytes(encoded);
    w.bytes(Bytes(Wire::signatureSize, 0x55));
    return share(std::move(w).data());
}

ArchivePolicy policy() {
    return ArchivePolicy({topic}, [](std::uint8_t, ByteView body, ByteView) {
        return std::optional<Bytes>(Bytes(body.begin(), body.begin() + 8));
    });
}

Key32 writerKey(int n) {
    Key32 k{};
    for (int i = 0; i < 4; ++i)
        k[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    return k;
}

std::vector<SharedBytes> makePackets(std::uint64_t seed, std::uint64_t timeOffset) {
    SplitMix64 rng(seed);
    std::vector<SharedBytes> out;
    out.reserve(recordCount);
    for (int i = 0; i < recordCount; ++i)
        out.push_back(packet(rng, writerKey(i % writerCount), static_cast<std::uint64_t>(i),
                             baseTime + timeOffset + rng.nextBelow(1000)));
    return out;
}

struct Opened {
    ArchiveStore::Record record;
    ArchiveSlot slot;
};

std::vector<Opened> openAll(const std::vector<SharedBytes>& packets) {
    const auto p = policy();
    std::vector<Opened> out;
    out.reserve(packets.size());
    for (const auto& raw : packets) {
        auto o = p.open(raw);
        out.push_back({std::move(o->record), o->slot});
    }
    return out;
}

// Records as they first come, and the same slots' next versions.
const std::vector<Opened>& firsts() {
    static const auto all = openAll(makePackets(1, 0));
    return all;
}
const std::vector<Opened>& seconds() {
    static const auto all = openAll(makePackets(2, 10'000));
    return all;
}

ArchiveStore filled() {
    ArchiveStore s;
    for (const auto& o : firsts())
        s.insert(o.record, o.slot);
    return s;
}

void ArchiveOpen(benchmark::State& state) {
    const auto p = policy();
    const auto& records = firsts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.open(records[i].record.raw));
        i = (i + 1) % records.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(ArchiveOpen);

void ArchiveInsert(benchmark::State& state) {
    const auto& records = firsts();
    for (auto _ : state) {
        ArchiveStore s;
        for (const auto& o : records)
            s.insert(o.record, o.slot);
        benchmark::DoNotOptimize(s.count());
        state.PauseTiming();
        if (s.count() != recordCount) state.SkipWithError("records were refused");
        s = ArchiveStore(); // freed outside the timing
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(ArchiveInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

void ArchiveReplace(benchmark::State& state) {
    const auto& newer = seconds();
    for (auto _ : state) {
        state.PauseTiming();
        ArchiveStore s = filled();
        state.ResumeTiming();
        std::int64_t replaced = 0;
        for (const auto& o : newer)
            replaced += s.insert(o.record, o.slot).replaced;
        benchmark::DoNotOptimize(replaced);
        state.PauseTiming();
        if (replaced != recordCount) state.SkipWithError("records were not replaced");
        s = ArchiveStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(ArchiveReplace)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two stores of a million records, 1,000 of them newer on one side and 1,000 missing on the other.
struct Pair {
    ArchiveStore ours, theirs;
    std::size_t differences = 0;
};
const Pair& pair() {
    static const Pair p = [] {
        Pair p;
        p.ours = filled();
        p.theirs = filled();
        for (int i = 0; i < 1000; ++i) {
            const auto& newer = seconds()[static_cast<std::size_t>(i) * 997];
            p.theirs.insert(newer.record, newer.slot);
            p.ours.remove(firsts()[static_cast<std::size_t>(i) * 997 + 500].slot);
        }
        p.differences = 2000;
        return p;
    }();
    return p;
}

// One page of 40 of the peer's entries against our leaf of about 244 slots.
void ArchiveComparePage(benchmark::State& state) {
    const auto& p = pair();
    std::vector<ArchiveStore::Page> pages;
    for (int leaf = 0; leaf < ArchiveStore::leafCount; leaf += 37)
        pages.push_back(p.theirs.entries(leaf, ArchiveSlot{static_cast<std::uint64_t>(leaf) << 52, 0}, 40));
    std::size_t i = 0;
    for (auto _ : state) {
        const int leaf = static_cast<int>(i * 37);
        const auto& page = pages[i];
        benchmark::DoNotOptimize(p.ours.compare(
            page.entries, leaf, ArchiveSlot{static_cast<std::uint64_t>(leaf) << 52, 0}, page.more));
        i = (i + 1) % pages.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(ArchiveComparePage)->Unit(benchmark::kMicrosecond);

// Finding every difference: the three digest levels, then each differing leaf page by page.
void ArchiveCompareStores(benchmark::State& state) {
    const auto& p = pair();
    std::size_t found = 0, pages = 0;
    for (auto _ : state) {
        found = pages = 0;
        for (int top : p.ours.differing(0, 0, *p.theirs.digests(0, 0)))
            for (int mid : p.ours.differing(1, top, *p.theirs.digests(1, top))) {
                const int m = top * 16 + mid;
                for (int l : p.ours.differing(2, m, *p.theirs.digests(2, m))) {
                    const int leaf = m * 16 + l;
                    ArchiveSlot cursor{static_cast<std::uint64_t>(leaf) << 52, 0};
                    for (;;) {
                        const auto page = p.theirs.entries(leaf, cursor, 40);
                        const auto c = p.ours.compare(page.entries, leaf, cursor, page.more);
                        found += c.want.size() + c.offer.size();
                        ++pages;
                        if (!page.more) break;
                        cursor = *page.entries.back().slot.next();
                    }
                }
            }
        benchmark::DoNotOptimize(found);
    }
    if (found != p.differences) state.SkipWithError("the walk missed differences");
    state.counters["differences"] = static_cast<double>(found);
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(ArchiveCompareStores)->Unit(benchmark::kMillisecond);

// Heap in use before the packets exist and after they are held by a full store alone.
void ArchiveMemory(benchmark::State& state) {
    double perRecord = 0, storePerRecord = 0, meanRaw = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        std::vector<SharedBytes> packets = makePackets(3, 0);
        const auto withPackets = mallinfo2().uordblks;
        double rawBytes = 0;
        for (const auto& raw : packets)
            rawBytes += static_cast<double>(raw->size());
        ArchiveStore s;
        {
            const auto p = policy();
            for (const auto& raw : packets) {
                auto o = p.open(raw);
                s.insert(std::move(o->record), o->slot);
            }
        }
        const auto withStore = mallinfo2().uordblks;
        packets = {};
        packets.shrink_to_fit();
        const auto storeOnly = mallinfo2().uordblks;
        perRecord = static_cast<double>(storeOnly - before) / recordCount;
        storePerRecord = static_cast<double>(withStore - withPackets) / recordCount;
        meanRaw = rawBytes / recordCount;
        benchmark::DoNotOptimize(s.count());
    }
    state.counters["bytes_per_record"] = perRecord;
    state.counters["store_bytes_per_record"] = storePerRecord;
    state.counters["mean_packet_bytes"] = meanRaw;
    state.counters["aim_2x_plus_64"] = 2 * meanRaw + 64;
}
BENCHMARK(ArchiveMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {});
}
