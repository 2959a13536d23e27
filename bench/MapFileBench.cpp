// Reading a 4 MiB map.json (a road network with height-carrying point lists, routes with long point
// lists and legs, terrain with hills, lakes and coasts) with the strict map reader, beside the bare
// JSON parse of the same bytes, and beside Node's JSON.parse of the same file when node is
// installed. Prints best-of times and the ratio ours / Node.
#include "RovanCore/Maps/MapFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "bench/BenchMain.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using rovancore::JSONValue;
using rovancore::MapFile;
using rovancore::MapIssue;

namespace {

// Builds the JSON text by appending to out_, whose growing size also decides when to stop adding
// roads and routes. The draws come from one fixed-seed generator, each in a statement of its own,
// so every run gets the same text. An added, removed or reordered draw changes all that follows
// it.
class MapWriter {
public:
    // Hills, coasts, lakes and nodes come in fixed counts; roads and then routes fill the rest.
    // The text is at least targetBytes long and usually a little longer, since a road or route
    // once begun is written to its end.
    std::string make(std::size_t targetBytes) {
        out_ += R"({"format":1,"id":"bench-alps","name":"Bench Alps","blurb":"A big generated map",)";
        out_ += R"("version":4,"created":"2024-05-01T10:00:00Z","author":{"name":"R\u00e9mi",)";
        out_ +=
            R"("key":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},"license":"CC-BY-4.0",)";
        out_ +=
            R"("world":{"box":{"origin":[-20000,-20000],"size":40000},"geo":{"origin":[45.3856,6.3734]},)";
        out_ += R"("terrain":{"base":{"origin":[-20000,-20000],"cell":20,"low":-40,"high":2400},"hills":[)";
        for (int i = 0; i < 400; ++i) {
            if (i) out_ += ',';
            out_ += R"({"centre":)";
            point(2);
            out_ += R"(,"sigma":[)";
            // The added 300 keeps both values well above zero: 30.0 to 329.9.
            number(300 + below(3000), 1);
            out_ += ',';
            number(300 + below(3000), 1);
            out_ += R"(],"rotation":)";
            number(below(628), 2);
            out_ += R"(,"height":)";
            number(below(2000), 1);
            out_ += '}';
        }
        out_ += R"(],"coasts":[)";
        for (int c = 0; c < 4; ++c) {
            if (c) out_ += ',';
            pointList(2000, 2, false);
        }
        out_ += R"(],"lakes":[)";
        for (int l = 0; l < 20; ++l) {
            if (l) out_ += ',';
            out_ += R"({"name":"Lac )";
            integer(l);
            out_ += R"(","points":)";
            pointList(200, 2, false);
            out_ += R"(,"level":)";
            number(below(500), 1);
            out_ += R"(,"shore":"#a0b0c0"})";
        }
        out_ += R"(]},"regions":[{"name":"Pines","biome":"forest","centre":[0,0],"radius":9000}],)";
        out_ += R"("network":{"nodes":[)";
        for (int n = 0; n < 300; ++n) {
            if (n) out_ += ',';
            out_ += R"({"id":"j)";
            integer(n);
            out_ += R"(","at":)";
            point(2);
            out_ += R"(,"height":)";
            number(below(200'000), 2);
            out_ += '}';
        }
        out_ += R"(],"roads":[)";
        // For a 4 MiB target, roads are added until the text reaches 2,936,012 bytes; the
        // remainder is left to the routes.
        for (int road = 0; out_.size() < targetBytes * 7 / 10; ++road) {
            if (road) out_ += ',';
            out_ += R"({"name":"Route d\u00e9partementale )";
            integer(road);
            out_ += R"(","kind":"road","from":"j)";
            // The bound must match the number of nodes written above, so that both ends name an
            // existing id, j0 to j299.
            integer(static_cast<int>(below(300)));
            out_ += R"(","to":"j)";
            integer(static_cast<int>(below(300)));
            out_ += R"(","points":)";
            pointList(20 + below(200), 2, true);
            out_ += R"(,"surface":"asphalt"})";
        }
        out_ += R"(]}},"routes":[)";
        // The 2 bytes held back are for the closing brackets after the loop.
        for (int route = 0; out_.size() < targetBytes - 2; ++route) {
            if (route) out_ += ',';
            out_ += R"({"id":"r)";
            integer(route);
            out_ += R"(","index":)";
            integer(route + 1);
            out_ += R"(,"name":"Route )";
            integer(route);
            out_ += R"(","suits":["hilly","flat"],"time":["day","sunset"],"weather":"any","points":)";
            // Counts a point as about 20 bytes, so 10,000 bytes left give 10,000 / 20 + 1 = 501
            // points. The added 1 keeps the list from being empty.
            pointList(std::min<std::uint64_t>(2000, (targetBytes - 2 - out_.size()) / 20 + 1), 2, false);
            out_ += R"(,"startAt":0.25,"legs":[)";
            for (int leg = 0; leg < 40; ++leg) {
                if (leg) out_ += ',';
                out_ += R"({"length":)";
                number(100 + below(200'000), 1);
                out_ += R"(,"grade":)";
                // The offset centres the draw on zero: -80.0 to 79.9.
                number(below(1600), 1, -800);
                out_ += '}';
            }
            out_ += R"(],"wind":[{"start":0,"end":0.5,"speed":3.5,"from":270}]})";
        }
        out_ += "]}";
        // A member isn't moved on return by itself, so without std::move the whole text would be
        // copied. It leaves out_ unspecified: use a writer for one text only.
        return std::move(out_);
    }

