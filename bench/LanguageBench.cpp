// tr is called for every text of every pane on every refresh: lookups per second, with and without
// a table and interpolated values, and the same through the portable tables.
#include "RovanCore/Language/Language.hpp"
#include "tests/Common/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

using namespace rovancore;

namespace {

// A German table of a few hundred entries in a temporary folder, for the life of the program.
const std::filesystem::path& tables() {
    static const rovantest::TempDir folder("rovan-bench-");
    // A static's initialiser runs once, and other threads wait for it, so nobody gets the folder
    // before the table is written.
    static const bool written = [] {
        std::filesystem::create_directories(folder.path / "de.lproj");
        // The stream is local to the lambda, so the file is flushed and closed before the path is
        // handed out.
        std::ofstream out(folder.path / "de.lproj" / "Localizable.strings");
        out << "\"Race\" = \"Rennen\";\n\"Lap %lld of %lld\" = \"Runde %1$lld von %2$lld\";\n";
        for (int k = 0; k < 400; ++k)
            out << "\"Text number " << k << "\" = \"Text Nummer " << k << "\";\n";
        return true;
    }();
    (void)written;
    return folder.path;
}

// The localizer is shared by the whole process, so every benchmark sets its language before its
// loop instead of relying on the one before. The code has to name a known language, as the result
// is dereferenced.
void useLanguage(const char* code) {
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(tables());
    localizer.setStringsFolder(tables());
    localizer.setLanguage(*AppLanguage::named(code));
}

void lookups(benchmark::State& state) {
    // The library divides the count by the measured time, which turns passes into lookups per
    // second.
    state.counters["lookups/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TrEnglishNoTable(benchmark::State& state) {
    useLanguage("en");
    for (auto _ : state)
        benchmark::DoNotOptimize(tr("Race", "A race"));
    lookups(state);
}
// Runs with 1, 2 and 4 threads, which shows what sharing one localizer costs.
BENCHMARK(BM_TrEnglishNoTable)->ThreadRange(1, 4);

void BM_TrGermanHit(benchmark::State& state) {
    useLanguage("de");
    // The table numbers its texts from 0 to 399, so this key is present.
    for (auto _ : state)
        benchmark::DoNotOptimize(tr("Text number 123", "A text"));
    lookups(state);
}
BENCHMARK(BM_TrGermanHit)->ThreadRange(1, 4);

void BM_TrGermanMiss(benchmark::State& state) {
    useLanguage("de");
    // No entry has this key, so the lookup finds no translation.
    for (auto _ : state)
        benchmark::DoNotOptimize(tr("Not translated here", "A text"));
    lookups(state);
}
BENCHMARK(BM_TrGermanMiss);

void BM_TrGermanTwoIntegers(benchmark::State& state) {
    useLanguage("de");
    std::int64_t lap = 0;
    // The lap changes on every pass, running 1 to 8 and then 0, so the text can't be the same one
    // each time.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tr(PortableLocalizationValue::StringInterpolation() << "Lap " << ++lap % 9 << " of " << 9));
    lookups(state);
}
BENCHMARK(BM_TrGermanTwoIntegers);

void BM_TrGermanText(benchmark::State& state) {
    useLanguage("de");
    const std::string name = "Ann";
    for (auto _ : state)
        benchmark::DoNotOptimize(tr({"%@ wins", {name}}, "A winner"));
    lookups(state);
}
BENCHMARK(BM_TrGermanText);

void BM_PortableGermanHit(benchmark::State& state) {
    useLanguage("de");
    for (auto _ : state)
        benchmark::DoNotOptimize(Localizer::shared().portable("Race"));
    lookups(state);
}
BENCHMARK(BM_PortableGermanHit);

void BM_InSentence(benchmark::State& state) {
    useLanguage("en");
    for (auto _ : state)
        benchmark::DoNotOptimize(inSentence("Race"));
    lookups(state);
}
BENCHMARK(BM_InSentence);

} // namespace

BENCHMARK_MAIN();
