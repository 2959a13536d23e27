// The cost of one bot's pacing decision, the step every bot takes on every engine tick: one call
// of the brain's power for each of 240 bots in turn, over situations that cover climbs, sprints,
// races with and without plans, and wheels to hold. Each iteration is one call, so the time column
// is nanoseconds per call. The reference is the W' balance update alone, which every call makes.
#include "RovanCore/Bots/BotBrain.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include "BenchMain.hpp"

#include <optional>
#include <vector>

using namespace rovancore;

namespace {

struct Step {
    BotSituation situation;
    std::optional<RacePlan> plan;
    std::optional<double> hold;
};

struct Fleet {
    std::vector<BotBrain> brains;
    std::vector<Step> steps;

    Fleet() {
        SeededRNG rng(92);
        for (int i = 0; i < 240; ++i)
            brains.emplace_back(allBotStyles[static_cast<std::size_t>(i) % allBotStyles.size()],
                                rng.uniform(150, 380), rng.next(), rng.uniform(0.97, 1.03));
        RacePlan tempo;
        tempo.tactic = RaceTactic::tempo;
        tempo.cap = 1.3;
        for (int i = 0; i < 4096; ++i) {
            Step step;
            BotSituation& s = step.situation;
            s.t = i * 0.1;
            s.grade = rng.uniform(-6, 9);
            s.climbLength = s.grade > 2 ? rng.uniform(200, 3000) : 0;
            s.climbDone = s.climbLength > 0 ? rng.uniform(0, s.climbLength) : 0;
            s.onSprint = rng.next(10) == 0;
            s.racing = rng.next(2) == 0;
            s.toFinish = rng.uniform(0, 20'000);
            if (s.racing && rng.next(3) == 0) step.plan = tempo;
            if (rng.next(4) == 0) step.hold = rng.uniform(150, 450);
            steps.push_back(step);
        }
    }
};

Fleet& fleet() {
    static Fleet f;
    return f;
}

void BM_BotBrainPower(benchmark::State& state) {
    Fleet& f = fleet();
    std::size_t bot = 0, step = 0;
    for (auto _ : state) {
        const Step& s = f.steps[step];
        benchmark::DoNotOptimize(f.brains[bot].power(s.situation, 0.1, 1500, s.plan, s.hold, 1.2));
        bot = bot + 1 == f.brains.size() ? 0 : bot + 1;
        step = (step + 1) & (f.steps.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BotBrainPower);

void BM_WPrimeUpdateReference(benchmark::State& state) {
    Fleet& f = fleet();
    std::size_t bot = 0, step = 0;
    for (auto _ : state) {
        WPrimeBalance& wbal = f.brains[bot].wbal;
        wbal.update(f.steps[step].situation.grade * 40 + 250, 0.1);
        benchmark::DoNotOptimize(wbal.balance);
        bot = bot + 1 == f.brains.size() ? 0 : bot + 1;
        step = (step + 1) & (f.steps.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WPrimeUpdateReference);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {{"BM_BotBrainPower", "BM_WPrimeUpdateReference"}});
}