private:
    // The ranges noted in this class count on nextBelow staying under its bound.
    std::uint64_t below(std::uint64_t bound) { return rng_.nextBelow(bound); }
    void integer(std::int64_t n) {
        // Any 64-bit value fits: 19 digits and a sign at most. to_chars writes no terminator, so
        // the append goes by the end pointer it returns.
        char buf[24];
        out_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
    }
    // (value + offset) / 10^decimals, written with that many decimals.
    void number(std::uint64_t value, int decimals, std::int64_t offset = 0) {
        std::int64_t v = static_cast<std::int64_t>(value) + offset;
        // The sign is written on its own because the division would lose it for values between -1
        // and 0: -50 with two decimals gives a whole part of 0, yet must read -0.50.
        if (v < 0) {
            out_ += '-';
            v = -v;
        }
        std::int64_t scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        integer(v / scale);
        // JSON allows no bare point after a number, so zero decimals write none.
        if (decimals > 0) {
            out_ += '.';
            std::string fraction = std::to_string(v % scale);
            // Restores the leading zeros that to_string drops: 705 with two decimals leaves a
            // remainder of 5, padded to 05 for 7.05.
            out_.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
            out_ += fraction;
        }
    }
    void point(int decimals) {
        out_ += '[';
        // With two decimals this spans -20000.00 to 19999.99, the world box written in make. The
        // bound counts units of the last decimal, so another decimals value scales the range.
        number(below(4'000'000), decimals, -2'000'000);
        out_ += ',';
        number(below(4'000'000), decimals, -2'000'000);
        out_ += ']';
    }
    // Writes [x,y] pairs, or [x,y,height] triples with heights from 0.00 to 1999.99. A count of
    // zero gives an empty list.
    void pointList(std::uint64_t count, int decimals, bool withHeight) {
        out_ += '[';
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i) out_ += ',';
            if (!withHeight) {
                point(decimals);
                continue;
            }
            out_ += '[';
            number(below(4'000'000), decimals, -2'000'000);
            out_ += ',';
            number(below(4'000'000), decimals, -2'000'000);
            out_ += ',';
            number(below(200'000), 2);
            out_ += ']';
        }
        out_ += ']';
    }

    voveravu::SplitMix64 rng_{0x4D41'5046'494C'4531};
    std::string out_;
};

const std::string& mapBytes() {
    // Built on the first call and kept, so every measurement reads the same bytes. Callers fetch
    // it before their timed loops, which keeps the building out of the times.
    static const std::string bytes = MapWriter{}.make(4 << 20);
    return bytes;
}

