// The portable vector maths against the Arm instructions it imitates: PortableSimdArm.c, built with
// Debian's aarch64 cross compiler and run under qemu-aarch64, computes the same inputs with NEON
// (FRSQRTE, FRSQRTS, FMINNM, FMAXNM, FMLA, FSQRT...) and the results are compared bit for bit.
// Each test samples 2^20 to 2^24 inputs; with ROVAN_SIMD_EXHAUSTIVE=1 set, the reciprocal square
// root and its estimate go through all 2^32 single-precision inputs instead (minutes under qemu).
#include "RovanCore/Support/PortableSimd.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace rovancore;
using S = PortableSimd;

namespace {

// The sampler of PortableSimdArm.c, step for step.
class Sampler {
public:
    // The seed has to be the one passed to Reference::start, or the two sides compute their
    // results from different inputs.
    explicit Sampler(std::uint64_t seed) : rng_(seed) {}

    float sample32() {
        static constexpr std::uint32_t special[] = {
            0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00001u,
            0x7F800001u, 0xFF812345u, 0x3F800000u, 0xBF800000u, 0x00000001u, 0x80000001u,
            0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x40400000u, 0x3FC00000u, 0x3F000000u,
        };
        // One output serves both purposes: its low bits choose the kind of input and its high half
        // supplies the bits of the number.
        std::uint64_t r = next();
        auto bits = static_cast<std::uint32_t>(r >> 32);
        // One input in eight is a special value and one in eight gets an exponent field of 120 to
        // 135, which puts its size between 2^-7 and 2^9, where sums and products neither overflow
        // nor vanish. The other six are raw bits.
        if ((r & 7) == 0)
            bits = special[(r >> 3) % std::size(special)];
        else if ((r & 7) == 1)
            bits = (bits & 0x807FFFFFu) | static_cast<std::uint32_t>(120 + (r >> 3) % 16) << 23;
        return std::bit_cast<float>(bits);
    }

    double sample64() {
        static constexpr std::uint64_t special[] = {
            0x0000000000000000ull, 0x8000000000000000ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
            0x7FF8000000000000ull, 0xFFF8000000000001ull, 0x7FF0000000000001ull, 0xFFF0000000012345ull,
            0x3FF0000000000000ull, 0xBFF0000000000000ull, 0x0000000000000001ull, 0x800FFFFFFFFFFFFFull,
            0x0010000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0x4008000000000000ull, 0x3FE0000000000000ull,
        };
        // Two outputs are drawn whatever the kind, since a double needs all 64 bits of its own.
        // The order matters: the first chooses the kind, the second is the number.
        std::uint64_t r = next();
        std::uint64_t bits = next();
        // The same split as in sample32. Exponent fields 1016 to 1031 again mean sizes from 2^-7
        // up to 2^9, as the bias is 1023 here.
        if ((r & 7) == 0)
            bits = special[(r >> 3) % std::size(special)];
        else if ((r & 7) == 1)
            bits = (bits & 0x800FFFFFFFFFFFFFull) | (1016 + (r >> 3) % 16) << 52;
        return std::bit_cast<double>(bits);
    }

private:
    std::uint64_t next() { return rng_.next(); }
    voveravu::SplitMix64 rng_;
};

// Unset, empty and "0" mean no. Any other text, "false" included, turns the full run on.
bool exhaustive() {
    const char* value = std::getenv("ROVAN_SIMD_EXHAUSTIVE");
    return value && *value && std::string_view(value) != "0";
}

// The Arm reference program, built once per test, read as a stream of results.
class Reference {
public:
    // Empty skip reason: ready.
    std::string start(const std::string& mode, bool ranged, std::uint64_t first, std::uint64_t count) {
        if (!rovantest::haveProgram("aarch64-linux-gnu-gcc") || !rovantest::haveProgram("qemu-aarch64"))
            return "needs gcc-aarch64-linux-gnu and qemu-user (apt-get install gcc-aarch64-linux-gnu "
                   "qemu-user)";
        auto program = dir_.path / "PortableSimdArm";
        auto source =
            std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Support/PortableSimdArm.c";
        // A static program needs no Arm shared libraries under qemu. Contraction is off so that
        // separate products and sums in the C source stay separate, and errors are merged into the
        // output so that the failure message can show them.
        auto built = rovantest::run(
            "aarch64-linux-gnu-gcc -std=c11 -O2 -static -ffp-contract=off -fno-math-errno -o " +
            program.string() + " " + source.string() + " -lm 2>&1");
        // The failure is recorded before the reason is returned: the caller then skips, but a
        // recorded failure outweighs a skip, so the test still counts as failed.
        if (built.status != 0) {
            ADD_FAILURE() << "the reference did not build:\n" << built.output;
            return "no reference";
        }
        // The number after the mode is the first bit pattern for "range" and the sampler's seed
        // for "sample".
        std::string command = "qemu-aarch64 " + program.string() + " " + mode +
                              (ranged ? " range " : " sample ") + std::to_string(first) + " " +
                              std::to_string(count);
        pipe_ = ::popen(command.c_str(), "r");
        if (!pipe_) ADD_FAILURE() << "cannot run " << command;
        return pipe_ ? "" : "no reference";
    }

