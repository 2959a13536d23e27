// What a node pays per incoming game message before it believes it: a result body read and
// tested for plausibility against RapidJSON's bare DOM parse of the same bytes, and a rider state
// read and tested against a copy of its 43 bytes (into a fresh buffer, and into a stack array).
// Prints the ratios of rates, ours / reference (above 1 means ours is faster).
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "RovanWire/RiderState.hpp"
#include "bench/BenchMain.hpp"

#include <rapidjson/document.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

using namespace rovanwire;
using voveravu::Bytes;

namespace {

// Encodes the message once with the project's own codec, and both result benchmarks then read
// these same bytes. The fields need to stay plausible, or the check in ResultDecodeAndCheck could
// end early.
const Bytes& resultBody() {
    static const Bytes body = [] {
        ResultMsg m;
        m.race = 0xF00DFACE12345678ULL;
        m.map = "alpine-loop-7";
        m.mode = "Scratch race";
        // The "ë" takes two bytes in UTF-8, so the text is not pure ASCII.
        m.name = "Zoë Rider";
        m.flag = "NO";
        m.category = "B";
        m.time = 3725.375;
        m.laps = 5;
        m.place = 12;
        m.points = 40;
        m.avgPower = 262;
        m.best20 = 281;
        m.best5 = 340;
        m.series = "Tuesday Crits";
        m.ageBand = "40-49";
        m.gender = "F";
        return JSONWire::encode(m);
    }();
    return body;
}

// Fills the state with fractions that are exact in binary, such as 1234.5 and 11.75, and with a
// negative lane, then encodes it once for all the rider state benchmarks.
const Bytes& statePayload() {
    static const Bytes payload = [] {
        RiderState st;
        st.seq = 991;
        st.map = 3;
        st.mode = 3;
        st.ready = true;
        st.race = 0xF00DFACE12345678ULL;
        st.lap = 2;
        st.line = 4;
        st.s = 1234.5f;
        st.progress = 23456.25f;
        st.speed = 11.75f;
        st.power = 265;
        st.cadence = 91;
        st.lane = -6;
        st.raceTime = 1800.5f;
        st.sentAt = RiderState::stamp(1'700'000'000.25);
        return st.encoded();
    }();
    return payload;
}

void ResultDecodeAndCheck(benchmark::State& state) {
    const Bytes& body = resultBody();
    for (auto _ : state) {
        const auto m = JSONWire::decode<ResultMsg>(body);
        // The plausibility test runs only if decoding gave a message; on a failed decode the loop
        // would time the failure alone.
        benchmark::DoNotOptimize(m && m->isPlausible());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(ResultDecodeAndCheck);

void ResultRapidJSONParse(benchmark::State& state) {
    const Bytes& body = resultBody();
    for (auto _ : state) {
        // A new document per iteration keeps its allocations and their release in the measured
        // time, as the decoded message's are in the benchmark above.
        rapidjson::Document d;
        // The length is passed because the body is a byte buffer without a terminating zero.
        d.Parse(reinterpret_cast<const char*>(body.data()), body.size());
        benchmark::DoNotOptimize(d.HasParseError());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(ResultRapidJSONParse);

void RiderStateDecode(benchmark::State& state) {
    const Bytes& payload = statePayload();
    for (auto _ : state) {
        // Exposes the buffer's address in each iteration, so that the compiler cannot treat the
        // bytes as unchanged and move the decode out of the loop.
        benchmark::DoNotOptimize(payload.data());
        benchmark::DoNotOptimize(RiderState::fromBytes(payload));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RiderStateDecode);

void RiderStateBytesCopy(benchmark::State& state) {
    const Bytes& payload = statePayload();
    for (auto _ : state) {
        benchmark::DoNotOptimize(payload.data());
        // Allocates and frees a buffer in each iteration, which makes this the dearer of the two
        // copy references.
        Bytes copy(payload.begin(), payload.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RiderStateBytesCopy);

void RiderStateBytesMemcpy(benchmark::State& state) {
    const Bytes& payload = statePayload();
    // The size is a compile-time constant and the array is reused, so no allocation is timed.
    std::array<std::uint8_t, RiderState::stampedSize> copy{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(payload.data());
        // Copies a fixed number of bytes without asking the payload for its size, so the payload
        // must hold at least `stampedSize` bytes.
        std::memcpy(copy.data(), payload.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the stores count as observed; otherwise the compiler could drop a copy that
        // nothing reads.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RiderStateBytesMemcpy);

void RiderStateEncode(benchmark::State& state) {
    // Decodes once outside the loop, so only encoding is timed. The payload must be valid, since
    // the result is dereferenced unchecked.
    const auto st = *RiderState::fromBytes(statePayload());
    for (auto _ : state)
        benchmark::DoNotOptimize(st.encoded());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RiderStateEncode);

} // namespace

int main(int argc, char** argv) {
    // Names must equal the registered function names. Encoding is set against the allocating copy
    // because it also returns a new buffer, while decoding is set against both copies.
    return bench_support::runWithRatios(argc, argv,
                                        {{"ResultDecodeAndCheck", "ResultRapidJSONParse"},
                                         {"RiderStateDecode", "RiderStateBytesCopy"},
                                         {"RiderStateDecode", "RiderStateBytesMemcpy"},
                                         {"RiderStateEncode", "RiderStateBytesCopy"}});
}
