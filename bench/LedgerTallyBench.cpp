// A day's tally over an archive of 100,000 records (ridden totals, race results and ratings of
// 2,000 writers) on one core: records tallied per second, from the node's own archive (no
// signature check) and with every signature checked, beside the same run's rates of a bare JSON
// parse of each record's body and of one SHA-256 over each raw record.
#include "RovanCore/Ledger/LedgerTally.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"
#include "bench/BenchMain.hpp"

#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
using voveravu::Identity;

namespace {

constexpr int writerCount = 2000;
constexpr int recordCount = 100'000;
constexpr std::int64_t day = 20'430;
constexpr std::int64_t workBits = 8; // the check costs one hash whatever the bits
constexpr std::uint64_t dayStartMs = static_cast<std::uint64_t>(day) * 86'400'000;

Bytes seal(const Identity& by, std::uint8_t topic, const Bytes& body, std::uint64_t time) {
    const voveravu::GossipItem item{.topic = topic, .scope = 5, .channel = 0, .to = {}, .body = body};
    return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by, time);
}

std::string mapID(int n) {
    return "map-" + std::to_string(n % 40);
}

Bytes record(const Identity& by, int i) {
    const std::uint64_t time = dayStartMs - static_cast<std::uint64_t>(i % 5000) * 1000;
    switch (i % 10) {
    case 0:
    case 1: { // a rating of one of 50 custom maps
        const RatingMsg rating{
            voveravu::hex(voveravu::sha256(voveravu::view(std::to_string(i / writerCount)))),
            "north-loop",
            1 + i % 5,
            3,
            by.nonce,
            RideProof{20'000, 2400, 2, std::string(64, 'a'), static_cast<double>(day) * 86'400 - 600}};
        return seal(by, 8, rovanwire::JSONWire::encode(rating), time);
    }
    case 2:
    case 3:
    case 4: { // a race result in one of 5,000 races of 20 riders
        rovanwire::ResultMsg r;
        r.race = 1 + static_cast<std::uint64_t>(i / 20);
        r.map = mapID(i);
        r.mode = "Scratch race";
        r.name = "Rider " + std::to_string(i % writerCount);
        r.time = 1800 + i % 600;
        r.place = 1 + i % 20;
        return seal(by, 5, rovanwire::JSONWire::encode(r), time);
    }
    default: { // ridden totals on one of 40 maps times 50 courses
        RiddenMsg m;
        m.map = mapID(i);
        m.course = "course-" + std::to_string(i / writerCount);
        m.version = "0123456789abcdef";
        m.rides = 1 + i % 40;
        m.laps = 2 * m.rides;
        m.metres = 9000 * m.rides;
        m.days = {day, day - 3, day - 20};
        m.proof = RideProof{20'000, 2400, 2, std::string(64, 'a'), static_cast<double>(day) * 86'400 + 3600};
        m.pow = by.nonce;
        return seal(by, 9, rovanwire::JSONWire::encode(m), time);
    }
    }
}

struct Fixture {
    std::vector<Bytes> records;
    std::vector<Bytes> bodies;
    RatingWitness witness;

    Fixture() {
        std::vector<Identity> writers;
        for (int i = 0; i < writerCount; ++i) {
            const auto seed = voveravu::sha256(voveravu::view(std::to_string(i)));
            Identity id(*voveravu::SigningKey::fromSeed(Bytes(seed.begin(), seed.end())), 0);
            id.nonce = *Identity::findNonceFrom(id.publicKey(), static_cast<int>(workBits), 0);
            witness.saw(id.publicKey(), false, static_cast<double>(day - i % 40) * 86'400);
            writers.push_back(std::move(id));
        }
        for (int i = 0; i < recordCount; ++i) {
            records.push_back(record(writers[static_cast<std::size_t>(i % writerCount)], i));
            bodies.push_back(voveravu::GossipItem::peek(records.back())->item.body);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void tally(benchmark::State& state, bool checkSignatures) {
    auto& f = fixture();
    std::size_t counted = 0;
    for (auto _ : state) {
        const auto result =
            LedgerTally::tally(f.records, f.witness, day, std::nullopt, {}, checkSignatures, workBits);
        counted = result.counted.size();
        benchmark::DoNotOptimize(result.totals);
    }
    if (counted != f.records.size()) state.SkipWithError("not every record was counted");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}

void TallyOwnArchive(benchmark::State& state) {
    tally(state, false);
}
BENCHMARK(TallyOwnArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void TallyCheckingSignatures(benchmark::State& state) {
    tally(state, true);
}
BENCHMARK(TallyCheckingSignatures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The second step alone: one day's tally over records opened once, as the ledger server tallies
// each day of an archive it has opened.
void TallyOpenedRecords(benchmark::State& state) {
    auto& f = fixture();
    const std::vector<voveravu::ByteView> views(f.records.begin(), f.records.end());
    const auto opened = LedgerTally::open(views, false, workBits);
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerTally::tally(opened, f.witness, day, std::nullopt, {}).totals);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(TallyOpenedRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The first step of a tally alone: every record opened under the keeping rules.
void OpenRecords(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state)
        for (const Bytes& raw : f.records)
            benchmark::DoNotOptimize(LedgerRecord::open(raw, false, workBits));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(OpenRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ParseBodies(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state)
        for (const Bytes& body : f.bodies)
            benchmark::DoNotOptimize(JSONValue::parse(voveravu::asText(body)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(ParseBodies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void HashRecords(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state)
        for (const Bytes& raw : f.records)
            benchmark::DoNotOptimize(voveravu::sha256(raw));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(HashRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv,
        {{"TallyOwnArchive/iterations:3/real_time", "ParseBodies/iterations:3/real_time"},
         {"TallyOwnArchive/iterations:3/real_time", "HashRecords/iterations:3/real_time"},
         {"TallyCheckingSignatures/iterations:2/real_time", "TallyOwnArchive/iterations:3/real_time"}});
}
