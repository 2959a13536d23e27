// The shared text helpers on the paths that run per message and per name: grapheme counts of
// rider names (against ICU with a break iterator made per call), and number text (against bare
// std::to_chars into a stack buffer, the floor for any locale-free formatting).
#include "RovanCore/Language/Graphemes.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "bench/BenchMain.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <charconv>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times grapheme counting and number formatting on fixed, seeded data, each helper beside a
// reference built directly on ICU or std::to_chars. The name and number lists are made before the
// timing loops, which step through them with a wrapping index, so a helper and its reference meet
// the same values in the same order. main pairs them by name for the ratios; the ASCII grapheme
// run has no pair and is only reported.
std::vector<std::string> names(bool ascii) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\xA9"
    // followed directly by "e" would be read as one longer escape. The piece with "\xCC\x81" is a
    // plain e with a combining accent, two code points that make one grapheme.
    const char* const pieces[] = {"Ana",
                                  "Zo\xC3\xAB",
                                  "Bj\xC3\xB6rn",
                                  "Jos\xC3\xA9",
                                  "Ren\xC3\xA9"
                                  "e",
                                  "\xF0\x9F\x9A\xB2",
                                  "Ma\xC3\xAF"
                                  "a",
                                  "\xC5\x81ukasz",
                                  "e\xCC\x81"
                                  "lo",
                                  "Kai"};
    const char* const plain[] = {"Ana", "Zoe",  "Bjorn",  "Jose", "Renee",
                                 "Sam", "Maia", "Lukasz", "Elo",  "Kai"};
    // The fixed seed repeats the list on every run. Either table uses one draw per piece, so the
    // ASCII and the accented lists pick the same indexes; both tables must keep ten entries to
    // match the % 10.
    std::mt19937 rng(3);
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        std::string name;
        for (int k = 0; k < 3; ++k)
            name += std::string(ascii ? plain[rng() % 10] : pieces[rng() % 10]) + (k < 2 ? " " : "");
        out.push_back(name);
    }
    return out;
}

// Values run from 0 to 99,999.999 in steps of a thousandth, so two-decimal formatting usually has
// a digit to round away: a draw of 12,345,678 gives 12345.678, written as 12345.68.
std::vector<double> doubles() {
    std::mt19937_64 rng(5);
    std::vector<double> out;
    for (int i = 0; i < 4096; ++i)
        out.push_back(static_cast<double>(rng() % 100'000'000) / 1000.0);
    return out;
}

void BM_GraphemeCount(benchmark::State& state) {
    const auto list = names(false);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rovancore::graphemeCount(list[i++ % list.size()]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_GraphemeCount);

void BM_GraphemeCountASCII(benchmark::State& state) {
    const auto list = names(true);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rovancore::graphemeCount(list[i++ % list.size()]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_GraphemeCountASCII);

// The reference for BM_GraphemeCount: creating the iterator, opening the text and walking it all
// fall inside the timed loop, so the set-up cost counts in every iteration.
void BM_GraphemeCountIteratorPerCall(benchmark::State& state) {
    const auto list = names(false);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = list[i++ % list.size()];
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // utext_openUTF8 needs an initialised UText. It reads the UTF-8 bytes in place, without a
        // UTF-16 copy, so the string must stay unchanged until the walk ends.
        UText ut = UTEXT_INITIALIZER;
        utext_openUTF8(&ut, text.data(), static_cast<std::int64_t>(text.size()), &status);
        it->setText(&ut, status);
        std::size_t count = 0;
        // The iterator starts at offset 0 and each next() moves to the end of one grapheme, so the
        // number of moves is the count: "Ana" stops at 1, 2 and 3, then returns DONE. An empty
        // text would give 0.
        while (it->next() != icu::BreakIterator::DONE)
            ++count;
        utext_close(&ut);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_GraphemeCountIteratorPerCall);

void BM_FixedText2(benchmark::State& state) {
    const auto values = doubles();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(voveravu::fixedText(values[i++ % values.size()], 2));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FixedText2);

void BM_AppendFixed2(benchmark::State& state) {
    const auto values = doubles();
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        // Emptying keeps each pass from adding to the last one's text, while the string's capacity
        // is normally kept, so later passes rarely need to allocate.
        out.clear();
        voveravu::appendFixed(out, values[i++ % values.size()], 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AppendFixed2);

void BM_ToCharsFixed2(benchmark::State& state) {
    const auto values = doubles();
    std::size_t i = 0;
    // Ample room: the longest two-decimal text from doubles() is nine characters, as 99999.999
    // rounds to 100000.00.
    char buf[64];
    for (auto _ : state) {
        auto r =
            std::to_chars(buf, buf + sizeof buf, values[i++ % values.size()], std::chars_format::fixed, 2);
        // r.ptr points into buf, so passing it on makes the buffer visible outside the loop;
        // ClobberMemory then forces the written characters to count as used, and the compiler
        // can't drop the formatting.
        benchmark::DoNotOptimize(r.ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ToCharsFixed2);

void BM_ShortestText(benchmark::State& state) {
    const auto values = doubles();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(voveravu::shortestText(values[i++ % values.size()]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ShortestText);

void BM_ToCharsShortest(benchmark::State& state) {
    const auto values = doubles();
    std::size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        // Without a format or precision, to_chars writes the fewest digits that read back as the
        // same double, so 12345.678 stays 12345.678.
        auto r = std::to_chars(buf, buf + sizeof buf, values[i++ % values.size()]);
        benchmark::DoNotOptimize(r.ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ToCharsShortest);

} // namespace

int main(int argc, char** argv) {
    // BM_ToCharsFixed2 is the reference for two helpers. These strings must match the registered
    // function names, so rename both together.
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_GraphemeCount", "BM_GraphemeCountIteratorPerCall"},
                                         {"BM_FixedText2", "BM_ToCharsFixed2"},
                                         {"BM_AppendFixed2", "BM_ToCharsFixed2"},
                                         {"BM_ShortestText", "BM_ToCharsShortest"}});
}
