// The monitor's per-second work on a full watcher: rider rows from a 2,000-peer snapshot (the
// default watch limit), against a plain deep copy of the same snapshot; the road groups of 2,000
// riders of one race and of one lap, against copying the 2,000 rows they are made of; the model's
// whole one-second refresh of that snapshot, against the snapshot's copy; and the race views of
// 2,000 rows (half of them racing, with crossings and results), against copying the rows.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/RiderRow.hpp"
#include "Monitor/RoadGroups.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

class NoRouter final : public monitor::PortMapBackend {
public:
    monitor::PortMapReply map(std::uint16_t, std::uint32_t, const Cancelled&) override {
        return {monitor::PortMapCode::noRouter, 0, 0, 0};
    }
    void unmap(std::uint16_t) override {}
};

// 2026-12-16 12:00 UTC.
constexpr double noon = 1'797'422'400;

std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}

// A model with the relay off and a watcher on loopback (no hash table, no local-network service)
// that sees the 2,000-peer snapshot; its main and file queues are run by hand.
struct Model {
    voveravu::ManualQueue main;
    std::shared_ptr<voveravu::ManualQueue> files = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<monitor::MonitorModel> model;
    double wall = noon;

    Model() {
        auto settings =
            std::make_shared<Defaults>(folder() / "defaults.json", std::make_shared<voveravu::ManualQueue>());
        settings->setBool(monitor::MonitorModel::relayKey, false);
        monitor::MonitorModel::Options o;
        o.main = &main;
        o.settings = settings;
        o.supportFolder = folder() / "support";
        o.wall = [this] { return wall; };
        o.print = [](std::string_view) {};
        o.portMap.backend = std::make_unique<NoRouter>();
        o.portMap.worker = std::make_shared<voveravu::ManualQueue>();
        o.portMap.ownAddress = [](std::uint32_t) { return std::nullopt; };
        o.tuneNode = [](PeerNode::Config& config) {
            config.useDHT = false;
            config.useLAN = false;
            config.seedHosts.clear();
            config.routerHosts.clear();
        };
        o.powBits = 8;
        o.files = files;
        o.watcherSnapshot = [](const PeerNode&) { return fixture(); };
        model = monitor::MonitorModel::make(std::move(o));
    }
    ~Model() {
        model->stop();
        model.reset();
        files->drain();
    }
};

void BM_Refresh2000(benchmark::State& state) {
    Model m;
    m.main.drain(); // the first refresh: every rider arrives
    for (auto _ : state) {
        m.wall += 1;
        m.model->refresh();
        m.files->drain();
    }
}
BENCHMARK(BM_Refresh2000)->Unit(benchmark::kMillisecond);

