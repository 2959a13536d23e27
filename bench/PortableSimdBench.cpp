// The portable vector maths costs a call per operation and a software reciprocal square root.
#include "RovanCore/Support/PortableSimd.hpp"

#include <benchmark/benchmark.h>

using namespace rovancore;

namespace {

// The input changes on each pass so that the result cannot be worked out once and reused. Growth
// ends at 4,194,304, where adding 0.25 rounds back to the same float.
void BM_Rsqrt(benchmark::State& state) {
    float x = 1.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PortableSimd::rsqrt(x));
        x += 0.25f;
    }
    // kIsRate divides the iteration count by the elapsed time, giving calls per second.
    state.counters["ops/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rsqrt);

// Moving one component is enough to make each vector new; it starts at length sqrt(14) and never
// reaches zero.
void BM_NormalizeFloat3(benchmark::State& state) {
    Simd3<float> v{1, 2, 3};
    for (auto _ : state) {
        benchmark::DoNotOptimize(PortableSimd::normalize(v));
        v.x += 0.5f;
    }
}
BENCHMARK(BM_NormalizeFloat3);

void BM_DotDouble3(benchmark::State& state) {
    Simd3<double> a{1, 2, 3}, b{4, 5, 6};
    for (auto _ : state) {
        benchmark::DoNotOptimize(PortableSimd::dot(a, b));
        a.x += 0.5;
    }
}
BENCHMARK(BM_DotDouble3);

void BM_CrossDouble3(benchmark::State& state) {
    Simd3<double> a{1, 2, 3}, b{4, 5, 6};
    for (auto _ : state) {
        benchmark::DoNotOptimize(PortableSimd::cross(a, b));
        a.x += 0.5;
    }
}
BENCHMARK(BM_CrossDouble3);

} // namespace

BENCHMARK_MAIN();
