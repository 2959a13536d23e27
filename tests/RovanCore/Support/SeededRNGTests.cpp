/*
 * Pins down the exact numbers SeededRNG draws and how many 64-bit outputs each draw uses up. Many
 * tests run two generators from the same state: one makes the draw under test, the other takes raw
 * outputs, from which the expected value and final state() follow. givingNext supplies a generator
 * whose next output is a chosen number, so that rejections and range ends can be reached on
 * purpose. The last test instead sends a table of cases to a Python script and compares its
 * answers line by line with the draws made here.
 */
#include "RovanCore/Support/SeededRNG.hpp"

#include "tests/Common/SeededOutputs.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using rovancore::SeededRNG;
using rovantest::givingNext;

namespace {

// Wide enough for the full product of two 64-bit numbers, whose upper half is the expected bounded
// draw. __extension__ keeps pedantic builds from warning about the non-standard type.
__extension__ typedef unsigned __int128 U128;

constexpr std::uint64_t two53 = std::uint64_t{1} << 53;
constexpr std::int64_t minInt = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();

} // namespace

// java.util.SplittableRandom(seed).nextLong(), the first six outputs (OpenJDK 17).
TEST(SeededRNG, IsThePublishedSequenceOneStepAhead) {
    struct Case {
        std::uint64_t seed;
        std::uint64_t published[6];
    };
    const Case cases[] = {
        {0,
         {16294208416658607535ULL, 7960286522194355700ULL, 487617019471545679ULL, 17909611376780542444ULL,
          1961750202426094747ULL, 6038094601263162090ULL}},
        {1,
         {10451216379200822465ULL, 13757245211066428519ULL, 17911839290282890590ULL, 8196980753821780235ULL,
          8195237237126968761ULL, 14072917602864530048ULL}},
        {42,
         {13679457532755275413ULL, 2949826092126892291ULL, 5139283748462763858ULL, 6349198060258255764ULL,
          701532786141963250ULL, 16015981125662989062ULL}},
        {1234567,
         {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL, 4593380528125082431ULL,
          16408922859458223821ULL, 7804594928223864054ULL}},
        {18446744073709551615ULL,
         {16490336266968443936ULL, 16834447057089888969ULL, 4048727598324417001ULL, 7862637804313477842ULL,
          13015481187462834606ULL, 15212506146343009075ULL}},
        // The seed whose published first output is 0 (its first state wraps to 0).
        {7046029254386353131ULL,
         {0, 16294208416658607535ULL, 7960286522194355700ULL, 487617019471545679ULL, 17909611376780542444ULL,
          1961750202426094747ULL}},
        {9223372036854775808ULL,
         {5196802822362493915ULL, 14154714916085338130ULL, 7036458801432265024ULL, 6426116064599561977ULL,
          903114586442990803ULL, 5584017301749351935ULL}},
    };
    for (const auto& c : cases) {
        SeededRNG rng(c.seed);
        // The first published output is never produced, so six published numbers give five checks.
        // For seed 0 the first call must return 7960286522194355700, the second number of its row.
        for (int k = 0; k + 1 < 6; ++k)
            EXPECT_EQ(rng.next(), c.published[k + 1]) << "seed " << c.seed << ", output " << k;
    }
    EXPECT_EQ(givingNext(12345).next(), 12345u); // the helper below inverts the mixer
}

TEST(SeededRNG, CopiesReplayTheSameStreamIndependently) {
    SeededRNG a(99);
    // Moves the generator off its starting state, so the copy has to carry the current position
    // and not just the seed.
    a.next();
    const SeededRNG b = a;
    std::vector<std::uint64_t> fromA;
    for (int i = 0; i < 20; ++i)
        fromA.push_back(a.next());
    SeededRNG c = b;
    // Drawing from a must not have moved b; the replay below then shows that c, copied from b,
    // starts where a stood.
    EXPECT_NE(b.state(), a.state());
    for (const auto x : fromA)
        EXPECT_EQ(c.next(), x);
}

