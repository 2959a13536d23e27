// The proof of work of a roster of bots renewed in parallel (BotRoster::meetWork) against the same
// searches one after another on one core, and against the raw single-core SHA-256 rate that bounds
// any search. Hashes are counted as the searches' expected tries (2^bits each), the same for both
// runs, so the ratio shows how the renewal scales with the cores.
#include "RovanCore/Bots/BotRoster.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "bench/BenchMain.hpp"
#include "bench/BenchMaps.hpp"
#include "bench/Sha256Floor.hpp"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace rovancore;

namespace {

constexpr int bits = 16;
constexpr std::size_t bots = 64;
constexpr double triesPerSearch = 1 << bits;

std::vector<voveravu::SigningKey> keys() {
    std::vector<voveravu::SigningKey> out;
    for (std::size_t i = 0; i < bots; ++i) {
        voveravu::Bytes seed(32, static_cast<std::uint8_t>(i + 1));
        out.push_back(voveravu::SigningKey::fromSeed(seed).value());
    }
    return out;
}

// Bots whose nonce 0 meets no work worth the name.
BotRoster rosterWithoutWork() {
    BotRoster roster;
    for (auto& key : keys()) {
        const voveravu::Identity identity(std::move(key), 0);
        roster.bots.push_back({.key = voveravu::base64Encode(identity.exported()),
                               .name = "Bench Bot",
                               .flag = "GB",
                               .style = BotStyle::rouleur,
                               .seed = 0.5});
    }
    return roster;
}

} // namespace

static void Sha256OneCore(benchmark::State& state) {
    bench_support::sha256Raw40(state);
}
BENCHMARK(Sha256OneCore);

// The roster's searches one after another on the calling thread.
static void NonceSearchesOneCore(benchmark::State& state) {
    const auto all = keys();
    for (auto _ : state)
        for (const auto& key : all)
            benchmark::DoNotOptimize(voveravu::Identity::findNonce(key.publicKey(), bits));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bots * triesPerSearch));
}
BENCHMARK(NonceSearchesOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

static double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// "busy cores" is the process's CPU time over the wall time: how many cores the searches kept
// busy, which shows the spread even when other work on the machine holds the wall-time gain down.
static void RosterMeetWork(benchmark::State& state) {
    const double cpuBefore = processCPUSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        BotRoster roster = rosterWithoutWork();
        state.ResumeTiming();
        if (!roster.meetWork(bits)) state.SkipWithError("nothing renewed");
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bots * triesPerSearch));
    state.counters["cores"] = std::thread::hardware_concurrency();
    state.counters["busy cores"] = (processCPUSeconds() - cpuBefore) / wall.count();
}
BENCHMARK(RosterMeetWork)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A new fleet's identities as the engine makes them: 200 slots and an empty roster, every bot
// minted with a fresh key searched to 20 bits, spread over the cores. One iteration (about 2^28
// hashes); run it held to 1, 2 and 4 CPUs with taskset to see it scale: "cpus" is the CPUs the
// process may use, "busy cores" its CPU time over the wall time.
constexpr int fleetBits = 20;
constexpr std::size_t fleetBots = 200;

static void FleetIdentities200At20Bits(benchmark::State& state) {
    const std::vector<BotStyle> styles(fleetBots, BotStyle::rouleur);
    const double cpuBefore = processCPUSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        BotRoster roster;
        if (roster.assign(styles, std::nullopt, fleetBits, {}, {}).size() != fleetBots)
            state.SkipWithError("the fleet is short");
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * fleetBots * static_cast<double>(1 << fleetBits)));
    cpu_set_t set;
    CPU_ZERO(&set);
    state.counters["cpus"] = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    state.counters["busy cores"] = (processCPUSeconds() - cpuBefore) / wall.count();
    state.counters["ids/s"] =
        static_cast<double>(state.iterations() * fleetBots) / std::max(wall.count(), 1e-9);
}
BENCHMARK(FleetIdentities200At20Bits)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    if (!bench_support::loadContentMaps()) return 1; // the names of new bots
    return bench_support::runWithRatios(
        argc, argv,
        {{"RosterMeetWork/min_time:2.000/real_time", "Sha256OneCore"},
         {"NonceSearchesOneCore/min_time:2.000/real_time", "Sha256OneCore"},
         {"RosterMeetWork/min_time:2.000/real_time", "NonceSearchesOneCore/min_time:2.000/real_time"},
         {"FleetIdentities200At20Bits/iterations:1/real_time", "Sha256OneCore"}});
}
