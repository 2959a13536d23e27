// The bot engine's whole tick, as its timer runs it ten times a second: 200 bots on one map with 0
// or 300 riders of other nodes around them, free riding or all in one race. Each iteration is one
// 0.1 s tick of a manual engine, its timed duties (remote riders, plans, standings, filling, status
// rows) coming at their own intervals, so the mean is the cost of a tick over time. The runs with
// no remote riders are the reference of the same run. The bots' nodes sit on an in-memory network;
// the work the steps queue on them is run between the timed ticks, as it runs on their own queues.
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "tests/Common/TempDir.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;

namespace {

constexpr double tick = 0.1;
constexpr double day0 = 1'790'000'000;
constexpr std::int64_t botCount = 200;

struct Fleet {
    rovantest::TempDir dir{"rovan-engine-bench-"};
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0.01, 0, 0, 3);
    std::vector<std::shared_ptr<voveravu::ManualQueue>> queues;
    double clock = day0;
    MapLibrary::Design design;
    std::uint8_t wireIndex = 0;
    double lapLength = 0;
    std::int64_t remote = 0;
    std::optional<EventSpec> race;
    std::shared_ptr<NetBotEngine> engine;

    Fleet(std::int64_t remoteRiders, bool racing) : remote(remoteRiders) {
        design = MapLibrary::find(MapLibrary::multiplayerIDs().front());
        wireIndex = static_cast<std::uint8_t>(MapLibrary::wireIndex(*design));
        lapLength = MapLap::of(design)->length();
        if (racing)
            race = EventSpec(RideMode::scratch, design->id, 200, day0 + 60, 0, std::nullopt, true, 4242);

        NetBotEngine::Options o;
        o.settings.count = botCount;
        o.settings.maps = {design->id};
        o.settings.network = std::string(rovanwire::VoverAvuwork::test);
        o.settings.useDHT = false;
        o.settings.useLAN = false;
        o.settings.racing = racing;
        o.settings.turnout = 1;
        o.operatorID = "BE01";
        o.directory = dir.path;
        o.powBits = 0;
        o.manual = true;
        o.wall = [this] { return clock; };
        o.events = [this](double) { return race ? std::vector<EventSpec>{*race} : std::vector<EventSpec>{}; };
        o.watch = [this] { return std::optional<NetSnapshot>(watched()); };
        o.makeNode = [this](const voveravu::Identity& identity, const rovanwire::PeerCard& card,
                            const PeerNode::Config& given, std::int64_t) {
            PeerNode::Config config = given;
            config.useDHT = false;
            config.useLAN = false;
            auto queue = std::make_shared<voveravu::ManualQueue>();
            queues.push_back(queue);
            return PeerNode::make(
                identity, card, config, net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
                queue, [] { return 0.0; }, [this] { return clock; });
        };
        engine = NetBotEngine::make(std::move(o));
        engine->start();
        while (engine->state().kind == BotEngine::State::Kind::preparing ||
               engine->state() == BotEngine::State::stopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Into the pen, off at the start and spread out; a free ride settles the same way.
        for (int i = 0; i < 1500; ++i)
            step();
    }
    ~Fleet() { engine->stop(true); }

    // The riders of other nodes, on the bots' map and in their race when there is one, moving on
    // at 10 m/s from spread-out places.
    NetSnapshot watched() const {
        NetSnapshot snapshot;
        snapshot.peers.reserve(static_cast<std::size_t>(remote));
        for (std::int64_t i = 0; i < remote; ++i) {
            PeerSnapshot peer;
            peer.key = voveravu::Bytes(32, 0);
            peer.key[0] = static_cast<std::uint8_t>(i);
            peer.key[1] = static_cast<std::uint8_t>(i >> 8);
            peer.key[2] = 0xEE;
            rovanwire::PeerCard card;
            card.name = "Remote " + std::to_string(i);
            card.app = std::string(rovanwire::VoverAvuwork::appVersion);
            card.category = "C";
            peer.card = std::move(card);
            rovanwire::RiderState state;
            state.map = wireIndex;
            state.speed = 10;
            state.s =
                static_cast<float>(std::fmod(static_cast<double>(i) * 7 + (clock - day0) * 10, lapLength));
            state.progress = static_cast<float>((clock - day0) * 10);
            state.race = race ? race->race64() : 0;
            peer.state = state;
            peer.stateAge = 0.3;
            snapshot.peers.push_back(std::move(peer));
        }
        return snapshot;
    }

    void drain() {
        for (const auto& queue : queues)
            queue->drain();
    }
    void step() {
        clock += tick;
        engine->step(tick);
        drain();
    }
};

void BM_EngineTick(benchmark::State& state, bool racing) {
    Fleet fleet(state.range(0), racing);
    for (auto _ : state) {
        fleet.clock += tick;
        fleet.engine->step(tick);
        state.PauseTiming();
        fleet.drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bots"] = static_cast<double>(fleet.engine->statuses().size());
}

void BM_EngineTickFreeRide(benchmark::State& state) {
    BM_EngineTick(state, false);
}
void BM_EngineTickRace(benchmark::State& state) {
    BM_EngineTick(state, true);
}

BENCHMARK(BM_EngineTickFreeRide)->Arg(300)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_EngineTickRace)->Arg(300)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    if (!bench_support::loadContentMaps()) return 1;
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_EngineTickFreeRide/300/min_time:3.000", "BM_EngineTickFreeRide/0/min_time:3.000"},
         {"BM_EngineTickRace/300/min_time:3.000", "BM_EngineTickRace/0/min_time:3.000"}});
}
