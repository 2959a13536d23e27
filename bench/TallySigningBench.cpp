// Signing 100,000 tallies the way the ledger server does: each course tally through the relay
// node's record path (the body checked to read back, the kept-subject rule, the signed envelope,
// and the record handed to the node's archive), beside raw libsodium Ed25519 signing of the same
// envelope bytes with the same key. Prints the ratio of rates, ours / reference (below 1: what the
// record path adds to the signature itself).
#include "RovanCore/Ledger/TallyKeys.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "bench/BenchMain.hpp"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;

namespace {

constexpr int tallies = 100'000;
constexpr std::int64_t issued = 1'765'000'000;

TallyMsg courseTally(int i) {
    CourseTally c;
    c.map = "map-" + std::to_string(i % 40);
    c.course = "course-" + std::to_string(i);
    c.version = "0123456789abcdef";
    c.riders = 3.25 + i % 17;
    c.keys = 4 + i % 9;
    c.rides = 10 + i % 31;
    c.laps = 2 * c.rides;
    c.metres = 9000 * c.rides;
    c.riders30 = 12.5;
    c.days = {DayRiders{20'437, 3}, DayRiders{20'436, 1}};
    c.issued = issued;
    return TallyMsg{c};
}

struct Relay {
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0, 0, 0, 7);
    std::shared_ptr<voveravu::ManualQueue> queue = std::make_shared<voveravu::ManualQueue>();
    voveravu::Identity identity = *voveravu::Identity::generate(0);
    std::shared_ptr<PeerNode> node;
    std::vector<TallyMsg> messages;
    std::vector<Bytes> covered;            // each record's signed bytes (the envelope before its signature)
    std::array<std::uint8_t, 64> secret{}; // the same key, for libsodium

    Relay() {
        if (sodium_init() < 0) std::abort();
        auto keys = std::make_shared<TallyKeys>(TallyTrust{});
        const auto own = identity.publicKey();
        const std::vector<std::string> maintainers, writers{voveravu::hex(own)};
        keys->setTrust(TallyTrust::of(maintainers, writers));
        PeerNode::Config config;
        config.network = "rovan-test-2";
        config.useDHT = false;
        config.useLAN = false;
        config.autoTick = false;
        config.powBits = 0;
        config.archive = TallyKeys::policy(keys, 20);
        config.archives = true;
        rovanwire::PeerCard card;
        card.name = "Relay";
        card.role = rovanwire::PeerCard::Role::node;
        card.pattern = "solid";
        card.app = "rovan/1.1";
        card.network = config.network;
        node = PeerNode::make(
            identity, card, config, net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
            queue, [] { return 1000.0; }, [] { return 1'765'000'000.0; });
        node->start();
        queue->drain();
        for (int i = 0; i < tallies; ++i)
            messages.push_back(courseTally(i));
        // The reference signs exactly what the record path signs; both signatures must match.
        std::array<std::uint8_t, 32> pk{};
        crypto_sign_seed_keypair(pk.data(), secret.data(), identity.privateKey.seed().data());
        for (const auto& msg : messages) {
            const auto raw = node->record(msg);
            if (!raw || raw->size() < 64) {
                std::fputs("the record path refused a tally\n", stderr);
                std::abort();
            }
            covered.emplace_back(raw->begin(), raw->end() - 64);
            std::array<std::uint8_t, 64> signature{};
            crypto_sign_detached(signature.data(), nullptr, covered.back().data(), covered.back().size(),
                                 secret.data());
            if (!std::equal(signature.begin(), signature.end(), raw->end() - 64)) {
                std::fputs("libsodium signs other bytes than the record path\n", stderr);
                std::abort();
            }
        }
        queue->drain();
    }
};

Relay& relay() {
    static Relay r;
    return r;
}

void TallyRecords100k(benchmark::State& state) {
    auto& r = relay();
    for (auto _ : state) {
        for (int i = 0; i < tallies; ++i) {
            benchmark::DoNotOptimize(r.node->record(r.messages[static_cast<std::size_t>(i)]));
            if (i % 1000 == 999) r.queue->drain(); // the archive keeps them, as on the relay's queue
        }
        r.queue->drain();
    }
    state.SetItemsProcessed(state.iterations() * tallies);
}
BENCHMARK(TallyRecords100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void RawEd25519Sign100k(benchmark::State& state) {
    auto& r = relay();
    std::array<std::uint8_t, 64> signature{};
    for (auto _ : state) {
        for (const auto& bytes : r.covered) {
            crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(), r.secret.data());
            benchmark::DoNotOptimize(signature);
        }
    }
    state.SetItemsProcessed(state.iterations() * tallies);
}
BENCHMARK(RawEd25519Sign100k)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv, {{"TallyRecords100k/iterations:2", "RawEd25519Sign100k/iterations:2"}});
}