TEST(SeededRNG, BoundedDrawsTakeWholeOutputsAndRejectExactly) {
    struct Case {
        const char* why;
        std::uint64_t first, bound;
        bool rejected; // the first output is passed over and the second decides
    };
    // A draw is the upper word of output * bound, and the output is rejected when the lower word
    // is below 2^64 mod bound. For 6 that threshold is 4. 3074457345618258603 * 6 is 2^64 + 2,
    // lower word 2, so it is rejected; 6148914691236517206 * 6 is 2 * 2^64 + 4, so it is accepted
    // and gives 2.
    const Case cases[] = {
        {"bound 1 gives 0 from one output", 0xFFFFFFFFFFFFFFFFULL, 1, false},
        {"a power of two takes the top bits", 0xB000000000000000ULL, 8, false},
        {"bound 6: low word 0 is below the threshold 4", 0, 6, true},
        {"bound 6: low word 2 is below the threshold 4", 3074457345618258603ULL, 6, true},
        {"bound 6: low word 4 is not", 6148914691236517206ULL, 6, false},
        {"bound 2^53 + 1: the top output gives 2^53", ~std::uint64_t{0}, two53 + 1, false},
        {"bound 2^53 + 1: output 0 is rejected", 0, two53 + 1, true},
    };
    for (const auto& c : cases) {
        SeededRNG rng = givingNext(c.first), shadow = givingNext(c.first);
        const std::uint64_t first = shadow.next();
        // The shadow takes a second output only where a rejection is expected. This relies on that
        // second output being accepted.
        const std::uint64_t deciding = c.rejected ? shadow.next() : first;
        const auto expected = static_cast<std::uint64_t>((static_cast<U128>(deciding) * c.bound) >> 64);
        EXPECT_EQ(rng.next(c.bound), expected) << c.why;
        // The value alone could match by chance; equal states show that exactly one or two outputs
        // were used.
        EXPECT_EQ(rng.state(), shadow.state()) << c.why << ": outputs consumed";
    }
    // 0xB is 1011 in binary, so the top three bits are 101, which is 5.
    EXPECT_EQ(givingNext(0xB000000000000000ULL).next(8), 5u);
    EXPECT_EQ(givingNext(~std::uint64_t{0}).next(two53 + 1), two53);

    // The 32-bit draw reads the low 32 bits only; its threshold for 6 is 4 too.
    const std::uint64_t high = 0xDEADBEEF00000000ULL;
    // 715827883 * 6 is 2^32 + 2, whose low half 2 is below the threshold, so low2 has to draw
    // again. 1431655766 * 6 is 2 * 2^32 + 4, which is accepted and gives 2. The high bits are set
    // to show that they play no part.
    SeededRNG low2 = givingNext(high | 715827883), low4 = givingNext(high | 1431655766);
    SeededRNG after2 = givingNext(high | 715827883);
    after2.next();
    // Drawing from a temporary copy looks at the second output without moving after2, which is
    // stepped past it only after the comparison.
    const std::uint64_t second = SeededRNG(after2).next();
    EXPECT_EQ(low2.next32(6), static_cast<std::uint32_t>((second & 0xFFFFFFFF) * 6 >> 32));
    after2.next();
    EXPECT_EQ(low2.state(), after2.state());
    EXPECT_EQ(low4.next32(6), static_cast<std::uint32_t>(1431655766ULL * 6 >> 32));
}

TEST(SeededRNG, FloatingDrawsHitTheirEndsExactly) {
    // Closed: a bounded draw of 2^53 gives hi itself, 0 gives lo.
    EXPECT_EQ(givingNext(~std::uint64_t{0}).uniformClosed(200, 380), 380.0);
    // The output is 1 rather than 0 because 0 would be rejected for the bound 2^53 + 1. With 1 the
    // lower word is 2^53 + 1, above the threshold, and the upper word is 0.
    EXPECT_EQ(givingNext(1).uniformClosed(200, 380), 200.0);
    // Equal ends are valid for the closed draw, while the half-open one refuses them as empty.
    EXPECT_EQ(givingNext(~std::uint64_t{0}).uniformClosed(0.3, 0.3), 0.3);
    // Half-open: when rounding lands on hi the next output is used. On [1, 1 + ulp) every unit of
    // at least a half rounds to hi (ties go to the even lo).
    const double one = 1, next = std::nextafter(1.0, 2.0);
    // The unit is 1 - 2^-53, and that fraction of one ulp added to 1 rounds up to hi, so the first
    // output has to be passed over. The half-open draw uses the low 53 bits, unlike unit() below,
    // which uses the top ones.
    SeededRNG rounding = givingNext(0x7FFFFFFFFFFFFFULL), shadow = rounding; // low 53 bits all ones
    EXPECT_EQ(rounding.uniform(one, next), one);
    shadow.next();
    // Checks the premise of the test on a copy: the second output's unit must be below a half, or
    // it would round to hi as well and a third output would be needed.
    EXPECT_LT(SeededRNG(shadow).next() & (two53 - 1), two53 / 2)
        << "the seed must make the second land on lo";
    // The second step accounts for the output that was accepted, so the states agree only if
    // exactly two were used.
    shadow.next();
    EXPECT_EQ(rounding.state(), shadow.state());
    EXPECT_EQ(givingNext(0).uniform(-5, 5), -5.0);
    EXPECT_EQ(givingNext(0).uniformFloat(-5, 5), -5.0f);
    // The unit draw takes the top 53 bits: the low eleven never count.
    EXPECT_EQ(givingNext(0x7FF).unit(), 0.0);
    // The 53 bits are all ones, giving (2^53 - 1) / 2^53, the largest value the draw can return;
    // it never reaches 1.
    EXPECT_EQ(givingNext(~std::uint64_t{0}).unit(), 1 - 0x1p-53);
    EXPECT_EQ(givingNext(std::uint64_t{1} << 63).unit(), 0.5);
}

