// The monitor's per-second work on a full watcher: rider rows from a 2,000-peer snapshot (the
// default watch limit), against a plain deep copy of the same snapshot; and the road groups of
// 2,000 riders of one race and of one lap, against copying the 2,000 rows they are made of.
#include "Monitor/RiderRow.hpp"
#include "Monitor/RoadGroups.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/MapLibrary.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include "BenchMain.hpp"

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

using namespace rovancore;

namespace {

constexpr std::uint32_t riders = 2000;

NetSnapshot snapshot() {
    std::vector<std::int64_t> indexes;
    for (const auto& design : MapLibrary::all())
        indexes.push_back(design->index);
    indexes.push_back(70);  // a map file this server lacks
    indexes.push_back(200); // an unknown course
    voveravu::SplitMix64 random(2000);
    NetSnapshot snap;
    for (std::uint32_t i = 0; i < riders; ++i) {
        PeerSnapshot peer;
        peer.key = voveravu::Bytes(32, 0);
        for (auto& b : peer.key)
            b = static_cast<std::uint8_t>(random.next());
        rovanwire::PeerCard card;
        card.name = "Rider " + std::to_string(i);
        card.flag = i % 2 ? "FR" : "GB-SCT";
        card.category = "B";
        card.massKg = 60 + i % 40;
        card.app = "rovan/1.1";
        card.bot = i % 4 == 0;
        card.ageBand = "40-49";
        peer.card = card;
        rovanwire::RiderState state;
        state.map = static_cast<std::uint8_t>(indexes[i % indexes.size()]);
        state.s = static_cast<float>(random.next() % 5000);
        state.progress = static_cast<float>(random.next() % 80000);
        state.speed = 11;
        state.power = 250;
        peer.state = state;
        peer.stateAge = 0.5;
        peer.connected = true;
        peer.rtt = 0.04;
        peer.endpoint = voveravu::Endpoint::fromV4(0x7F000001, static_cast<std::uint16_t>(40000 + i));
        snap.peers.push_back(std::move(peer));
    }
    return snap;
}

const NetSnapshot& fixture() {
    static const NetSnapshot snap = snapshot();
    return snap;
}

void BM_RiderRows2000(benchmark::State& state) {
    const ModerationBook book;
    const std::set<std::string> mine;
    // Warm the lap cache once, as the first refresh does.
    benchmark::DoNotOptimize(monitor::riderRows(fixture(), book, mine));
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor::riderRows(fixture(), book, mine));
}
BENCHMARK(BM_RiderRows2000)->Unit(benchmark::kMillisecond);

void BM_SnapshotCopy2000(benchmark::State& state) {
    for (auto _ : state) {
        NetSnapshot copy = fixture();
        benchmark::DoNotOptimize(copy.peers.data());
    }
}
BENCHMARK(BM_SnapshotCopy2000)->Unit(benchmark::kMillisecond);

// 2,000 riders of one race or one lap, spread so that they form many groups.
std::vector<monitor::RiderRow> raceRows() {
    std::vector<monitor::RiderRow> rows = monitor::riderRows(fixture(), ModerationBook{}, {});
    voveravu::SplitMix64 random(55);
    for (auto& row : rows) {
        row.progressKm = static_cast<double>(random.next() % 40000) / 1000;
        row.lapPos = static_cast<double>(random.next() % 12000);
        row.speedKph = 30 + static_cast<double>(random.next() % 200) / 10;
    }
    return rows;
}

void BM_RoadGroupsRace2000(benchmark::State& state) {
    const auto rows = raceRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor::RoadGroups::make(rows, std::nullopt));
}
BENCHMARK(BM_RoadGroupsRace2000)->Unit(benchmark::kMillisecond);

void BM_RoadGroupsLap2000(benchmark::State& state) {
    const auto rows = raceRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor::RoadGroups::make(rows, 12000.0));
}
BENCHMARK(BM_RoadGroupsLap2000)->Unit(benchmark::kMillisecond);

void BM_RowsCopy2000(benchmark::State& state) {
    const auto rows = raceRows();
    for (auto _ : state) {
        std::vector<monitor::RiderRow> copy = rows;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_RowsCopy2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    BuiltInPacks::Search search;
    search.chosen = std::filesystem::path(ROVAN_SOURCE_DIR) / "Content/Maps";
    search.workingDirectory = "/";
    if (const auto problem = BuiltInPacks::load(search)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_RiderRows2000", "BM_SnapshotCopy2000"},
                                         {"BM_RoadGroupsRace2000", "BM_RowsCopy2000"},
                                         {"BM_RoadGroupsLap2000", "BM_RowsCopy2000"}});
}
