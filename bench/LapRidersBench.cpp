// Building a scripted trace: the group-ride leader's 21.6 km (a 30-minute ride) round a hilly
// 8 km lap, beside a reference run in the same process: the same number of bare physics steps on
// one grade, which every trace build takes. Also a pace partner's position from its cached trace,
// what a peer asks for every partner on every frame.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Multiplayer/PacePartner.hpp"
#include "RovanCore/Multiplayer/ScriptedTrace.hpp"

#include "BenchMain.hpp"

#include <cmath>

using namespace rovancore;
using Leg = RouteDesign::Leg;

namespace {

constexpr double leaderMetres = 21'600;

RouteDesign hillyLap() {
    RouteDesign d;
    d.id = "bench-pace";
    d.name = "Bench Pace";
    d.isLoop = true;
    for (int i = 0; i < 16; ++i) {
        const double a = i * 6.283185307179586 / 16;
        d.points.push_back({0.5 + 0.4 * std::cos(a), 0.5 + 0.35 * std::sin(a)});
    }
    d.legs = {Leg::flat(2000, 0), Leg::up(1500, 5, "Bench Climb"), Leg::down(1500, 5), Leg::flat(3000, 0.2)};
    return d;
}

double leaderPower(double, double, double grade) {
    if (grade > 3) return 172.5 * 1.05;
    if (grade < -3) return 172.5 * 0.6;
    return 172.5;
}

void BM_TraceBuild(benchmark::State& state) {
    const auto lap = MapLap::uncached(hillyLap());
    std::size_t entries = 0;
    for (auto _ : state) {
        const ScriptedTrace trace = ScriptedTrace::build(*lap, leaderMetres, 84, leaderPower);
        entries = trace.times.size();
        benchmark::DoNotOptimize(trace.times.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["ride_s"] = ScriptedTrace::build(*lap, leaderMetres, 84, leaderPower).duration();
}

// The physics steps of one build alone: a trace steps every quarter second of its ride.
void BM_PhysicsStepsOnly(benchmark::State& state) {
    const auto lap = MapLap::uncached(hillyLap());
    const auto steps =
        static_cast<int>(ScriptedTrace::build(*lap, leaderMetres, 84, leaderPower).duration() / 0.25);
    for (auto _ : state) {
        double v = 0.5;
        for (int i = 0; i < steps; ++i)
            v = Physics::step(v, 172.5, 0.2, 84, 0.25, 1);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PacePartnerPosition(benchmark::State& state) {
    const RouteDesign design = hillyLap();
    const auto lap = MapLap::uncached(design);
    const PacePartner partner = PacePartner::all(design)[1];
    double at = 1'767'268'800;
    partner.position(*lap, at);
    for (auto _ : state) {
        benchmark::DoNotOptimize(partner.position(*lap, at));
        at += 0.05;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TraceBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PacePartnerPosition);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {{"BM_TraceBuild", "BM_PhysicsStepsOnly"}});
}
