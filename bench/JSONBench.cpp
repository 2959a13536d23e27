// The strict JSON parser against RapidJSON's DOM parse of the same bytes, in the same run, on a
// 4 MiB map-like document (terrain heights, roads with point lists, routes, props), written compact
// and pretty; plus the canonical and pretty writers. Prints MB/s and the ratios ours / RapidJSON.
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "bench/BenchMain.hpp"

#include <rapidjson/document.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

using rovancore::JSONValue;

namespace {

// Appends the whole document to one string, with every variable part drawn from one generator. The
// same seed and target size therefore give the same bytes, and adding, dropping or reordering a
// draw changes everything after it.
class MapWriter {
public:
    explicit MapWriter(std::uint64_t seed) : rng_{seed} {}

    // The terrain and the 200 routes have fixed counts, while roads and props repeat until the
    // text reaches a size. For a target of 4,194,304 bytes, roads stop once 2,936,012 are written
    // and props once 4,194,240 are. The target has to be at least 64, because the props limit is
    // an unsigned subtraction that would wrap to a huge number.
    std::string make(std::size_t targetBytes) {
        out_ += "{\"format\":3,\"id\":";
        integer(rng_.next());
        // The dash goes into the JSON as a backslash escape and the accented letter as raw UTF-8
        // bytes, so a parser meets both forms. A C++ hex escape swallows every hex digit after it;
        // this one ends only because an m follows.
        out_ += ",\"name\":\"Col de la Madeleine \\u2014 north side\",\"author\":\"R\xC3\xA9mi\",";
        out_ += "\"world\":{\"size\":[8000,6000],\"origin\":[45.3856,6.3734],\"biome\":\"alpine\"},";
        out_ += "\"terrain\":{\"cell\":10,\"rows\":200,\"columns\":200,\"heights\":[";
        // The count is the 200 rows times 200 columns announced just above, so the three numbers
        // change together.
        for (int i = 0; i < 40'000; ++i) {
            if (i) out_ += ',';
            // Heights are drawn in hundredths, from 400.00 to 2899.99: a draw of 83,456 becomes
            // 123,456 and is written as 1234.56.
            decimal(static_cast<std::int64_t>(below(250'000)) + 40'000, 2);
        }
        out_ += "]},\"roads\":[";
        // The size is tested before a road, not inside one, so the last road is finished and may
        // run past the limit.
        for (int road = 0; out_.size() < targetBytes * 7 / 10; ++road) {
            if (road) out_ += ',';
            out_ += "{\"id\":\"r";
            integer(static_cast<std::uint64_t>(road));
            out_ += "\",\"name\":\"Route d\xC3\xA9partementale ";
            integer(below(1000));
            out_ += "\",\"kind\":\"";
            out_ += kinds[below(4)];
            out_ += "\",\"width\":";
            // Tenths again: 30 to 149 gives widths from 3.0 to 14.9.
            decimal(static_cast<std::int64_t>(below(120)) + 30, 1);
            out_ += ",\"oneWay\":";
            out_ += below(5) == 0 ? "true" : "false";
            out_ += ",\"tags\":{\"surface\":\"asphalt\",\"lit\":";
            out_ += below(2) ? "true" : "false";
            out_ += ",\"speed\":";
            integer(30 + 10 * below(7));
            out_ += "},\"points\":[";
            // Drawn once, ahead of the loop: a draw in the loop's condition would take a new limit
            // at every point. The count runs from 10 to 99.
            const std::uint64_t points = 10 + below(90);
            for (std::uint64_t p = 0; p < points; ++p) {
                if (p) out_ += ',';
                out_ += '[';
                // The cast to a signed type comes before the subtraction, since an unsigned
                // difference would wrap for half of the draws. The result lies between -8000.000
                // and 7999.999.
                decimal(static_cast<std::int64_t>(below(16'000'000)) - 8'000'000, 3);
                out_ += ',';
                decimal(static_cast<std::int64_t>(below(12'000'000)) - 6'000'000, 3);
                out_ += ',';
                decimal(static_cast<std::int64_t>(below(300'000)), 2);
                out_ += ']';
            }
            out_ += "]}";
        }
        out_ += "],\"routes\":[";
        for (int route = 0; route < 200; ++route) {
            if (route) out_ += ',';
            out_ += "{\"name\":\"Loop ";
            integer(static_cast<std::uint64_t>(route));
            out_ += "\",\"laps\":";
            integer(1 + below(5));
            out_ += ",\"segments\":[";
            for (int s = 0; s < 20; ++s) {
                if (s) out_ += ',';
                out_ += "{\"road\":\"r";
                // The road number is a plain draw from 0 to 999, not checked against the roads
                // written above; parsing doesn't follow such references.
                integer(below(1000));
                out_ += "\",\"from\":";
                decimal(static_cast<std::int64_t>(below(100'000)), 1);
                out_ += ",\"to\":";
                decimal(static_cast<std::int64_t>(below(100'000)), 1);
                out_ += ",\"reverse\":false}";
            }
            out_ += "]}";
        }
        out_ += "],\"props\":[";
        // The test leaves 64 bytes of room, less than a prop takes, so the finished text ends
        // close to the target rather than exactly on it.
        for (int prop = 0; out_.size() < targetBytes - 64; ++prop) {
            if (prop) out_ += ',';
            out_ += "{\"type\":\"";
            out_ += props[below(5)];
            out_ += "\",\"at\":[";
            decimal(static_cast<std::int64_t>(below(16'000'000)) - 8'000'000, 3);
            out_ += ',';
            decimal(static_cast<std::int64_t>(below(12'000'000)) - 6'000'000, 3);
            out_ += "],\"scale\":";
            decimal(static_cast<std::int64_t>(below(200)) + 50, 2);
            out_ += ",\"rotation\":";
            integer(below(360));
            out_ += ",\"note\":null}";
        }
        out_ += "]}";
        // A member isn't moved by a plain return, so without the move the whole text would be
        // copied. It leaves the writer without its text: one writer makes one document.
        return std::move(out_);
    }

private:
    // The draws that index these two tables use the literal limits 4 and 5, which have to follow
    // the tables' lengths.
    static constexpr const char* kinds[] = {"primary", "secondary", "track", "path"};
    static constexpr const char* props[] = {"pine", "birch", "rock", "chalet", "cow"};

    void integer(std::uint64_t n) {
        // The largest 64-bit number has 20 digits, so the conversion can't run out of room. It
        // writes no terminating zero, hence the length taken from the returned pointer.
        char buf[24];
        const char* end = std::to_chars(buf, buf + sizeof buf, n).ptr;
        out_.append(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    // n / 10^places written with exactly `places` decimals (trailing zeros included).
    void decimal(std::int64_t n, int places) {
        // The sign is written by hand because the whole part can't carry it: -500 with three
        // places has the whole part 0, and must still come out as -0.500.
        if (n < 0) {
            out_ += '-';
            n = -n;
        }
        std::int64_t scale = 1;
        for (int i = 0; i < places; ++i)
            scale *= 10;
        integer(static_cast<std::uint64_t>(n / scale));
        out_ += '.';
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, n % scale).ptr;
        // The remainder loses its leading zeros when converted, so they are put back first: 1205
        // with two places leaves 5, one digit, and becomes 12.05. There has to be at least one
        // place, as a remainder of 0 takes one digit and the count of zeros would turn negative.
        out_.append(static_cast<std::size_t>(places - (end - buf)), '0');
        out_.append(buf, end);
    }

    // Plain modulo, so the generated map stays the same from run to run of this benchmark.
    std::uint64_t below(std::uint64_t n) { return rng_.next() % n; }

    voveravu::SplitMix64 rng_;
    std::string out_;
};

// Built on the first call and kept until the program ends, so every benchmark parses the same
// bytes and may hold the reference.
const std::string& compactDocument() {
    static const std::string doc = MapWriter(0x3A9F00D5EEDULL).make(4 << 20);
    return doc;
}

const std::string& prettyDocument() {
    // The pretty text comes from our own parser and writer, so it carries the compact document's
    // values in another layout.
    static const std::string doc = JSONValue::parse(compactDocument()).prettyString();
    return doc;
}

const std::string& document(int layout) {
    return layout == 0 ? compactDocument() : prettyDocument();
}

void RovanParse(benchmark::State& state, int layout) {
    // Fetched ahead of the loop, so that building the document on first use isn't timed.
    const std::string& doc = document(layout);
    for (auto _ : state) {
        // The value lives inside the loop, so the time includes freeing the tree as well as
        // building it.
        JSONValue v = JSONValue::parse(doc);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(doc.size()));
}

// RapidJSON's default DOM parse: no UTF-8 validation, fast (not always nearest) number conversion.
void RapidJSONParse(benchmark::State& state, int layout) {
    const std::string& doc = document(layout);
    for (auto _ : state) {
        // A new document for every pass starts with an empty memory pool and frees it at the end,
        // the same terms as our parser gets.
        rapidjson::Document d;
        d.Parse(doc.data(), doc.size());
        if (d.HasParseError()) state.SkipWithError("RapidJSON refused the document");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(doc.size()));
}

// RapidJSON closer to our rules: UTF-8 validated and numbers correctly rounded.
void RapidJSONStrictParse(benchmark::State& state, int layout) {
    const std::string& doc = document(layout);
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag>(doc.data(),
                                                                                            doc.size());
        if (d.HasParseError()) state.SkipWithError("RapidJSON refused the document");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(doc.size()));
}

void RovanCanonicalWrite(benchmark::State& state) {
    // Parsed once outside the loop, which leaves only the writing to be timed.
    const JSONValue v = JSONValue::parse(compactDocument());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = v.canonicalString();
        // Every pass writes the same value, so the last size stands for all of them. The rate
        // counts bytes written, so the pretty writer is credited with its extra white space.
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void RovanPrettyWrite(benchmark::State& state) {
    const JSONValue v = JSONValue::parse(compactDocument());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = v.prettyString();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

} // namespace

// The case name and the minimum time become part of the registered name, as in
// RovanParse/compact/min_time:1.000. The pairs in main spell those names out, so a change here
// needs the same change there.
BENCHMARK_CAPTURE(RovanParse, compact, 0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(RapidJSONParse, compact, 0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(RapidJSONStrictParse, compact, 0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(RovanParse, pretty, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(RapidJSONParse, pretty, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(RovanCanonicalWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(RovanPrettyWrite)->Unit(benchmark::kMillisecond);

namespace {

// Ours and RapidJSON's default parse taken in turns, best of `rounds` each: on a busy machine the
// best time is the steadiest measure of what the code itself costs.
void interleaved(const char* name, const std::string& doc, int rounds) {
    using Clock = std::chrono::steady_clock;
    // Seconds, far above any real round, so the first round always replaces them.
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        {
            // The inner block ends before the clock is read, so destroying the value counts;
            // RapidJSON's turn is laid out the same way.
            JSONValue v = JSONValue::parse(doc);
            benchmark::DoNotOptimize(v);
        }
        ours = std::min(ours, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        {
            rapidjson::Document d;
            d.Parse(doc.data(), doc.size());
            benchmark::DoNotOptimize(d);
        }
        theirs = std::min(theirs, std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Millions of bytes, not MiB: a text of 4 MiB counts as about 4.19.
    const double mb = static_cast<double>(doc.size()) / 1e6;
    // Dividing their time by ours gives the ratio of the speeds, so above 1 means ours is faster:
    // 0.02 s against 0.03 s prints 1.500.
    std::printf("%s, best of %d in turns: ours %.0f MB/s, RapidJSON %.0f MB/s, ratio %.3f\n", name, rounds,
                mb / ours, mb / theirs, theirs / ours);
}

} // namespace

int main(int argc, char** argv) {
    // Asking for the sizes builds both documents before anything is timed.
    std::printf("document: %zu bytes compact, %zu bytes pretty\n", compactDocument().size(),
                prettyDocument().size());
    // These rounds run before the benchmark library sees the arguments, so they take place
    // whatever options were given.
    interleaved("compact", compactDocument(), 60);
    interleaved("pretty", prettyDocument(), 60);
    return bench_support::runWithRatios(
        argc, argv,
        {{"RovanParse/compact/min_time:1.000", "RapidJSONParse/compact/min_time:1.000"},
         {"RovanParse/compact/min_time:1.000", "RapidJSONStrictParse/compact/min_time:1.000"},
         {"RovanParse/pretty/min_time:1.000", "RapidJSONParse/pretty/min_time:1.000"}});
}
