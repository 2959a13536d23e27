// Importing foreign workout files: a 1 MiB .zwo through the whole import beside libxml2's SAX parse
// (empty handlers) and expat's bare parse of the same bytes, the same for a .zwo of six hours of
// one-second steps (every element a step), and a per-second .erg of 21,600 rows
// (six hours, the longest an import takes; minutes written to six decimals, so some pairs fall just
// under a second apart and make no step, as they would in a real file). Ratios are rates, ours over the
// reference: 0.5 means the import takes twice the reference's time.
//
// Then hostile files, each at two sizes ten times apart, beside expat's bare parse of the same bytes:
// a DTD that gives SteadyState 2,000 default attributes over 4,000 (then 40,000) empty elements,
// one element of 33,000 (then 330,000) attributes, and empty elements each of 64 attributes (the
// most an element may carry) filling 0.39 MB (then 3.9 MB), which make no step so no limit stops
// the reading. The ratio of a file's rate at ten times the size to its rate at one is 1 for a
// reader linear in its input.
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

std::string doctypeDefaults(int elements) {
    std::string out = "<!DOCTYPE workout_file [<!ATTLIST SteadyState";
    for (int i = 0; i < 2000; ++i)
        out += " a" + std::to_string(i) + " CDATA \"1\"";
    out += ">]><workout_file><workout>";
    for (int i = 0; i < elements; ++i)
        out += "<SteadyState/>";
    return out + "</workout></workout_file>";
}

std::string wideElement(int attributes) {
    std::string out = "<workout_file><workout><SteadyState";
    for (int i = 0; i < attributes; ++i)
        out += " a" + std::to_string(i) + "=\"1\"";
    return out + "/></workout></workout_file>";
}

std::string manyAttributes(std::size_t bytes) {
    std::string element = "<SteadyState";
    for (int i = 0; i < 63; ++i)
        element += " a" + std::to_string(i) + "=\"1\"";
    element += " Power=\"0.7\"/>";
    std::string out = "<workout_file><workout>";
    while (out.size() + element.size() < bytes)
        out += element;
    return out + "</workout></workout_file>";
}

const std::string& zwoFile(const benchmark::State& state) {
    static const std::string files[]{
        zwo(),
        zwoSteps(),
        doctypeDefaults(4'000),
        doctypeDefaults(40'000),
        wideElement(33'000),
        wideElement(330'000),
        manyAttributes(390'000),
        manyAttributes(3'900'000),
    };
    return files[state.range(0)];
}

void ImportZWO(benchmark::State& state) {
    const std::string& text = zwoFile(state);
    for (auto _ : state) {
        auto result = WorkoutImport::read(voveravu::view(text), "bench.zwo", 250);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ImportZWO)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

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
BENCHMARK(ExpatBare)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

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
    // Argument 0: the 1 MiB file; 1: the six hours of one-second steps; 2 to 7 the hostile files.
    return bench_support::runWithRatios(argc, argv,
                                        {{"ImportZWO/0", "LibXML2SAX/0"},
                                         {"ImportZWO/0", "ExpatBare/0"},
                                         {"ImportZWO/1", "LibXML2SAX/1"},
                                         {"ImportZWO/1", "ExpatBare/1"},
                                         {"ImportZWO/2", "ExpatBare/2"},
                                         {"ImportZWO/3", "ExpatBare/3"},
                                         {"ImportZWO/4", "ExpatBare/4"},
                                         {"ImportZWO/5", "ExpatBare/5"},
                                         {"ImportZWO/6", "ExpatBare/6"},
                                         {"ImportZWO/7", "ExpatBare/7"},
                                         {"ImportZWO/3", "ImportZWO/2"},
                                         {"ImportZWO/5", "ImportZWO/4"},
                                         {"ImportZWO/7", "ImportZWO/6"}});
}
