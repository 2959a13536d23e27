// The nonce search against raw SHA-256 of its 40-byte inputs, and signing and verifying through the
// wrappers against raw libsodium and raw OpenSSL calls, all in one run so the ratios are fair.
#include "VoverAvu/Crypto/Identity.hpp"
#include "bench/Sha256Floor.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <memory>

using namespace voveravu;

namespace {

Bytes randomBytesOf(SplitMix64& rng, std::size_t n) {
    Bytes out(n);
    for (auto& x : out)
        x = static_cast<std::uint8_t>(rng.next());
    return out;
}

// A signed packet of typical size.
constexpr std::size_t messageSize = 200;

struct SignFixture {
    SigningKey key = SigningKey::fromSeed(Bytes(32, 0x5A)).value();
    Bytes message;
    Signature signature{};
    std::array<std::uint8_t, 64> sodiumSecret{};

    SignFixture() {
        SplitMix64 rng(3);
        message = randomBytesOf(rng, messageSize);
        signature = key.sign(message).value();
        Key32 pk{};
        crypto_sign_seed_keypair(pk.data(), sodiumSecret.data(), key.seed().data());
    }
};

const SignFixture& fixture() {
    static const SignFixture f;
    return f;
}

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

// One SHA-256 of a 40-byte input on a reused context: the floor of a proof-of-work try.
static void Sha256Raw40(benchmark::State& state) {
    bench_support::sha256Raw40(state);
}
BENCHMARK(Sha256Raw40);

// Whole 20-bit searches over a fixed set of keys and starts, so every run does the same work; the
// tries of each search are the distance from its start to the nonce found.
static void NonceSearch20(benchmark::State& state) {
    SplitMix64 rng(20);
    double tries = 0;
    for (auto _ : state) {
        const Bytes key = randomBytesOf(rng, 32);
        const std::uint64_t start = rng.next() >> 1;
        const auto found = Identity::findNonceFrom(key, Identity::powBits, start);
        tries += static_cast<double>(*found - start + 1);
    }
    state.counters["hashes/s"] = benchmark::Counter(tries, benchmark::Counter::kIsRate);
    state.counters["tries/search"] = tries / static_cast<double>(state.iterations());
}
BENCHMARK(NonceSearch20)->Unit(benchmark::kMillisecond)->Iterations(48);

static void SignWrapper(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.key.sign(f.message));
    state.counters["signs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SignWrapper);

static void SignSodium(benchmark::State& state) {
    const auto& f = fixture();
    Signature out{};
    for (auto _ : state) {
        crypto_sign_detached(out.data(), nullptr, f.message.data(), f.message.size(), f.sodiumSecret.data());
        benchmark::DoNotOptimize(out);
    }
    state.counters["signs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SignSodium);

static void SignOpenSSL(benchmark::State& state) {
    const auto& f = fixture();
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, f.key.seed().data(), f.key.seed().size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    Signature out{};
    for (auto _ : state) {
        std::size_t len = out.size();
        EVP_DigestSignInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, pkey.get(), nullptr);
        EVP_DigestSign(ctx.get(), out.data(), &len, f.message.data(), f.message.size());
        benchmark::DoNotOptimize(out);
    }
    if (out != f.signature) state.SkipWithError("OpenSSL made another signature");
    state.counters["signs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SignOpenSSL);

static void VerifyWrapper(benchmark::State& state) {
    const auto& f = fixture();
    const Bytes key(f.key.publicKey().begin(), f.key.publicKey().end());
    for (auto _ : state)
        if (!Identity::verify(f.signature, f.message, key)) state.SkipWithError("refused");
    state.counters["verifies/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(VerifyWrapper);

static void VerifySodium(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state)
        if (crypto_sign_verify_detached(f.signature.data(), f.message.data(), f.message.size(),
                                        f.key.publicKey().data()) != 0)
            state.SkipWithError("refused");
    state.counters["verifies/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(VerifySodium);

// The key is parsed on every check, as a node does for each packet from a new signer.
static void VerifyOpenSSL(benchmark::State& state) {
    const auto& f = fixture();
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    for (auto _ : state) {
        std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
            EVP_PKEY_ED25519, nullptr, f.key.publicKey().data(), f.key.publicKey().size()));
        if (EVP_DigestVerifyInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, pkey.get(), nullptr) !=
                1 ||
            EVP_DigestVerify(ctx.get(), f.signature.data(), f.signature.size(), f.message.data(),
                             f.message.size()) != 1)
            state.SkipWithError("refused");
    }
    state.counters["verifies/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(VerifyOpenSSL);

BENCHMARK_MAIN();
