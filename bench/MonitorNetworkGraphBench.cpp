// The network map's once-a-second build on 3,000 peers (a full watcher of 2,000 and a relay of
// 1,500, 500 of them heard by both): the overview and the view of the busiest course (over 300
// riders, so the cap applies), against copying the peer list, which the pane does before each build.
// Our aim: a build under 20 ms.
#include "Monitor/NetworkGraph.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <algorithm>
#include <set>
#include <vector>

using namespace rovancore;

namespace {

constexpr std::uint32_t peerCount = 3000;
constexpr std::uint32_t serverCount = 60;
constexpr std::uint32_t watcherPeers = 2000;
// Peers 1500 to 1999 fall in both ranges, so the fixture holds 2000 + 1500 = 3500 entries for 3000
// distinct peers.
constexpr std::uint32_t relayFrom = 1500; // the relay hears peers 1500 ... 2999
constexpr std::size_t ridersReached = 8;  // by each rider, on its own course
constexpr std::size_t serverReach = 150;  // riders each server reaches
const monitor::NetworkGraph::Size canvas{1300, 900};

struct Fixture {
    std::vector<PeerSnapshot> peers; // the watcher's followed by the relay's
    std::int64_t busiest = 0;
};

// Works in two passes: the first gives each peer its key and course, the second fills the reach
// lists, which need the keys and course lists of peers that come later in the order.
Fixture build() {
    // The leading 0 keeps the list from being empty, so the modulo by its size is valid even when
    // the library has no maps.
    std::vector<std::int64_t> indexes{0};
    for (const auto& design : MapLibrary::all())
        indexes.push_back(design->index);
    // The fixed seed repeats the same peers on each run; one more or one fewer draw shifts all the
    // values after it.
    voveravu::SplitMix64 random(3000);
    std::vector<PeerSnapshot> all(peerCount);
    std::vector<std::vector<std::uint32_t>> onCourse(indexes.size());
    for (std::uint32_t i = 0; i < peerCount; ++i) {
        PeerSnapshot& peer = all[i];
        peer.key = voveravu::Bytes(32, 0);
        for (auto& b : peer.key)
            b = static_cast<std::uint8_t>(random.next());
        rovanwire::PeerCard card;
        peer.connected = true;
        if (i < serverCount) {
            card.name = (i % 3 == 0 ? "Rovan relay " : "Rovan Server ") + std::to_string(i);
            card.role = rovanwire::PeerCard::Role::node;
            peer.archives = i % 4 == 0;
        } else {
            card.name = "Rider  " + std::to_string(i);
            card.bot = i % 5 == 0;
            // Four in ten on the first course, the rest spread.
            const std::size_t course = i % 10 < 4 ? 1 % indexes.size() : random.next() % indexes.size();
            rovanwire::RiderState state;
            // The second pass finds the course again from this byte, so the indexes must be
            // distinct and fit in 0 to 255.
            state.map = static_cast<std::uint8_t>(indexes[course]);
            state.s = static_cast<float>(random.next() % 20000);
            peer.state = state;
            onCourse[course].push_back(i);
            if (i % 7 == 0) {
                peer.viaRelay = true;
                // Servers fill the first 60 slots, so their keys are already set when a rider
                // picks one.
                peer.relay = all[random.next() % serverCount].key;
            }
        }
        peer.card = card;
    }
    // Starts after the servers, which have no state to read.
    for (std::uint32_t i = serverCount; i < peerCount; ++i) {
        const std::int64_t map = all[i].state->map;
        const auto course =
            static_cast<std::size_t>(std::find(indexes.begin(), indexes.end(), map) - indexes.begin());
        const auto& mates = onCourse[course];
        // The rider is in its own course's list, so the list isn't empty. Draws may repeat a mate
        // or pick the rider itself.
        for (std::size_t k = 0; k < ridersReached; ++k)
            all[i].reaches.push_back(all[mates[random.next() % mates.size()]].key);
    }
    for (std::uint32_t i = 0; i < serverCount; ++i)
        for (std::size_t k = 0; k < serverReach; ++k)
            all[i].reaches.push_back(all[serverCount + random.next() % (peerCount - serverCount)].key);

    Fixture f;
    // The same slot that the first pass favours: riders 60 to 2999 give it 294 × 4 = 1176 by rule,
    // plus a share of the random ones.
    f.busiest = indexes[1 % indexes.size()];
    f.peers.assign(all.begin(), all.begin() + watcherPeers);
    for (std::uint32_t i = relayFrom; i < peerCount; ++i) {
        PeerSnapshot copy = all[i];
        // Odd peers are disconnected in the relay's copy, so 1501 appears twice, connected for the
        // watcher and not for the relay.
        copy.connected = i % 2 == 0;
        f.peers.push_back(std::move(copy));
    }
    return f;
}

// Built on the first call, which must come after main has loaded the maps, since the courses are
// read from the library then.
const Fixture& fixture() {
    static const Fixture f = build();
    return f;
}

// Whole-byte patterns, which the random keys of the fixture will practically never match.
const std::set<voveravu::Bytes> mine{voveravu::Bytes(32, 0x01), voveravu::Bytes(32, 0x02)};

void BM_Overview3000(benchmark::State& state) {
    monitor::NetworkGraph::overview(fixture().peers, mine, canvas); // warm the map library's laps
    std::size_t nodes = 0;
    for (auto _ : state) {
        const auto graph = monitor::NetworkGraph::overview(fixture().peers, mine, canvas);
        nodes = graph.nodes.size();
        benchmark::DoNotOptimize(graph.edges.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_Overview3000)->Unit(benchmark::kMillisecond);

void BM_CourseView3000(benchmark::State& state) {
    // Untimed call, which also builds the fixture when this benchmark runs alone.
    monitor::NetworkGraph::course(fixture().busiest, fixture().peers, mine, canvas);
    std::size_t nodes = 0;
    for (auto _ : state) {
        const auto graph = monitor::NetworkGraph::course(fixture().busiest, fixture().peers, mine, canvas);
        nodes = graph.nodes.size();
        benchmark::DoNotOptimize(graph.edges.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_CourseView3000)->Unit(benchmark::kMillisecond);

void BM_PeersCopy3000(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<PeerSnapshot> copy = fixture().peers;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_PeersCopy3000)->Unit(benchmark::kMillisecond);

} // namespace

// The ratio pairs name benchmarks by string, so renaming a function above means changing it here
// too.
int main(int argc, char** argv) {
    if (!bench_support::loadContentMaps()) return 1;
    return bench_support::runWithRatios(
        argc, argv, {{"BM_Overview3000", "BM_PeersCopy3000"}, {"BM_CourseView3000", "BM_PeersCopy3000"}});
}