    // Takes the next sizeof(T) bytes as they come, so calls must follow the order and types in
    // which the program writes. A short read clears ok_ for good; the caller finishes its current
    // round with whatever value holds and then leaves its loop.
    template <class T> T read() {
        T value{};
        if (!pipe_ || std::fread(&value, sizeof value, 1, pipe_) != 1) ok_ = false;
        return value;
    }

    bool ok() const { return ok_; }

    // pclose waits for the program to end, and this body runs before dir_ is destroyed, so the
    // program's directory outlives it. A crash or non-zero exit fails the test even if every
    // result read had matched.
    ~Reference() {
        if (pipe_) {
            int status = ::pclose(pipe_);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reference failed";
        }
    }

private:
    rovantest::TempDir dir_;
    FILE* pipe_ = nullptr;
    bool ok_ = true;
};

// Comparing as integers tells -0 from +0 and one NaN from another, which == on floating values
// can't do.
template <class T> auto bitsOf(T x) {
    if constexpr (sizeof(T) == 4)
        return std::bit_cast<std::uint32_t>(x);
    else
        return std::bit_cast<std::uint64_t>(x);
}

// Counts disagreements and reports the first few.
class Tally {
public:
    // Both values share one T, so a float can't be compared with a double by accident.
    template <class T> void exact(T ours, T arm, const char* what, std::uint64_t input) {
        if (bitsOf(ours) != bitsOf(arm)) report(what, input, bitsOf(ours), bitsOf(arm));
    }
    // Plain arithmetic makes NaNs whose payload and sign differ between processors (x86 makes a
    // negative default NaN, Arm a positive one): any NaN matches any NaN there.
    template <class T> void same(T ours, T arm, const char* what, std::uint64_t input) {
        if (std::isnan(ours) && std::isnan(arm)) return;
        exact(ours, arm, what, input);
    }
    std::uint64_t wrong() const { return wrong_; }

private:
    // Every disagreement is counted but only ten are printed, which keeps a systematic error over
    // millions of inputs readable.
    void report(const char* what, std::uint64_t input, std::uint64_t ours, std::uint64_t arm) {
        if (++wrong_ <= 10)
            ADD_FAILURE() << what << " #" << input << ": ours " << std::hex << ours << ", Arm " << arm;
    }
    std::uint64_t wrong_ = 0;
};

// NaN bits are compared only for the estimate: in the refined sequence NaNs meet in products whose
// operand order is the compiler's choice, on Arm as anywhere (rsqrt fixes its own: x, quieted).
void rsqrtAgainstArm(const char* mode, float (*ours)(float), bool exactNaN) {
    const bool all = exhaustive();
    const std::uint64_t count = all ? (std::uint64_t{1} << 32) : (std::uint64_t{1} << 24);
    Reference arm;
    // The sampled run passes 21, the seed given to the Sampler below; the full run starts at
    // pattern 0. GTEST_SKIP returns from this function only, so callers should do nothing after it
    // that depends on the comparison.
    if (auto skip = arm.start(mode, all, all ? 0 : 21, count); !skip.empty()) GTEST_SKIP() << skip;
    Sampler sampler(21);
    Tally tally;
    for (std::uint64_t i = 0; i < count && arm.ok(); ++i) {
        float x = sampler.sample32();
        // In the full run i is itself the bit pattern, and 2^32 rounds visit each one once. The
        // sample drawn above is then dropped.
        if (all) x = std::bit_cast<float>(static_cast<std::uint32_t>(i));
        if (exactNaN)
            tally.exact(ours(x), arm.read<float>(), mode, i);
        else
            tally.same(ours(x), arm.read<float>(), mode, i);
    }
    // The loop also ends when the stream runs dry, so without this check a truncated run with no
    // mismatches would pass.
    EXPECT_TRUE(arm.ok()) << "the reference stopped early";
    EXPECT_EQ(tally.wrong(), 0u);
    std::printf("%s: %llu inputs compared\n", mode, static_cast<unsigned long long>(count));
}

} // namespace

