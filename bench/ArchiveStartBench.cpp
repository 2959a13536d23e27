// An archive server's start from a record log of a million signed records (read, open, check every
// signature on all cores, insert in file order): records per second, beside the single-core rate
// of the signature check alone in the same run.
#include "BenchMain.hpp"
#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "tests/Common/TempDir.hpp"

#include <filesystem>
#include <thread>

#include <stdlib.h>

using namespace voveravu;
namespace fs = std::filesystem;

namespace {

// Signs the records once on several threads, writes them to a log in a temporary folder, and then
// times ArchiveRun loading that log. The folder is built on first use and shared by the
// benchmarks, so building it stays outside their timed loops. The two start benchmarks differ only
// in worker and iteration counts; the third opens a sample of the same packets on one thread.
constexpr int recordCount = 1'000'000;
constexpr int verifySample = 100'000;
constexpr std::uint8_t topic = 9;

ArchivePolicy policy() {
    // The result is the whole body, which ends in the record's own number, so no two records get
    // the same one.
    ArchivePolicy p({topic}, [](std::uint8_t, ByteView body, ByteView) -> std::optional<Bytes> {
        return Bytes(body.begin(), body.end());
    });
    p.exempt = [](ByteView) { return true; };
    return p;
}

struct Folder {
    rovantest::TempDir dir{"rovan-startbench-"};
    fs::path path = dir.path;
    std::vector<Bytes> sample;

    Folder() {
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::vector<Bytes>> parts(threads);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([t, threads, &parts] {
                const Identity id = *Identity::generate(0);
                // Thread t takes every threads-th number: with 8 threads, thread 3 signs 3, 11, 19
                // and so on. It writes only to parts[t], and parts is not resized meanwhile, so no
                // lock is needed.
                for (int i = static_cast<int>(t); i < recordCount; i += static_cast<int>(threads)) {
                    GossipItem item;
                    item.topic = topic;
                    item.scope = GossipItem::Scope::durable;
                    item.body.assign(96, static_cast<std::uint8_t>(i));
                    // The fill byte repeats after 256 records (0 and 256 look alike); this number
                    // keeps the bodies distinct.
                    appendBE(item.body, static_cast<std::uint64_t>(i));
                    parts[t].push_back(
                        *MeshNode::sign(item, id, 1'700'000'000'000ULL + static_cast<std::uint64_t>(i)));
                }
            });
        }
        for (auto& th : pool)
            th.join();
        ArchiveLog log(path);
        log.load();
        // The log holds one thread's records after another's, not in number order. With 8 threads
        // a part has 125,000 records, so the whole sample comes from the first part and one
        // signer.
        for (const auto& part : parts)
            for (const auto& raw : part) {
                log.append(raw);
                if (sample.size() < static_cast<std::size_t>(verifySample)) sample.push_back(raw);
            }
        log.close();
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

void start(benchmark::State& state, unsigned workers) {
    auto& f = folder();
    const Key32 own{};
    std::int64_t held = 0;
    for (auto _ : state) {
        ArchiveRun run(policy(), true, 0);
        run.applyQuotas();
        run.log = std::make_unique<ArchiveLog>(f.path);
        run.loadFromDisk(own, workers);
        held = run.store.count();
        // Closing the run and its log is not part of a start, so it stays off the clock.
        state.PauseTiming();
        run.close();
        run.log.reset();
        state.ResumeTiming();
    }
    // The rate below assumes a full load, so a short count in the last iteration is reported as an
    // error.
    if (held != recordCount) state.SkipWithError("the log did not load whole");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
    state.counters["workers"] = workers ? workers : std::max(1u, std::thread::hardware_concurrency());
}

void StartAllCores(benchmark::State& state) {
    start(state, 0);
}
BENCHMARK(StartAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void StartOneCore(benchmark::State& state) {
    start(state, 1);
}
BENCHMARK(StartOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void VerifyOneCore(benchmark::State& state) {
    auto& f = folder();
    for (auto _ : state) {
        std::int64_t good = 0;
        for (const auto& raw : f.sample)
            good += GossipItem::open(raw) ? 1 : 0;
        benchmark::DoNotOptimize(good);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * verifySample);
}
BENCHMARK(VerifyOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // These names carry the iteration counts set at registration. Change one there and it must
    // change here too, or runWithRatios finds no rate and skips the pair.
    return bench_support::runWithRatios(
        argc, argv,
        {{"StartAllCores/iterations:2/real_time", "VerifyOneCore/iterations:2/real_time"},
         {"StartAllCores/iterations:2/real_time", "StartOneCore/iterations:1/real_time"}});
}
