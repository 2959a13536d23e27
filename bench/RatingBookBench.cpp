// Reading a "book.json" of 100,000 signed ratings (parse, Base64, open and verify every item on all
// cores, check the proof of work, place in file order): ratings per second, beside the same load on
// one core and the single-core rate of the signature check alone in the same run. Also one take of
// a new rating into a full book.
#include "BenchMain.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/ParallelFor.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <cmath>
#include <thread>

using namespace rovancore;
using voveravu::Bytes;
using voveravu::Identity;

namespace {

constexpr int writers = 500;
constexpr int perWriter = 200;
constexpr int entryCount = writers * perWriter;
// A fixed time in seconds, so signing times and the book's view of them do not depend on the
// machine's clock.
constexpr double now = 1'765'000'000;
constexpr std::int64_t workBits = 12; // the check costs one hash whatever the bits

// Hashing the decimal text gives a 64-digit hex ID, and the same number always gives the same map.
std::string mapID(int n) {
    return voveravu::hex(voveravu::sha256(voveravu::view(std::to_string(n))));
}

// The rating becomes JSON, then the body of a gossip item, then a signed envelope. The signing
// time comes in seconds and is rounded to whole milliseconds for the envelope.
Bytes seal(const Identity& by, const RatingMsg& msg, double signedAt) {
    voveravu::GossipItem item{
        .topic = 8, .scope = 5, .channel = 0, .to = {}, .body = rovanwire::JSONWire::encode(msg)};
    return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by,
                                 static_cast<std::uint64_t>(std::llround(signedAt * 1000)));
}

RatingMsg rating(const std::string& map, std::uint64_t pow, double at) {
    return RatingMsg{map, "north-loop", 4, 3, pow, RideProof{20'000, 2400, 2, std::string(64, 'a'), at}};
}

struct Fixture {
    std::vector<Identity> keys;
    RatingBook book{entryCount, workBits};
    Bytes file;
    std::vector<Bytes> sample;

    Fixture() {
        for (int i = 0; i < writers; ++i) {
            Identity id = *Identity::generate(0);
            // The nonce belongs to the key, and each of the writer's ratings carries it as its
            // proof of work, so 500 searches serve all 100,000 ratings.
            id.nonce = *Identity::findNonceFrom(id.publicKey(), static_cast<int>(workBits), 0);
            keys.push_back(std::move(id));
        }
        std::vector<Bytes> raws(entryCount);
        // Each index writes only its own slot of a vector sized beforehand, so the threads need no
        // lock.
        voveravu::parallelFor(raws.size(), 0, 500, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                // Signing times are one second apart, from now - 200,000 to now - 100,001, so
                // index order is also age order.
                const double signedAt = now - 200'000 + static_cast<double>(i);
                // Remainder and quotient pair each writer with each of 200 maps exactly once:
                // index 1234 is writer 234 on map 2.
                const Identity& by = keys[i % writers];
                raws[i] =
                    seal(by, rating(mapID(static_cast<int>(i / writers)), by.nonce, signedAt - 60), signedAt);
            }
        });
        // Taking is done on one thread in index order, so the book does not depend on how the
        // sealing was scheduled.
        for (const auto& raw : raws)
            book.take(raw, now);
        sample.assign(raws.begin(), raws.begin() + 20'000);
        file = book.encoded();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Zero workers means all cores. The fixture is fetched before the loop, so building it is not
// timed.
void load(benchmark::State& state, unsigned workers) {
    auto& f = fixture();
    std::int64_t held = 0;
    for (auto _ : state) {
        const RatingBook loaded =
            RatingBook::decode(f.file, {.maxEntries = entryCount, .workBits = workBits, .workers = workers});
        held = loaded.count();
        // The comparison walks the whole book and is kept out of the time. Destroying the loaded
        // book comes after the resume and is counted.
        state.PauseTiming();
        if (!(loaded == f.book)) state.SkipWithError("the book did not come back whole");
        state.ResumeTiming();
    }
    if (held != entryCount) state.SkipWithError("the book did not load whole");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entryCount);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    state.counters["workers"] = workers ? workers : std::max(1u, std::thread::hardware_concurrency());
    state.counters["MB"] = static_cast<double>(f.file.size()) / 1e6;
}

void LoadAllCores(benchmark::State& state) {
    load(state, 0);
}
// Wall time is used because the main thread's CPU time would miss the work of the other threads.
BENCHMARK(LoadAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void LoadOneCore(benchmark::State& state) {
    load(state, 1);
}
BENCHMARK(LoadOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Items per second make this comparable with a full load, although it opens 20,000 ratings and not
// 100,000.
void VerifyOneCore(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::int64_t good = 0;
        for (const auto& raw : f.sample)
            good += voveravu::GossipItem::open(raw) ? 1 : 0;
        benchmark::DoNotOptimize(good);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * f.sample.size()));
}
BENCHMARK(VerifyOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One new rating into a full book of 100,000 (the oldest goes).
void TakeIntoFullBook(benchmark::State& state) {
    auto& f = fixture();
    // Works on a copy, so the shared book stays equal to its encoded file for the load checks.
    RatingBook book = f.book;
    const Identity by = *Identity::generate(static_cast<int>(workBits));
    std::vector<RatingBook::Entry> fresh;
    for (int i = 0; i < 2000; ++i) {
        // These times run from now - 100 to now - 80.01, later than everything in the fixture, and
        // the map numbers start far above its 0 to 199. Opening them here leaves only the take in
        // the timed loop.
        const double signedAt = now - 100 + i * 0.01;
        fresh.push_back(
            *RatingBook::open(seal(by, rating(mapID(1'000'000 + i), by.nonce, signedAt - 60), signedAt)));
    }
    // All 2,000 ratings come from one key, so the limit per rider is raised well above that
    // number.
    book.maxPerRider = 1'000'000;
    std::size_t next = 0;
    for (auto _ : state) {
        // Each rating is used once, so the list must be at least as long as the iteration count
        // set at registration.
        if (next == fresh.size()) {
            state.SkipWithError("out of fresh ratings");
            break;
        }
        benchmark::DoNotOptimize(book.take(fresh[next++], now));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(TakeIntoFullBook)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    // The names must match the registered ones with their suffixes: changing an Iterations count
    // or UseRealTime above means changing the pair here too.
    return bench_support::runWithRatios(
        argc, argv,
        {{"LoadAllCores/iterations:3/real_time", "VerifyOneCore/iterations:3/real_time"},
         {"LoadAllCores/iterations:3/real_time", "LoadOneCore/iterations:1/real_time"}});
}
