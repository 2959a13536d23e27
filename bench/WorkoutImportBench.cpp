// Importing foreign workout files: a 1 MiB .zwo through the whole import beside libxml2's SAX parse
// (empty handlers) and expat's bare parse of the same bytes, the same for a .zwo of six hours of
// one-second steps (every element a step), and a per-second .erg of 21,600 rows
// (six hours, the longest an import takes; minutes written to six decimals, so some pairs fall just
// under a second apart and make no step, as they would in a real file). Ratios are rates, ours over the
// reference: 0.5 means the import takes twice the reference's time.
#include "BenchMain.hpp"

#include "RovanCore/Workouts/WorkoutImport.hpp"

#include <expat.h>
#include <libxml/parser.h>

#include <cstdio>
#include <string>

using rovancore::WorkoutImport;

namespace {

// Steps of every kind, repeated to 1 MiB; the readers stop making steps after six hours but parse on.
const std::string& zwo() {
    static const std::string text = [] {
        std::string out = "<workout_file><name>Bench</name><description>Big</description><workout>";
        const std::string block =
            R"(<Warmup Duration="300" PowerLow="0.4" PowerHigh="0.7"/><IntervalsT Repeat="2" OnDuration="30" )"
            R"(OffDuration="30" OnPower="1.2" OffPower="0.5"/><SteadyState Duration="120" Power="0.9" Cadence="90"/>)"
            R"(<Ramp Duration="60" PowerLow="0.6" PowerHigh="0.8"/><textevent timeoffset="10" message="Go"/>)";
        while (out.size() + block.size() < 1'048'576 - 40)
            out += block;
        out += "</workout></workout_file>";
        return out;
    }();
    return text;
}

// Six hours of one-second steps (21,600 elements, all within the limit), so every element is read
// into a step: the readers' own cost beside the parsers'.
const std::string& zwoSteps() {
    static const std::string text = [] {
        std::string out = "<workout_file><name>Steps</name><workout>";
        for (int i = 0; i < 21'600; ++i)
            out += i % 2 ? R"(<SteadyState Duration="1" Power="0.9" Cadence="90"/>)"
                         : R"(<Ramp Duration="1" PowerLow="0.5" PowerHigh="0.7"/>)";
        out += "</workout></workout_file>";
        return out;
    }();
    return text;
}

const std::string& erg() {
    static const std::string text = [] {
        std::string out = "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n[COURSE DATA]\n";
        char row[64];
        for (int second = 0; second <= 21'600; ++second) {
            std::snprintf(row, sizeof row, "%.6f\t%d\n", second / 60.0, 150 + (second / 300) % 4 * 50);
            out += row;
        }
        out += "[END COURSE DATA]\n";
        return out;
    }();
    return text;
}

const std::string& zwoFile(const benchmark::State& state) {
    return state.range(0) == 0 ? zwo() : zwoSteps();
}

void ImportZWO(benchmark::State& state) {
    const std::string& text = zwoFile(state);
    for (auto _ : state) {
        auto result = WorkoutImport::read(voveravu::view(text), "bench.zwo", 250);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ImportZWO)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void LibXML2SAX(benchmark::State& state) {
    const std::string& text = zwoFile(state);
    for (auto _ : state) {
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int,
                                    const xmlChar**, int, int, const xmlChar**) {};
        handler.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
        handler.characters = [](void*, const xmlChar*, int) {};
        const int status =
            xmlSAXUserParseMemory(&handler, nullptr, text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LibXML2SAX)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ExpatBare(benchmark::State& state) {
    const std::string& text = zwoFile(state);
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        const auto status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
        benchmark::DoNotOptimize(status);
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ExpatBare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ImportERG21600(benchmark::State& state) {
    const std::string& text = erg();
    for (auto _ : state) {
        auto result = WorkoutImport::read(voveravu::view(text), "bench.erg", 250);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ImportERG21600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Argument 0: the 1 MiB file; 1: the six hours of one-second steps.
    return bench_support::runWithRatios(argc, argv,
                                        {{"ImportZWO/0", "LibXML2SAX/0"},
                                         {"ImportZWO/0", "ExpatBare/0"},
                                         {"ImportZWO/1", "LibXML2SAX/1"},
                                         {"ImportZWO/1", "ExpatBare/1"}});
}
