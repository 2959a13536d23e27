// Rider-name checks, which run for every name in a standings list on every refresh: checks per
// second on plain and accented names (a quarter of them refused), against one ICU case mapping of
// the same names; and the rude-word test against one that puts the word lists in matching form on
// every call.
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Names.hpp"
#include "bench/BenchMain.hpp"

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> names(bool ascii) {
    const char* const accented[] = {"Zo\xC3\xAB",
                                    "Bj\xC3\xB6rn",
                                    "\xC5\x81ukasz",
                                    "Jos\xC3\xA9",
                                    "Ren\xC3\xA9"
                                    "e",
                                    "O\xE2\x80\x99"
                                    "Brien",
                                    "Sm1th",
                                    "Adm1n",
                                    "\xF0\x9F\x9A\xB2",
                                    "Kai"};
    const char* const plain[] = {"Anna",    "Berg",  "Lukasz", "Jose", "Renee",
                                 "O'Brien", "Sm1th", "Adm1n",  "Dick", "Kai"};
    std::mt19937 rng(7);
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        std::string name = ascii ? plain[rng() % 10] : accented[rng() % 10];
        name += " ";
        name += ascii ? plain[rng() % 10] : accented[rng() % 10];
        out.push_back(std::move(name));
    }
    return out;
}

template <class Body> void overNames(benchmark::State& state, bool ascii, Body body) {
    const auto list = names(ascii);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(body(list[i++ % list.size()]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_NameCheck(benchmark::State& state) {
    overNames(state, false, [](const std::string& name) { return rovancore::NameRules::check(name); });
}
BENCHMARK(BM_NameCheck);

void BM_NameCheckASCII(benchmark::State& state) {
    overNames(state, true, [](const std::string& name) { return rovancore::NameRules::check(name); });
}
BENCHMARK(BM_NameCheckASCII);

void BM_Lowercased(benchmark::State& state) {
    overNames(state, false, [](const std::string& name) { return rovancore::lowercased(name); });
}
BENCHMARK(BM_Lowercased);

void BM_IsOffensive(benchmark::State& state) {
    overNames(state, true, [](const std::string& name) { return rovancore::NameRules::isOffensive(name); });
}
BENCHMARK(BM_IsOffensive);

// The blanking and the parts looked for anywhere, with the lists normalised on each call (the
// whole-word step left out, so this reference does less than the real test).
void BM_IsOffensiveListsPerCall(benchmark::State& state) {
    using rovancore::NameRules;
    overNames(state, true, [](const std::string& name) {
        std::string n = NameRules::normalise(name);
        for (const std::string_view word : NameRules::allowed()) {
            const std::string form = NameRules::normalise(word);
            for (std::size_t at = n.find(form); at != std::string::npos; at = n.find(form, at + 1))
                n = n.substr(0, at) + "_" + n.substr(at + form.size());
        }
        for (const std::string_view part : NameRules::blockedAnywhere()) {
            const std::string form = NameRules::normalise(part);
            if (form.size() >= 3 && n.find(form) != std::string::npos) return true;
        }
        return false;
    });
}
BENCHMARK(BM_IsOffensiveListsPerCall);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_NameCheck", "BM_Lowercased"},
                                         {"BM_NameCheckASCII", "BM_Lowercased"},
                                         {"BM_IsOffensive", "BM_IsOffensiveListsPerCall"}});
}
