// One SHA-256 of a 40-byte input (key and big-endian nonce) on a reused context, on one core: the
// floor of every proof-of-work try, shared by the benchmarks that compare searches against it.
#pragma once

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

namespace bench_support {

inline void sha256Raw40(benchmark::State& state) {
    struct MdCtxFree {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    std::array<std::uint8_t, 40> input{};
    std::array<std::uint8_t, 32> digest{};
    std::uint64_t counter = 0;
    for (auto _ : state) {
        input[39] = static_cast<std::uint8_t>(++counter);
        input[38] = static_cast<std::uint8_t>(counter >> 8);
        unsigned int len = 0;
        EVP_DigestInit_ex2(ctx.get(), md, nullptr);
        EVP_DigestUpdate(ctx.get(), input.data(), input.size());
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_free(md);
    state.SetItemsProcessed(state.iterations());
    state.counters["hashes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace bench_support
