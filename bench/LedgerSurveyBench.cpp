// A ledger survey over an archive of 1,000,000 records (ridden totals, race results and ratings of
// 20,000 writers, and 1% tally records of three trusted writers), read in place with no signature
// check as the ledger server does, beside the same run's rate of one SHA-256 over each raw record.
// Records are made by stamping writer keys and times into a few signed templates: the survey never
// checks a signature without `verify`, so the copies read as the archive's own.
#include "RovanCore/Ledger/LedgerSurvey.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"
#include "bench/BenchMain.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
using voveravu::ByteView;
using voveravu::Identity;

namespace {

constexpr std::size_t recordCount = 1'000'000;
constexpr std::size_t writerCount = 20'000;
// A day number: multiplied by 86,400 it gives the times in seconds used below.
constexpr std::int64_t day = 20'430;

// Wraps the body in a gossip item and signs the encoded item as the given identity. The topic
// number is what tells the kinds of record apart here.
Bytes seal(const Identity& by, std::uint8_t topic, const Bytes& body) {
    const voveravu::GossipItem item{.topic = topic, .scope = 5, .channel = 0, .to = {}, .body = body};
    return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by, 1000);
}

// The seed is one byte repeated 32 times, so the same fill gives the same key in every run.
Identity identity(std::uint8_t fill) {
    return Identity(*voveravu::SigningKey::fromSeed(Bytes(32, fill)), 0);
}

// The views point into the bytes held by the records, so the records must stay unchanged for as
// long as the views are read.
struct Fixture {
    std::vector<Bytes> records;
    std::vector<ByteView> views;
    TallyTrust trust;

    Fixture() {
        const Identity rider = identity(1);
        RiddenMsg ridden;
        ridden.map = "harbour";
        ridden.course = "harbour-crit";
        ridden.version = "0123456789abcdef";
        ridden.rides = 3;
        ridden.laps = 6;
        ridden.metres = 27'000;
        ridden.days = {day};
        ridden.proof =
            RideProof{20'000, 2400, 2, std::string(64, 'a'), static_cast<double>(day) * 86'400 + 3600};
        ridden.pow = 0;
        rovanwire::ResultMsg result;
        result.race = 77;
        result.map = "harbour";
        result.mode = "Scratch race";
        result.name = "Rider";
        result.time = 1800;
        result.place = 3;
        const RatingMsg rating{
            std::string(64, 'b'),
            "north-loop",
            4,
            3,
            0,
            RideProof{20'000, 2400, 2, std::string(64, 'a'), static_cast<double>(day) * 86'400}};
        // Only these three are signed by the rider; the loop below copies them in turn, which
        // spares nearly a million signatures.
        const std::vector<Bytes> plain{seal(rider, 9, rovanwire::JSONWire::encode(ridden)),
                                       seal(rider, 5, rovanwire::JSONWire::encode(result)),
                                       seal(rider, 8, rovanwire::JSONWire::encode(rating))};

        const std::vector<Identity> writers{identity(0xA1), identity(0xB2), identity(0xC3)};
        for (const auto& w : writers)
            trust.keys.emplace_back(w.publicKey().begin(), w.publicKey().end());
        std::sort(trust.keys.begin(), trust.keys.end());

        records.reserve(recordCount);
        for (std::size_t i = 0; i < recordCount; ++i) {
            // Every hundredth record, 10,000 in all, is sealed for real by a trusted writer.
            if (i % 100 == 0) { // a tally record of a trusted writer
                const std::size_t n = i / 100;
                const CourseTally tally{"harbour",
                                        "course-" + std::to_string(n % 500),
                                        "0123456789abcdef",
                                        2.5,
                                        3,
                                        4,
                                        8,
                                        36'000,
                                        1.5,
                                        {},
                                        (day + 1) * 86'400 + static_cast<std::int64_t>(n)};
                records.push_back(seal(writers[n % writers.size()], 10, *TallyMsg{tally}.body()));
                continue;
            }
            Bytes raw = plain[i % plain.size()];
            // Multiples of 100 have already gone to the tally records, so 19,800 different numbers
            // are stamped, each on 50 records.
            const std::size_t w = i % writerCount;
            // Overwrites eight bytes from offset 4 with the writer's number, low byte first and
            // twice over: 5000 gives 88 13 00 00 88 13 00 00 in hex. The rest of the key stays the
            // rider's, which is enough to make the writers differ.
            for (std::size_t b = 0; b < 8; ++b)
                raw[4 + b] = static_cast<std::uint8_t>(w >> (8 * (b % 4)));
            // The time is stored high byte first: for i = 24 it is 1024, so the last two bytes are
            // 04 and 00. Every copy has its own time, so no two copies are identical.
            const std::uint64_t time = 1000 + i;
            for (std::size_t b = 0; b < 8; ++b)
                raw[voveravu::Wire::signedTimeOffset + b] = static_cast<std::uint8_t>(time >> (56 - 8 * b));
            records.push_back(std::move(raw));
        }
        // Taken once all records are in place, so each view refers to its record's final bytes.
        views.assign(records.begin(), records.end());
    }
};

// Built on the first call, ahead of the timed loops, and shared by both benchmarks, so they read
// the same records.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void SurveyMillion(benchmark::State& state) {
    auto& f = fixture();
    std::int64_t surveyed = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const LedgerSurvey survey(f.views, f.trust, false);
        // Read before the survey is destroyed, so the printed seconds cover building it alone,
        // while the library's own time also includes freeing it.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "survey of %zu records: %.2f s (aim < 5 s); %lld trusted tally records\n",
                     f.views.size(), seconds, static_cast<long long>(survey.trusted.count()));
        surveyed = survey.records;
        benchmark::DoNotOptimize(survey.writers);
    }
    // Guards the figure: a survey that passed over records would look fast for the wrong reason.
    if (surveyed != static_cast<std::int64_t>(recordCount))
        state.SkipWithError("not every record was surveyed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(recordCount));
}
// The fixed two passes and the wall-clock setting both appear in the registered name that main
// looks up for the ratio.
BENCHMARK(SurveyMillion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void HashRecords(benchmark::State& state) {
    auto& f = fixture();
    // One pass hashes every record once, so both benchmarks count a million items per pass and
    // their times compare directly.
    for (auto _ : state)
        for (const ByteView raw : f.views)
            benchmark::DoNotOptimize(voveravu::sha256(raw));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(recordCount));
}
BENCHMARK(HashRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv, {{"SurveyMillion/iterations:2/real_time", "HashRecords/iterations:2/real_time"}});
}
