// SHA-256 through our wrapper against raw OpenSSL EVP calls, and bencode decoding speed.
#include "BenchMain.hpp"
#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <openssl/evp.h>

using namespace voveravu;

namespace {

// Times SHA-256 over 64 and 1,024 bytes, once through sha256 and once through bare EVP calls, and
// times Bencode::decode on one prepared message. Inputs are built before each timing loop, so only
// the hashing or decoding is measured. main pairs the two hash benchmarks size by size for the
// ratios, while decoding reports its throughput without a reference.
Bytes input(std::size_t n) {
    // Seeding with the length makes the bytes depend on n alone, so both hash benchmarks get
    // identical data for the same size.
    SplitMix64 g(n);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(g.next());
    return b;
}

void Sha256Wrapper(benchmark::State& state) {
    const Bytes data = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(sha256(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The best a caller of raw EVP can do: the digest fetched once, one context reused.
void Sha256RawEVP(benchmark::State& state) {
    const Bytes data = input(static_cast<std::size_t>(state.range(0)));
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char out[32];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex2(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, out, &len);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(Sha256Wrapper)->Arg(64)->Arg(1024);
BENCHMARK(Sha256RawEVP)->Arg(64)->Arg(1024);

// A typical hash-table answer: a dictionary with ids, a token and compact node lists.
Bytes krpcLike() {
    BValue::Dict r;
    r["id"] = BValue::bytes(input(20));
    r["token"] = BValue::bytes(input(8));
    r["nodes"] = BValue::bytes(input(26 * 8));
    BValue::List values;
    // Every pass asks for the same length and so the same seed: the list holds eight equal
    // six-byte strings.
    for (int i = 0; i < 8; ++i)
        values.push_back(BValue::bytes(input(6)));
    r["values"] = BValue::list(values);
    BValue::Dict top;
    top["r"] = BValue::dict(r);
    top["t"] = BValue::bytes("aa");
    top["y"] = BValue::bytes("r");
    top["v"] = BValue::bytes("RV01");
    return Bencode::encode(BValue::dict(top));
}

void BencodeDecode(benchmark::State& state) {
    const Bytes message = krpcLike();
    for (auto _ : state)
        benchmark::DoNotOptimize(Bencode::decode(message));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BencodeDecode);

} // namespace

int main(int argc, char** argv) {
    // Google Benchmark puts the Arg value after a slash in the name, so a changed Arg needs the
    // same change here.
    return bench_support::runWithRatios(
        argc, argv, {{"Sha256Wrapper/64", "Sha256RawEVP/64"}, {"Sha256Wrapper/1024", "Sha256RawEVP/1024"}});
}