TEST(PortableSimdArm, RsqrtEstimateMatchesFRSQRTE) {
    rsqrtAgainstArm("rsqrte", &S::rsqrtEstimate, true);
}

// The estimate is compared with its NaN bits, the refined root without them, so here a NaN only
// has to meet a NaN.
TEST(PortableSimdArm, RsqrtMatchesTheEstimateRefinedTwiceWithFRSQRTS) {
    rsqrtAgainstArm("rsqrt", &S::rsqrt, false);
}

TEST(PortableSimdArm, RsqrtStepMatchesFRSQRTS) {
    const std::uint64_t count = std::uint64_t{1} << 24;
    Reference arm;
    if (auto skip = arm.start("rsqrts", false, 22, count); !skip.empty()) GTEST_SKIP() << skip;
    Sampler sampler(22);
    Tally tally;
    for (std::uint64_t i = 0; i < count && arm.ok(); ++i) {
        // Declarators are initialised from left to right, so a is drawn before b. Writing both
        // draws as arguments of one call would leave their order open.
        float a = sampler.sample32(), b = sampler.sample32();
        tally.exact(S::rsqrtStep(a, b), arm.read<float>(), "rsqrtStep", i);
    }
    EXPECT_TRUE(arm.ok());
    EXPECT_EQ(tally.wrong(), 0u);
}

// FMINNM and FMAXNM where minNumber and maxNumber follow them: ours give the default NaN for a
// signalling NaN and the second operand when both are NaN, where Arm quiets the first NaN.
template <class T> void minMaxAgainstArm(const char* mode, std::uint64_t seed) {
    const std::uint64_t count = std::uint64_t{1} << 22;
    Reference arm;
    if (auto skip = arm.start(mode, false, seed, count); !skip.empty()) GTEST_SKIP() << skip;
    Sampler sampler(seed);
    Tally tally;
    std::uint64_t compared = 0;
    for (std::uint64_t i = 0; i < count && arm.ok(); ++i) {
        T a, b;
        if constexpr (sizeof(T) == 4)
            a = sampler.sample32(), b = sampler.sample32();
        else
            a = sampler.sample64(), b = sampler.sample64();
        // Both results are read before the filter below can skip the pair; otherwise the skipped
        // pair's results would be taken for the next pair's.
        T lo = arm.read<T>(), hi = arm.read<T>();
        // True for ordinary numbers and for NaNs whose top fraction bit is set: bit 22 in single,
        // bit 51 in double. 0x7F800001 has bit 22 clear, so it is signalling and gives false.
        auto quiet = [](T x) {
            return !std::isnan(x) || (bitsOf(x) & (decltype(bitsOf(x)){1} << (sizeof(T) == 4 ? 22 : 51)));
        };
        if (!quiet(a) || !quiet(b) || (std::isnan(a) && std::isnan(b))) continue;
        ++compared;
        tally.exact(S::minNumber(a, b), lo, "minNumber", i);
        tally.exact(S::maxNumber(a, b), hi, "maxNumber", i);
    }
    EXPECT_TRUE(arm.ok());
    // Guards against a filter that drops nearly everything and so passes without testing. In
    // single precision only about one operand in 65 is a signalling NaN, so the count normally
    // stays far above half.
    EXPECT_GT(compared, count / 2);
    EXPECT_EQ(tally.wrong(), 0u);
}

