// Display formatting runs on every refresh too: plain forms before a language is chosen, ICU forms
// (formatters made once per locale) after.
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/ColourCode.hpp"
#include "RovanCore/Support/Format.hpp"

#include <benchmark/benchmark.h>

using namespace rovancore;

namespace {

// Registered in this order, so the plain runs happen before any language is chosen.
void BM_ClockPlain(benchmark::State& state) {
    double t = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Format::clock(t += 1.3));
}
BENCHMARK(BM_ClockPlain);

void BM_NumberPlain(benchmark::State& state) {
    double x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Format::number(x += 0.37, 1));
}
BENCHMARK(BM_NumberPlain);

void BM_ClockGerman(benchmark::State& state) {
    Localizer::shared().setLanguage(*AppLanguage::named("de"));
    double t = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Format::clock(t += 1.3));
}
BENCHMARK(BM_ClockGerman);

void BM_NumberGerman(benchmark::State& state) {
    Localizer::shared().setLanguage(*AppLanguage::named("de"));
    double x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Format::number(x += 0.37, 1));
}
BENCHMARK(BM_NumberGerman);

void BM_ShortDistanceGerman(benchmark::State& state) {
    Localizer::shared().setLanguage(*AppLanguage::named("de"));
    double m = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Format::shortDistance(m += 7.1, Units::metric));
}
BENCHMARK(BM_ShortDistanceGerman);

void BM_OrdinalGerman(benchmark::State& state) {
    Localizer::shared().setLanguage(*AppLanguage::named("de"));
    std::int64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Format::ordinal(++n % 200));
}
BENCHMARK(BM_OrdinalGerman);

void BM_ColourParse(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ColourCode::parse(" #FF8800 "));
        benchmark::DoNotOptimize(ColourCode::parse("rgb(255, 136, 0)"));
    }
}
BENCHMARK(BM_ColourParse);

} // namespace

BENCHMARK_MAIN();