void MapRead(benchmark::State& state) {
    const std::string& bytes = mapBytes();
    for (auto _ : state) {
        // Fresh for each pass, so warnings don't pile up. Freeing it and the map falls inside the
        // timed loop, unlike in bestRead.
        std::vector<MapIssue> warnings;
        MapFile map = MapFile::read(bytes, warnings);
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void JSONParseOnly(benchmark::State& state) {
    const std::string& bytes = mapBytes();
    for (auto _ : state) {
        JSONValue value = JSONValue::parse(bytes);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// MinTime becomes part of the reported name, as /min_time:1.000. The names in main must change
// with it.
BENCHMARK(MapRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(JSONParseOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Best of `rounds` reads, in milliseconds.
double bestRead(const std::string& bytes, int rounds) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        std::vector<MapIssue> warnings;
        MapFile map = MapFile::read(bytes, warnings);
        benchmark::DoNotOptimize(map);
        // The clock is read before map and warnings are destroyed, so freeing them isn't counted.
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// Node's best of `rounds` for JSON.parse of the file's text (already decoded), and for decoding
// the file's bytes and parsing them, in milliseconds; none when node is missing or fails.
std::optional<std::pair<double, double>> nodeBest(const std::string& bytes, int rounds) {
    if (::access("/usr/bin/node", X_OK) != 0 && std::system("command -v node > /dev/null 2>&1") != 0)
        return std::nullopt;
    // mkstemp writes the chosen name over the X's, so this has to be a writable array.
    char path[] = "/tmp/rovan-map-bench-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    // The temporary stream is flushed and closed at the end of this statement, before node opens
    // the file.
    std::ofstream(path, std::ios::binary) << bytes;
    // The script sits inside double quotes on the shell's command line, so it must keep to single
    // quotes and avoid $ and backticks. With -e, argv[1] is the file and argv[2] the rounds.
    const std::string script =
        "const fs=require('fs');const raw=fs.readFileSync(process.argv[1]);const text=raw.toString('utf8');"
        "const n=+process.argv[2];let a=1e9,b=1e9;"
        "for(let i=0;i<n;i++){let s=process.hrtime.bigint();JSON.parse(text);"
        "a=Math.min(a,Number(process.hrtime.bigint()-s)/1e6);"
        "s=process.hrtime.bigint();JSON.parse(raw.toString('utf8'));"
        "b=Math.min(b,Number(process.hrtime.bigint()-s)/1e6);}"
        "console.log(a+' '+b);";
    const std::string command = "node -e \"" + script + "\" " + path + " " + std::to_string(rounds);
    FILE* pipe = ::popen(command.c_str(), "r");
    std::optional<std::pair<double, double>> result;
    if (pipe) {
        double parse = 0, decodeAndParse = 0;
        if (std::fscanf(pipe, "%lf %lf", &parse, &decodeAndParse) == 2) result = {{parse, decodeAndParse}};
        // pclose waits for node to finish, so the file is removed only afterwards. A failed exit
        // discards even numbers that were read.
        if (::pclose(pipe) != 0) result.reset();
    }
    ::unlink(path);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const int status = bench_support::runWithRatios(
        argc, argv, {{"MapRead/min_time:1.000", "JSONParseOnly/min_time:1.000"}});
    const std::string& bytes = mapBytes();
    constexpr int rounds = 30;
    const double ours = bestRead(bytes, rounds);
    std::printf("map.json of %zu bytes, best of %d\n", bytes.size(), rounds);
    std::printf("MapFile::read (bytes to MapFile): %.2f ms\n", ours);
    if (const auto node = nodeBest(bytes, rounds)) {
        // A ratio above 1 means the map reader took longer: 30 ms against 20 ms prints 1.50.
        std::printf("node JSON.parse (text to objects): %.2f ms, ratio ours / node = %.2f\n", node->first,
                    ours / node->first);
        std::printf("node UTF-8 decode + JSON.parse: %.2f ms, ratio ours / node = %.2f\n", node->second,
                    ours / node->second);
    } else {
        std::printf("node is not installed (or failed): no reference time\n");
    }
    // The exit status comes from the benchmark run alone; a missing node doesn't change it.
    return status;
}