TEST(SeededRNG, RefusesArgumentsOutsideTheDomainWithoutDrawing) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    SeededRNG rng(3);
    // Compared again at the end: a refused call must leave the state alone, or a caught exception
    // would shift all later draws.
    const auto before = rng.state();
    EXPECT_THROW(rng.next(0), std::invalid_argument);
    EXPECT_THROW(rng.next32(0), std::invalid_argument);
    EXPECT_THROW(rng.index(0), std::invalid_argument);
    std::vector<int> empty;
    EXPECT_THROW(rng.element(empty), std::invalid_argument);
    // A half-open range with equal ends holds nothing and is refused. The closed form is tested
    // only with reversed ends, as 4 to 4 would hold one value.
    EXPECT_THROW(rng.inRange(4, 4), std::invalid_argument);
    EXPECT_THROW(rng.inRange(5, 4), std::invalid_argument);
    EXPECT_THROW(rng.inClosedRange(5, 4), std::invalid_argument);
    // Besides empty, reversed and non-finite ranges, the table has one with finite ends whose
    // width, 2e308, overflows to infinity, and one from -0.0 to 0.0, which compare equal and so
    // leave nothing between them.
    for (const auto& [lo, hi] : {std::pair{1.0, 1.0},
                                 {2.0, 1.0},
                                 {0.0, inf},
                                 {-inf, 0.0},
                                 {nan, 1.0},
                                 {-1e308, 1e308},
                                 {-0.0, 0.0}}) {
        EXPECT_THROW(rng.uniform(lo, hi), std::invalid_argument) << lo << " " << hi;
        // The closed draw is valid for the two rows with equal ends, {1, 1} and {-0.0, 0.0}. They
        // are left out here, since a successful draw could move the state checked at the end. !(lo
        // <= hi) is also true for NaN.
        if (!(lo <= hi) || !std::isfinite(hi - lo)) {
            EXPECT_THROW(rng.uniformClosed(lo, hi), std::invalid_argument) << lo << " " << hi;
        }
    }
    // The width 6e38 would fit a double but is beyond the largest float, about 3.4e38, so the
    // limit is that of single precision.
    EXPECT_THROW(rng.uniformFloat(-3e38f, 3e38f), std::invalid_argument);
    EXPECT_THROW(rng.uniformClosedFloat(-3e38f, 3e38f), std::invalid_argument);
    EXPECT_THROW(rng.uniformClosedFloat(2, 1), std::invalid_argument);
    EXPECT_EQ(rng.state(), before);
}