TEST(PortableSimdArm, MinMaxNumberMatchesFMINNMAndFMAXNMInSingle) {
    minMaxAgainstArm<float>("minmax32", 23);
}

TEST(PortableSimdArm, MinMaxNumberMatchesFMINNMAndFMAXNMInDouble) {
    minMaxAgainstArm<double>("minmax64", 24);
}

TEST(PortableSimdArm, SingleVectorsMatchArmArithmetic) {
    const std::uint64_t count = std::uint64_t{1} << 20;
    Reference arm;
    if (auto skip = arm.start("vec32", false, 25, count); !skip.empty()) GTEST_SKIP() << skip;
    Sampler sampler(25);
    Tally tally;
    for (std::uint64_t i = 0; i < count && arm.ok(); ++i) {
        Simd3<float> a, b, t;
        // Nine draws a round, a then b then t, each from x to z. Changing this order changes which
        // inputs our side uses for each result.
        for (float* c : {&a.x, &a.y, &a.z, &b.x, &b.y, &b.z, &t.x, &t.y, &t.z})
            *c = sampler.sample32();
        // From here on each round reads 13 floats in a fixed order: dot, length, three each for
        // cross, mix and normalize, then distance and the minimum. A new comparison needs its
        // counterpart at the same place in the C program.
        tally.same(S::dot(a, b), arm.read<float>(), "dot", i);
        tally.same(S::length(a), arm.read<float>(), "length", i);
        Simd3<float> cross = S::cross(a, b), mix = S::mix(a, b, t), unit = S::normalize(a);
        for (float ours : {cross.x, cross.y, cross.z})
            tally.same(ours, arm.read<float>(), "cross", i);
        for (float ours : {mix.x, mix.y, mix.z})
            tally.same(ours, arm.read<float>(), "mix", i);
        for (float ours : {unit.x, unit.y, unit.z})
            tally.same(ours, arm.read<float>(), "normalize", i);
        tally.same(S::distance(a, b), arm.read<float>(), "distance", i);
        // Read even when a holds a NaN and the comparison is left out, to keep the stream in step.
        float lo = arm.read<float>();
        // Without NaNs the minimum is fully determined, so it is compared exactly, down to the
        // sign of a zero.
        if (!std::isnan(a.x) && !std::isnan(a.y) && !std::isnan(a.z))
            tally.exact(S::reduceMin(a), lo, "reduceMin", i);
    }
    EXPECT_TRUE(arm.ok());
    EXPECT_EQ(tally.wrong(), 0u);
}

TEST(PortableSimdArm, DoubleVectorsMatchArmArithmetic) {
    const std::uint64_t count = std::uint64_t{1} << 20;
    Reference arm;
    if (auto skip = arm.start("vec64", false, 26, count); !skip.empty()) GTEST_SKIP() << skip;
    Sampler sampler(26);
    Tally tally;
    for (std::uint64_t i = 0; i < count && arm.ok(); ++i) {
        // Each round uses 18 generator outputs, two per component, and reads 12 doubles. There is
        // no distance or minimum here; the round ends with the planar cross product.
        Simd3<double> a, b, t;
        for (double* c : {&a.x, &a.y, &a.z, &b.x, &b.y, &b.z, &t.x, &t.y, &t.z})
            *c = sampler.sample64();
        tally.same(S::dot(a, b), arm.read<double>(), "dot", i);
        tally.same(S::length(a), arm.read<double>(), "length", i);
        Simd3<double> cross = S::cross(a, b), mix = S::mix(a, b, t), unit = S::normalize(a);
        for (double ours : {cross.x, cross.y, cross.z})
            tally.same(ours, arm.read<double>(), "cross", i);
        for (double ours : {mix.x, mix.y, mix.z})
            tally.same(ours, arm.read<double>(), "mix", i);
        for (double ours : {unit.x, unit.y, unit.z})
            tally.same(ours, arm.read<double>(), "normalize", i);
        // Only z is read and compared, so the planar cross product takes one double from the
        // stream, not three.
        tally.same(S::cross(Simd2<double>{a.x, a.y}, Simd2<double>{b.x, b.y}).z, arm.read<double>(), "cross2",
                   i);
    }
    EXPECT_TRUE(arm.ok());
    EXPECT_EQ(tally.wrong(), 0u);
}
