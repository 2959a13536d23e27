// Reading a signed gallery index of nearly 4 MiB of compact JSON (2,000 entries with routes, height profiles
// and segments, 64 countersigned curators, 16 tally keys and a signed ratings summary of every map): the
// whole read (size, parse, canonical bytes, three kinds of signatures, entries) beside the bare JSON parse of
// the same bytes with the same limits, in the same run. Also reports the process's peak resident memory
// during one read and during one bare parse. Then browsing the read index with a two-word search under the
// rating sort, beside folding the entries' search texts once.
#include "RovanCore/Maps/MapGallery.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "bench/BenchMain.hpp"
#include "bench/BenchMemory.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using bench_support::memoryCounters;
using rovancore::GalleryRatings;
using rovancore::JSONValue;
using rovancore::MapGallery;

namespace {

// Seeds a signing key with 32 copies of `fill`, so the same number gives the same key pair on each
// call. `make` and `fixture` rely on this: both call identity(1), one to sign the index and the
// other to name the trusted key.
voveravu::Identity identity(std::uint8_t fill) {
    return voveravu::Identity(*voveravu::SigningKey::fromSeed(voveravu::Bytes(32, fill)), 0);
}

// Hashes the decimal text of `n` into 64 hex digits. It must stay a pure function of `n`, because
// an entry's id and the key of its rating are computed by separate calls and have to agree.
std::string mapID(std::size_t n) {
    return voveravu::hex(voveravu::sha256(voveravu::view(std::to_string(n))));
}

using Members = std::vector<std::pair<std::string, JSONValue>>;

// Builds one route whose size is steered by `heights`, the one part of the document that varies
// between calls of `make`.
JSONValue route(std::size_t n, std::size_t r, std::size_t heights) {
    std::vector<JSONValue> profile, segments;
    // The heights step in quarters from 100 to 324.75: for n = 1 and k = 2, (31 + 14) % 900 = 45,
    // which gives 111.25. Quarters are exact in binary, so the printed numbers stay short.
    for (std::size_t k = 0; k < heights; ++k)
        profile.emplace_back(100.0 + static_cast<double>((n * 31 + k * 7) % 900) / 4);
    // Kinds alternate, starting with "kom" at s = 0. The segments overlap, as each starts 100.5
    // after the last but runs for 400: the last covers 301.5 to 701.5, well inside the shortest
    // route length of 5000.25.
    for (std::size_t s = 0; s < 4; ++s)
        segments.push_back(
            JSONValue::makeObject(Members{{"kind", JSONValue(s % 2 ? "sprint" : "kom")},
                                          {"name", JSONValue("Côte n°" + std::to_string(s))},
                                          {"start", JSONValue(100.5 * static_cast<double>(s))},
                                          {"end", JSONValue(100.5 * static_cast<double>(s) + 400)}}));
    return JSONValue::makeObject(Members{{"id", JSONValue("route-" + std::to_string(r))},
                                         {"name", JSONValue("Boucle des crêtes " + std::to_string(r))},
                                         {"length", JSONValue(5000.25 + static_cast<double>(n % 1000))},
                                         {"climb", JSONValue(312.5)},
                                         {"profile", JSONValue::makeArray(std::move(profile))},
                                         {"segments", JSONValue::makeArray(std::move(segments))}});
}

// Both routes take the same `heights`, so raising it by one adds two numbers to an entry. The name
// holds the words "Madeleine" and "nord", which the search in GalleryBrowse needs in order to
// match the whole list.
JSONValue entry(std::size_t n, std::size_t heights) {
    return JSONValue::makeObject(Members{
        {"id", JSONValue(mapID(n))},
        {"slug", JSONValue("map-" + std::to_string(n))},
        {"name", JSONValue("Col de la Madeleine — versant nord " + std::to_string(n))},
        {"blurb",
         JSONValue(std::string("A long climb through pine woods to a high pass, then a fast descent ") +
                   "past the lake and back along the valley road to the village square.")},
        {"version", JSONValue(2)},
        {"author",
         JSONValue::makeObject(Members{{"name", JSONValue("Rémi")},
                                       {"key", JSONValue(voveravu::hex(voveravu::sha256(
                                                   voveravu::view("author" + std::to_string(n)))))}})},
        {"license", JSONValue("CC-BY-4.0")},
        {"added", JSONValue(1767225600.5 + static_cast<double>(n))},
        {"status", JSONValue("checked")},
        {"tags", JSONValue::makeArray({JSONValue("climbing"), JSONValue("real-place")})},
        {"bytes", JSONValue(1234567 + n)},
        {"urls",
         JSONValue::makeArray({JSONValue("https://maps.example/downloads/" + mapID(n) + ".rovanmap")})},
        {"preview", JSONValue::makeObject(
                        Members{{"url", JSONValue("https://maps.example/gallery/" + mapID(n) + ".png")},
                                {"sha256", JSONValue(mapID(n + 1))}})},
        {"routes", JSONValue::makeArray({route(n, 0, heights), route(n, 1, heights)})},
    });
}

// `trusted` holds hex public keys and goes to MapGallery::read along with the bytes. It has to
// contain the key of the maintainer who signed them.
struct Fixture {
    std::string bytes;
    std::vector<std::string> trusted;
};

// Assembles the index in signing order: maps, curators and tally keys first, then the maintainer's
// signature over them, and last the signature itself and the ratings. Apart from `heights` its
// inputs are fixed.
std::string make(std::size_t heights) {
    // The tally identity uses seed 3 because the list of tally keys below starts at that seed, so
    // the key that signs the ratings is one that the index names.
    const auto maintainer = identity(1), tally = identity(3);
    std::vector<JSONValue> maps, curators, tallies;
    GalleryRatings ratings;
    ratings.issued = 1767225600;
    // The score repeats every 20 entries and the count every 5, so entries 7 and 27 both get score
    // 3.7 and count 2. With 2,000 entries, 100 of them share each such pair.
    for (std::size_t n = 0; n < MapGallery::maxEntries; ++n) {
        maps.push_back(entry(n, heights));
        // Scores and counts that tie often, so the sort reaches the later rules too.
        ratings.maps[mapID(n)] = {.mean = 4.25,
                                  .score = 3.0 + static_cast<double>(n % 20) / 10,
                                  .count = static_cast<std::int64_t>(n % 5),
                                  .weight = 8.5,
                                  .stars = {0, 1, 2, 4, 5},
                                  .rides = 40,
                                  .routes = {{"route-0", {.mean = 4.25, .count = 12, .weight = 8.5}}}};
    }
    // Curator keys are taken from numbers starting at 10,000, beyond the range used for map ids,
    // so none of them equals a map's id. The maintainer signs each curator separately, which adds
    // one signature to check per curator.
    for (std::size_t c = 0; c < MapGallery::maxCurators; ++c)
        curators.push_back(MapGallery::Curator::signedBy(mapID(10'000 + c), "Curator " + std::to_string(c),
                                                         1767225600, maintainer)
                               .value()
                               .json());
    // Seeds run upwards from 3, the seed of the ratings' signer, and so stay clear of the
    // maintainer's seed 1.
    for (std::uint8_t t = 0; t < MapGallery::maxTallies; ++t)
        tallies.emplace_back(voveravu::hex(identity(static_cast<std::uint8_t>(t + 3)).publicKey()));
    Members doc = {{"format", JSONValue("rovan-gallery")},
                   {"version", JSONValue(1)},
                   {"serial", JSONValue(1234)},
                   {"issued", JSONValue(1767225600)},
                   {"updated", JSONValue("2026-01-01T00:00:00Z")},
                   {"maintainer", JSONValue(voveravu::hex(maintainer.publicKey()))},
                   {"curators", JSONValue::makeArray(std::move(curators))},
                   {"tallies", JSONValue::makeArray(std::move(tallies))},
                   {"maps", JSONValue::makeArray(std::move(maps))}};
    // `doc` is copied into the object here because it is still needed: two more members follow. At
    // this point it has neither "signature" nor "ratings", so a member that the signature should
    // cover must be added above this line.
    const auto signature = maintainer.sign(MapGallery::signedBytes(JSONValue::makeObject(doc)));
    doc.emplace_back("signature", JSONValue(voveravu::hex(*signature)));
    // The ratings carry their own signature, made with the tally key and not the maintainer's.
    doc.emplace_back("ratings", ratings.signedBy(tally).value().json());
    return JSONValue::makeObject(std::move(doc)).canonicalString();
}

// Builds the document on the first call and hands out the same one afterwards, so the read,
// inspect and parse benchmarks work on identical bytes. Callers fetch it before their timed loops,
// which keeps the costly construction out of the results.
const Fixture& fixture() {
    static const Fixture f = [] {
        // The most heights a route that keep the document within the size limit.
        std::size_t heights = 0;
        // Without any heights the document is taken to fit already; the loop tests only the larger
        // candidates.
        std::string best = make(heights);
        // Grows by one height at a time and stops at the first document over the limit, leaving
        // `best` and `heights` at the step before. Each step builds and signs a whole new
        // document, so start-up takes time in proportion to the steps.
        for (;;) {
            std::string next = make(heights + 1);
            if (next.size() > MapGallery::maxBytes) break;
            best = std::move(next);
            heights += 1;
        }
        // The size must be printed before the next statement moves `best` away.
        std::fprintf(stderr, "gallery: %zu bytes, %zu heights a route\n", best.size(), heights);
        return Fixture{std::move(best), {voveravu::hex(identity(1).publicKey())}};
    }();
    return f;
}

// Measures the memory of one read first, outside the timed loop, and then times whole reads
// including the destruction of the result.
void GalleryRead(benchmark::State& state) {
    const Fixture& f = fixture();
    memoryCounters(state,
                   [&] { benchmark::DoNotOptimize(MapGallery::read(f.bytes, f.trusted).maps.size()); });
    for (auto _ : state) {
        const MapGallery g = MapGallery::read(f.bytes, f.trusted);
        // A read that dropped entries, curators or ratings would do less work and look faster, so
        // such a run is reported as an error instead of a rate.
        if (g.maps.size() != MapGallery::maxEntries || !g.ratings ||
            g.curators.size() != MapGallery::maxCurators || !g.problems.empty())
            state.SkipWithError("the gallery did not read whole");
        benchmark::DoNotOptimize(g.maps.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    state.counters["file_MiB"] = static_cast<double>(f.bytes.size()) / (1 << 20);
}
// The minimum time and the real-time setting become part of the reported name,
// "GalleryRead/min_time:2.000/real_time". `main` looks the run up by that text, so a change here
// needs the same change there.
BENCHMARK(GalleryRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Takes the same bytes but no trusted keys, and uses only the isSigned flag of the result.
void GalleryInspect(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(MapGallery::inspect(f.bytes).isSigned);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(GalleryInspect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Reference: the bare parse of the same bytes with the index's limits.
void JSONParseOnly(benchmark::State& state) {
    const Fixture& f = fixture();
    // Uses the same helper as GalleryRead, so the two peak figures can be compared directly.
    memoryCounters(
        state, [&] { benchmark::DoNotOptimize(JSONValue::parse(f.bytes, MapGallery::parseLimits).size()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONValue::parse(f.bytes, MapGallery::parseLimits).size());
    // Counts the same bytes per iteration as GalleryRead and GalleryInspect, so a ratio of byte
    // rates equals the inverse ratio of times.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(JSONParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A search that every entry matches, so the whole list is folded, filtered and sorted.
constexpr std::string_view twoWords = "MADELEINE nord";

// Reads the index once and shares it between the browsing benchmark and its reference, so both
// cover the same entries.
const MapGallery& readGallery() {
    static const MapGallery g = MapGallery::read(fixture().bytes, fixture().trusted);
    return g;
}

void GalleryBrowse(benchmark::State& state) {
    const MapGallery& g = readGallery();
    for (auto _ : state) {
        const auto found = g.browse(std::nullopt, twoWords, MapGallery::Sort::rating);
        // The query says "MADELEINE" and the names say "Madeleine", so a full match depends on
        // case folding. Fewer results would mean less to sort and a flattering time.
        if (found.size() != g.maps.size()) state.SkipWithError("the search did not match every entry");
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g.maps.size()));
}
BENCHMARK(GalleryBrowse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Reference: folding each entry's search text (name, author, blurb, routes, tag titles and ids) once.
void GallerySearchFold(benchmark::State& state) {
    // The texts are joined before timing starts, so the loop measures folding alone and not string
    // building.
    const MapGallery& g = readGallery();
    std::vector<std::string> texts;
    for (const MapGallery::Entry& e : g.maps) {
        std::string text = e.name + ' ' + e.author.name + ' ' + e.blurb;
        for (const auto& route : e.routes)
            text += ' ' + route.name;
        for (const auto tag : e.tags)
            text += ' ' + rovancore::title(tag);
        for (const auto tag : e.tags)
            text += ' ' + std::string(rovancore::toRaw(tag));
        texts.push_back(std::move(text));
    }
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(MapGallery::fold(text).size());
    // One iteration folds one text per entry, so items are entries here as in GalleryBrowse, and
    // their rates can be divided.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(GallerySearchFold)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    // In each pair the measured run comes first and its reference second. The first two pairs
    // compare byte rates, the last one entries per second.
    return bench_support::runWithRatios(
        argc, argv,
        {{"GalleryRead/min_time:2.000/real_time", "JSONParseOnly/min_time:2.000/real_time"},
         {"GalleryInspect/min_time:2.000/real_time", "JSONParseOnly/min_time:2.000/real_time"},
         {"GalleryBrowse/min_time:2.000/real_time", "GallerySearchFold/min_time:2.000/real_time"}});
}