TEST(SeededRNG, IntegerRangesWorkOnBitPatterns) {
    // lo + a draw below the width: -2 ... 2 is -2 + a draw below 5.
    SeededRNG a(11), b(11);
    EXPECT_EQ(a.inClosedRange(-2, 2), -2 + static_cast<std::int64_t>(b.next(5)));
    // Every 64-bit integer: one raw output, read as signed.
    SeededRNG c(11), d(11);
    // The width here is 2^64, which wraps to 0 in 64 bits and can't serve as a bound, so this
    // range needs its own path.
    EXPECT_EQ(c.inClosedRange(minInt, maxInt), static_cast<std::int64_t>(d.next()));
    EXPECT_EQ(c.state(), d.state());
    // The widest half-open range wraps its width without overflow.
    SeededRNG e(12), f(12);
    // The width is 2^64 - 1, still a usable bound. The sum is formed unsigned because minInt plus
    // a large draw would not be valid as a signed addition of the same two numbers.
    EXPECT_EQ(e.inRange(minInt, maxInt),
              static_cast<std::int64_t>(static_cast<std::uint64_t>(minInt) + f.next(~std::uint64_t{0})));
    const std::vector<char> letters{'x', 'y', 'z'};
    SeededRNG g(13), h(13);
    // Picking an element costs the same as one draw below the size, here 3.
    EXPECT_EQ(g.element(letters), letters[h.next(3)]);
}

