// One engine tick of net bots racing together: every bot of a field of 10, 50, 200 or 400 takes its
// 0.1-second step (race tactics, lane, shelter, pace, move, live state) among the others, all in
// one race on a built-in map. Each iteration is one tick, the items are bot steps, so items per
// second compare directly with the reference of the same run: the bare lap-rider advance of the
// same number of riders on the same lap, the physics move every step ends with.
#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "tests/RovanCore/Bots/NetBotFixture.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using rovantest::day0;
constexpr double tick = 0.1;
constexpr std::array<BotStyle, 6> styles{BotStyle::climber,  BotStyle::sprinter,     BotStyle::rouleur,
                                         BotStyle::puncheur, BotStyle::timeTrialist, BotStyle::allRounder};

// n bots, unstarted nodes on an in-memory network, raced past their start into a long race.
struct Race {
    rovantest::Fleet fleet;
    std::vector<std::shared_ptr<voveravu::ManualQueue>> queues;
    std::vector<std::unique_ptr<NetBot>> bots;
    std::vector<FieldRider> field;
    double now = day0;

    explicit Race(int n) {
        const std::string map = MapLibrary::multiplayerIDs().front();
        const double start = day0 + 60;
        const EventSpec race(RideMode::scratch, map, 50, start, 0, std::nullopt, true, 9001);
        for (int i = 0; i < n; ++i) {
            auto record = rovantest::recordOf(rovantest::identityOf(1000 + i),
                                              styles[static_cast<std::size_t>(i) % styles.size()]);
            record.name = "Bench Bot " + std::to_string(i);
            bots.push_back(fleet.bot(record, 2.6 + 0.02 * (i % 50), day0, map));
            bots.back()->planned = NetBot::Planned{race, day0 + 1};
            queues.push_back(std::dynamic_pointer_cast<voveravu::ManualQueue>(bots.back()->node->queue()));
        }
        // Into the pen, off at the start, and a minute of racing to spread the field.
        while (now < start + 60)
            tickAll();
    }

    void gather() {
        field.clear();
        for (const auto& bot : bots)
            field.push_back(bot->asField());
    }
    void drain() {
        for (const auto& queue : queues)
            queue->drain();
    }
    void stepAll() {
        for (const auto& bot : bots)
            benchmark::DoNotOptimize(bot->step(tick, now, field, nullptr));
    }
    void tickAll() {
        now += tick;
        gather();
        stepAll();
        drain();
    }
};

void BM_NetBotStep(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Race race(n);
    for (auto _ : state) {
        // The engine's own share of the tick (the shared field, the nodes' queues) is not timed.
        state.PauseTiming();
        race.now += tick;
        race.gather();
        race.drain();
        state.ResumeTiming();
        race.stepAll();
    }
    state.SetItemsProcessed(state.iterations() * n);
    int racing = 0;
    for (const auto& bot : race.bots)
        racing += bot->activity == BotActivity::racing;
    state.counters["racing"] = racing;
}

// The same riders' bare physics move, on the same lap and at a typical race power.
void BM_LapRiderAdvance(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const auto road = MapLap::of(MapLibrary::find(MapLibrary::multiplayerIDs().front()));
    const MapLap& lap = *road;
    std::vector<LapRider> riders(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        riders[static_cast<std::size_t>(i)].s = i * 1.5;
        riders[static_cast<std::size_t>(i)].speed = 11;
    }
    for (auto _ : state) {
        for (LapRider& rider : riders)
            benchmark::DoNotOptimize(rider.step(lap, 250, 80, tick, 0.8, 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_NetBotStep)->Arg(10)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LapRiderAdvance)->Arg(10)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!bench_support::loadContentMaps()) return 1;
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_NetBotStep/10", "BM_LapRiderAdvance/10"},
                                         {"BM_NetBotStep/50", "BM_LapRiderAdvance/50"},
                                         {"BM_NetBotStep/200", "BM_LapRiderAdvance/200"},
                                         {"BM_NetBotStep/400", "BM_LapRiderAdvance/400"}});
}