// Half the rows race: a quarter in the category races of the event under way (some of them with
// crossings and results), a quarter in 20 private races.
void BM_Races2000(benchmark::State& state) {
    Model m;
    const EventSpec* event = nullptr;
    const auto around = EventCalendar::events(noon, 2, 2);
    for (const auto& e : around)
        if (e.splitsByCategory() && e.start <= noon) event = &e;
    std::vector<monitor::RiderRow> rows = monitor::riderRows(fixture(), ModerationBook{}, {});
    const auto races = event ? event->categoryRaces() : std::vector<EventSpec>{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& row = rows[i];
        if (i % 4 == 0 && !races.empty()) {
            row.race = races[i / 4 % races.size()].race64();
            row.mode = event->mode;
            row.category = std::string(toRaw(*races[i / 4 % races.size()].category));
        } else if (i % 4 == 1) {
            row.race = 1'000'000 + i / 4 % 20;
            row.mode = RideMode::points;
        }
    }
    m.model->setRiders(rows);
    std::int64_t lap = 0;
    for (std::size_t i = 0; i < rows.size(); i += 8) {
        if (rows[i].race == 0) continue;
        const auto key = voveravu::fromHex(rows[i].key).value_or(voveravu::Bytes(32, 0));
        for (std::int64_t n = 0; n < 4; ++n) {
            rovanwire::CrossingMsg crossing;
            crossing.race = rows[i].race;
            crossing.kind = rovanwire::CrossingMsg::Kind::lap;
            crossing.lap = n;
            crossing.time = static_cast<double>(300 * n + ++lap % 60);
            m.model->handle({NetEvent::Crossing{key, crossing}});
        }
        rovanwire::ResultMsg result;
        result.race = rows[i].race;
        result.map = "no-such-map";
        result.name = "Gone";
        result.category = rows[i].category;
        m.model->handle({NetEvent::Result{key, result}});
    }
    std::size_t views = 0;
    for (auto _ : state) {
        auto list = m.model->races();
        views = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["views"] = static_cast<double>(views);
}
BENCHMARK(BM_Races2000)->Unit(benchmark::kMillisecond);

// The race views when most of the field has finished and left: 1,600 riders (each with a name of
// its own) hold results in the category races of the event under way, with 12 crossings each, beside
// the same 2,000 rows as above, none of them racing. Their standings are worked out every second.
void BM_RacesFinished2000(benchmark::State& state) {
    Model m;
    const EventSpec* event = nullptr;
    const auto around = EventCalendar::events(noon, 2, 2);
    for (const auto& e : around)
        if (e.splitsByCategory() && e.start <= noon) event = &e;
    if (!event) {
        state.SkipWithError("no event under way");
        return;
    }
    m.model->setRiders(monitor::riderRows(fixture(), ModerationBook{}, {}));
    const auto races = event->categoryRaces();
    voveravu::SplitMix64 rng(11);
    for (std::size_t i = 0; i < 1600; ++i) {
        voveravu::Bytes key(32);
        for (auto& b : key)
            b = static_cast<std::uint8_t>(rng.next());
        const EventSpec& race = races[i % races.size()];
        for (std::int64_t n = 0; n < 12; ++n) {
            rovanwire::CrossingMsg crossing;
            crossing.race = race.race64();
            crossing.kind =
                n % 3 == 2 ? rovanwire::CrossingMsg::Kind::sprint : rovanwire::CrossingMsg::Kind::lap;
            crossing.lap = n / 3;
            crossing.time = static_cast<double>(100 * n) + rng.nextDouble(0, 30);
            m.model->handle({NetEvent::Crossing{key, crossing}});
        }
        rovanwire::ResultMsg result;
        result.race = race.race64();
        result.map = "no-such-map";
        // A name of its own, short enough for the name rules.
        std::string name = "Fell Rider ";
        for (std::size_t n = i + 1; n > 0; n /= 26)
            name += static_cast<char>('a' + n % 26);
        result.name = name;
        result.category = std::string(toRaw(*race.category));
        m.model->handle({NetEvent::Result{key, result}});
    }
    std::size_t standings = 0;
    for (auto _ : state) {
        auto list = m.model->races();
        standings = 0;
        for (const auto& view : list)
            standings += view.standings.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["standings"] = static_cast<double>(standings);
}
BENCHMARK(BM_RacesFinished2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/rovan-monitor-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    folder() = pattern;
    if (!bench_support::loadContentMaps()) return 1;
    // The allocator's settings of the server's process, for the plain copies too.
    monitor::MonitorModel::boundArenas();
    const int status = bench_support::runWithRatios(argc, argv,
                                                    {{"BM_RiderRows2000", "BM_SnapshotCopy2000"},
                                                     {"BM_RoadGroupsRace2000", "BM_RowsCopy2000"},
                                                     {"BM_RoadGroupsLap2000", "BM_RowsCopy2000"},
                                                     {"BM_Refresh2000", "BM_SnapshotCopy2000"},
                                                     {"BM_Races2000", "BM_RowsCopy2000"},
                                                     {"BM_RacesFinished2000", "BM_RowsCopy2000"}});
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
    return status;
}