// Every draw against a model on Python's big integers and doubles, on a table of seeds, bounds
// and ranges chosen to reach rejections, wrap-around and rounding onto the upper end; the doubles
// include results a fused multiply-add would change, so a build with contraction on fails here.
TEST(SeededRNG, DrawsMatchABigIntegerModel) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // A fixed seed makes the extra seeds and bounds the same on every run, so a mismatch can be
    // reproduced.
    voveravu::SplitMix64 pick(2024);
    std::vector<std::uint64_t> seeds{0, 1, ~std::uint64_t{0}, 7046029254386353131ULL};
    for (int i = 0; i < 12; ++i)
        seeds.push_back(pick.next());
    std::vector<std::uint64_t> bounds64{1,
                                        2,
                                        3,
                                        6,
                                        7,
                                        8,
                                        1000,
                                        0xFFFFFFFFULL,
                                        0x100000000ULL,
                                        0x100000001ULL,
                                        two53 + 1,
                                        (std::uint64_t{1} << 62) + 1,
                                        (std::uint64_t{1} << 63) - 1,
                                        std::uint64_t{1} << 63,
                                        (std::uint64_t{1} << 63) + 1,
                                        3 * (std::uint64_t{1} << 62),
                                        ~std::uint64_t{0} - 1,
                                        ~std::uint64_t{0}};
    // The shift of 0 to 63 spreads the bounds over all magnitudes; unshifted outputs would nearly
    // all be close to 2^64.
    for (int i = 0; i < 6; ++i)
        bounds64.push_back(pick.next() >> (pick.next() % 64));
    std::vector<std::uint64_t> bounds32{
        1, 2, 3, 6, 7, 65537, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xC0000000, 0xFFFFFFFE, 0xFFFFFFFF};
    // Setting the lowest bit rules out a bound of 0, which next32 refuses by throwing.
    for (int i = 0; i < 4; ++i)
        bounds32.push_back(static_cast<std::uint32_t>(pick.next()) | 1);
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {-2, 2},   {0, 1}, {-5, 5}, {minInt, maxInt}, {minInt, 0}, {-1, maxInt}, {maxInt - 1, maxInt},
        {-1000, 7}};
    const double dmin = std::numeric_limits<double>::denorm_min();
    // Each range must have lo below hi and a finite width, as uniform throws otherwise: -8e307 to
    // 8e307 is 1.6e308 wide, just within a double. From 0 to dmin the only value allowed is 0, so
    // whatever rounds up to dmin must be drawn again.
    const std::pair<double, double> doubleRanges[] = {
        {0, 1},     {0.3, 1.2},      {0.86, 0.95},
        {200, 380}, {-8e307, 8e307}, {1, std::nextafter(1.0, 2.0)},
        {0, dmin},  {-1.5, -0.25},   {1e-300, 3e-300},
        {-7, 1e15}, {0.1, 0.7}};
    const std::pair<float, float> floatRanges[] = {
        {0, 1},         {1, std::nextafter(1.0f, 2.0f)},
        {-3.5f, 2.25f}, {0, std::numeric_limits<float>::denorm_min()},
        {0.1f, 0.7f},   {-1e30f, 1e30f}};

    struct Case {
        std::string kind;
        std::uint64_t seed;
        std::string a, b;
    };
    std::vector<Case> cases;
    // Floating values travel as the decimal form of their bit pattern, so no digits are lost in
    // printing or parsing and results are compared bit for bit.
    const auto bits = [](auto x) {
        if constexpr (sizeof x == 8)
            return std::to_string(std::bit_cast<std::uint64_t>(x));
        else
            return std::to_string(std::bit_cast<std::uint32_t>(x));
    };
    for (const auto seed : seeds) {
        for (const auto n : bounds64) {
            // The "0" fills the unused second argument, so that each line sent to the model has
            // the same five fields.
            cases.push_back({"u64", seed, std::to_string(n), "0"});
            if (n <= 64) cases.push_back({"index", seed, std::to_string(n), "0"});
        }
        for (const auto n : bounds32)
            cases.push_back({"u32", seed, std::to_string(n), "0"});
        for (const auto& [lo, hi] : ranges) {
            cases.push_back({"range", seed, std::to_string(lo), std::to_string(hi)});
            cases.push_back({"closed", seed, std::to_string(lo), std::to_string(hi)});
        }
        for (const auto& [lo, hi] : doubleRanges) {
            cases.push_back({"double", seed, bits(lo), bits(hi)});
            cases.push_back({"closedDouble", seed, bits(lo), bits(hi)});
        }
        for (const auto& [lo, hi] : floatRanges)
            cases.push_back({"float", seed, bits(lo), bits(hi)});
    }

    constexpr int perCase = 40;
    std::string input, ours;
    for (const auto& c : cases) {
        input += c.kind + " " + std::to_string(c.seed) + " " + c.a + " " + c.b + " " +
                 std::to_string(perCase) + "\n";
        // Each case starts afresh from its seed, so a mismatch in one doesn't spread to the next.
        // Within a case the 40 draws share one generator, and a wrong number of outputs used shows
        // up in later draws.
        SeededRNG rng(c.seed);
        std::string line;
        for (int i = 0; i < perCase; ++i) {
            if (i) line += ' ';
            if (c.kind == "u64")
                line += std::to_string(rng.next(std::stoull(c.a)));
            else if (c.kind == "index")
                line += std::to_string(rng.index(std::stoull(c.a)));
            else if (c.kind == "u32")
                line += std::to_string(rng.next32(static_cast<std::uint32_t>(std::stoull(c.a))));
            else if (c.kind == "range")
                line += std::to_string(rng.inRange(std::stoll(c.a), std::stoll(c.b)));
            else if (c.kind == "closed")
                line += std::to_string(rng.inClosedRange(std::stoll(c.a), std::stoll(c.b)));
            else if (c.kind == "double" || c.kind == "closedDouble") {
                const double lo = std::bit_cast<double>(std::stoull(c.a)),
                             hi = std::bit_cast<double>(std::stoull(c.b));
                line += bits(c.kind == "double" ? rng.uniform(lo, hi) : rng.uniformClosed(lo, hi));
            } else {
                // The text is parsed as an unsigned long and narrowed first, because bit_cast
                // needs a source of exactly the size of a float.
                const float lo = std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(c.a)));
                const float hi = std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(c.b)));
                line += bits(rng.uniformFloat(lo, hi));
            }
        }
        // The final state follows the results, so the model also has to agree on how many outputs
        // were used. This line format must match what the script prints.
        ours += line + " | " + std::to_string(rng.state()) + "\n";
    }

    const auto script =
        std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Support/SeededDrawModel.py";
    const auto model = rovantest::runWithInput("/usr/bin/python3 " + script.string(), input);
    // Stops the test here, since the result is dereferenced next.
    ASSERT_TRUE(model);
    // All three streams hold one line per case in the same order and are read in step, which lets
    // a mismatch be shown with the question that caused it.
    std::istringstream theirs(*model), mine(ours), asked(input);
    std::string expected, got, question;
    int mismatches = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::getline(theirs, expected);
        std::getline(mine, got);
        std::getline(asked, question);
        if (expected != got && ++mismatches <= 5)
            ADD_FAILURE() << question << "\n model: " << expected << "\n   ours: " << got;
    }
    EXPECT_EQ(mismatches, 0);
    // After the case lines the model prints one more, a count behind the prefix "fused-differs ".
    // The prefix is 14 characters long, the offset used below, and asserting it first keeps substr
    // and stoi off an unexpected line.
    std::getline(theirs, expected);
    ASSERT_TRUE(expected.starts_with("fused-differs ")) << expected;
    EXPECT_GT(std::stoi(expected.substr(14)), 0) << "the table must include results that fusing would change";
}
