// Envelope parse and verify against a bare Ed25519 verify of the same bytes (parsing must cost
// nothing next to the signature), and link-frame parse plus code check.
#include "BenchMain.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Crypto/LinkSecret.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <sodium.h>

using namespace voveravu;

namespace {

const Identity& identity() {
    static const Identity id(SigningKey::generate(), 0);
    return id;
}

// Sealed once, on the first call, which both envelope benchmarks make before their timed loop, so
// key generation and signing are never timed and both verify identical bytes.
const Bytes& itemPacket() {
    static const Bytes packet = [] {
        GossipItem item{7, GossipItem::Scope::durable, 1, std::nullopt, Bytes(300, 5)};
        return *Wire::seal(Wire::SignedKind::item, item.encoded(), identity(), 1'700'000'000'000ULL);
    }();
    return packet;
}

void EnvelopeOpen(benchmark::State& state) {
    const Bytes& p = itemPacket();
    for (auto _ : state)
        benchmark::DoNotOptimize(Wire::open(p));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(EnvelopeOpen);

void RawEd25519Verify(benchmark::State& state) {
    const Bytes& p = itemPacket();
    // The signer's public key is read in place at offset 4; the last 64 bytes are the signature
    // and everything before them is the signed message. These offsets must follow the layout that
    // Wire::seal writes.
    const std::uint8_t* key = p.data() + 4;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crypto_sign_verify_detached(p.data() + p.size() - 64, p.data(), p.size() - 64, key));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(RawEd25519Verify);

void LinkFrameCheck(benchmark::State& state) {
    auto a = LinkExchange::generate(), b = LinkExchange::generate();
    const Bytes idA(32, 1), idB(32, 2);
    // Each end passes its own exchange and id first and the peer's second. The frame is sealed
    // with sa and checked with sb, so the loop measures the receiving end.
    auto sa = *LinkSecret::fromExchange(a, b.publicKey(), idA, idB);
    auto sb = *LinkSecret::fromExchange(b, a.publicKey(), idB, idA);
    const Bytes frame = *Wire::seal(Wire::LinkKind::presence, Bytes(40, 3), 1, 1, sa);
    for (auto _ : state) {
        auto f = Wire::frame(frame);
        // A frame that does not parse short-circuits here and skips the code check.
        benchmark::DoNotOptimize(f && f->isGenuine(sb));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(LinkFrameCheck);

} // namespace

int main(int argc, char** argv) {
    // LinkFrameCheck has no reference to pair with, so it is left out of the ratios.
    return bench_support::runWithRatios(argc, argv, {{"EnvelopeOpen", "RawEd25519Verify"}});
}
