/*
 * Checks the binary payload of a rider's state and the conversions for lane, send stamp, age and
 * flags. Payloads are compared both ways with ones packed by python, using fullState as the shared
 * fixture. Writer and reader differ in strictness: encoded() writes any float bits, while
 * fromBytes refuses values out of range, so a test can encode a bad state and watch it being
 * rejected. The payload carries no marker for the optional stamp; its length alone tells.
 */
#include "RovanWire/RiderState.hpp"
#include "tests/RovanWire/WireVectors.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace rovanwire;
using voveravu::Bytes;
using voveravu::ByteView;

namespace {

// The same values as FULL in wire_vectors.py.
RiderState fullState() {
    RiderState st;
    // Four different bytes, so a wrong byte order cannot go unnoticed. The extremes below, such as
    // 65535 and -128, likewise expose a wrong width or sign.
    st.seq = 0xDEADBEEF;
    st.map = 200;
    st.mode = 5;
    st.ready = true;
    st.race = ~0ULL;
    st.lap = 65535;
    st.line = -128;
    st.s = 123.25f;
    st.progress = -99999.5f;
    st.speed = 11.1f;
    st.power = 2000;
    st.cadence = 95;
    st.lane = -20;
    st.flags = RiderState::Flags{0xA5};
    st.matches = 17;
    st.raceTime = 3600.75f;
    // The largest stamp is an ordinary value, not a sign for "no stamp"; only an empty optional
    // means that.
    st.sentAt = 0xFFFFFFFF;
    return st;
}

float floatOfBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

constexpr float fNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float fInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(RiderState, PayloadsMatchPythonStructBothWays) {
    const auto& v = wire_test::vectors();
    if (v.empty()) GTEST_SKIP() << "/usr/bin/python3 is needed for the independent payloads";

    RiderState unstamped = fullState();
    unstamped.sentAt.reset();
    RiderState nonFinite;
    nonFinite.seq = 7;
    // A NaN with an extra payload bit; raceTime below gets one with the sign bit set. A writer
    // that replaced NaNs with a standard one would change these bits.
    nonFinite.s = floatOfBits(0x7FC00001);
    nonFinite.speed = fInf;
    nonFinite.raceTime = floatOfBits(0xFFC00000);

    EXPECT_EQ(RiderState{}.encoded(), v.at("state_default"));
    EXPECT_EQ(fullState().encoded(), v.at("state_full"));
    EXPECT_EQ(unstamped.encoded(), v.at("state_unstamped"));
    EXPECT_EQ(nonFinite.encoded(), v.at("state_nan")) << "float bits must travel as they are";

    EXPECT_EQ(RiderState::fromBytes(v.at("state_default")), RiderState{});
    EXPECT_EQ(RiderState::fromBytes(v.at("state_full")), fullState());
    EXPECT_EQ(RiderState::fromBytes(v.at("state_unstamped")), unstamped);
    // Bytes beyond the known fields are ignored, so a longer payload still reads as the same
    // state.
    EXPECT_EQ(RiderState::fromBytes(v.at("state_long")), fullState());
    EXPECT_EQ(RiderState::fromBytes(v.at("state_nan")), std::nullopt);
    EXPECT_EQ(RiderState::fromBytes(v.at("state_ninf_progress")), std::nullopt);
}

TEST(RiderState, LengthAloneTellsTheStamp) {
    const Bytes stamped = fullState().encoded();
    // The odd offset also means that multi-byte fields do not start at aligned addresses, so the
    // reader cannot depend on alignment.
    Bytes padded(5, 0xEE); // the state starts 5 bytes into a larger buffer
    padded.insert(padded.end(), stamped.begin(), stamped.end());
    padded.resize(5 + 60, 0x99);
    const ByteView inside = ByteView(padded).subspan(5);

    const struct {
        std::size_t length;
        std::optional<std::uint32_t> sentAt;
    } cases[] = {{39, std::nullopt}, {42, std::nullopt}, {43, 0xFFFFFFFF}, {60, 0xFFFFFFFF}};
    // 39 bytes hold a state without its stamp and 43 add the four stamp bytes. At 42 the stamp is
    // incomplete: it counts as absent, and the rest is still read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const auto st = RiderState::fromBytes(inside.first(c.length));
        ASSERT_TRUE(st);
        RiderState expected = fullState();
        expected.sentAt = c.sentAt;
        EXPECT_EQ(*st, expected);
    }
    EXPECT_EQ(RiderState::fromBytes(inside.first(38)), std::nullopt);
    EXPECT_EQ(RiderState::fromBytes(ByteView{}), std::nullopt);
}

TEST(RiderState, ModeByteCarriesReadyInItsTopBit) {
    // Seven bits remain for the mode, and its own top bit is dropped. Mode 0x85 with ready false
    // is written as 0x05, so it cannot pass for a ready rider in mode 5.
    const struct {
        std::uint8_t mode;
        bool ready;
        std::uint8_t byte;
    } cases[] = {
        {0x85, true, 0x85}, {0x85, false, 0x05}, {5, true, 0x85}, {10, false, 0x0A}, {0x7F, true, 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        RiderState st;
        st.mode = c.mode;
        st.ready = c.ready;
        const Bytes bytes = st.encoded();
        EXPECT_EQ(bytes[5], c.byte);
        const auto back = RiderState::fromBytes(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->mode, c.byte & 0x7F);
        EXPECT_EQ(back->ready, c.ready);
    }
}

TEST(RiderState, ReaderRefusesFloatsOutsideTheirRanges) {
    enum Field { s, progress, speed, raceTime };
    // The limits themselves are refused. 99999992 is the nearest float below 1e8, where floats lie
    // 8 apart, and 9999999 is the nearest below 1e7.
    const struct {
        Field field;
        float value;
        bool taken;
    } cases[] = {
        {speed, -1.0f, false},
        {speed, 200.0f, false},
        {speed, -0.999f, true},
        {speed, 199.99f, true},
        {s, 1e8f, false},
        {s, -1e8f, false},
        {s, 99999992.0f, true},
        {progress, 1e8f, false},
        {progress, -99999992.0f, true},
        {raceTime, -9999999.0f, true},
        {raceTime, 1e7f, false},
        {raceTime, -1e7f, false},
        {s, fNaN, false},
        {progress, -fNaN, false},
        {speed, fNaN, false},
        {raceTime, fNaN, false},
        {s, fInf, false},
        {progress, -fInf, false},
        {speed, fInf, false},
        {raceTime, -fInf, false},
        {speed, -0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.field) << " = " << c.value);
        // The conditional below yields the chosen member itself, not a copy, so the assignment
        // lands in that one field and the others keep their valid defaults.
        RiderState st;
        (c.field == s          ? st.s
         : c.field == progress ? st.progress
         : c.field == speed    ? st.speed
                               : st.raceTime) = c.value;
        EXPECT_EQ(RiderState::fromBytes(st.encoded()).has_value(), c.taken);
    }
}

TEST(RiderState, AcrossAndLaneIndex) {
    // One lane step is 0.1 m. 0.35 m gives 3.5 steps and rounds away from zero to 4; results
    // outside -128 to 127 are clamped, and NaN becomes 0.
    const struct {
        float metres;
        std::int8_t lane;
    } writes[] = {{0.35f, 4},   {-0.35f, -4},   {20.0f, 127}, {-20.0f, -128}, {0.04f, 0},  {0.05f, 1},
                  {12.7f, 127}, {-12.8f, -128}, {1e30f, 127}, {fNaN, 0},      {fInf, 127}, {-fInf, -128}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.metres);
        RiderState st;
        st.setAcross(w.metres);
        EXPECT_EQ(st.lane, w.lane);
    }
    RiderState four;
    four.lane = 4;
    EXPECT_FLOAT_EQ(four.across(), 0.4f);

    // A lane index spans 16 steps, or 1.6 m, centred on 0: 7 is still index 0, 8 is index 1 and 24
    // is index 2. Anything further out stays at 2 or -2.
    const struct {
        std::int8_t lane;
        int index;
    } lanes[] = {{0, 0}, {7, 0}, {8, 1}, {-8, -1}, {23, 1}, {24, 2}, {127, 2}, {-128, -2}, {-24, -2}};
    for (const auto& l : lanes) {
        SCOPED_TRACE(int(l.lane));
        RiderState st;
        st.lane = l.lane;
        EXPECT_EQ(st.laneIndex(), l.index);
    }
}

TEST(RiderState, StampIsMillisecondsInThirtyTwoBits) {
    // Seconds become rounded milliseconds, of which the low 32 bits are kept: 4294967.296 s is
    // 2^32 ms and gives 0, and -0.001 s is -1 ms and gives 0xFFFFFFFF. Values that are not finite
    // or too large for the guard give 0.
    const struct {
        double seconds;
        std::uint32_t stamp;
    } cases[] = {
        {1.0005, 1001},
        {4294967.296, 0},
        {4294967.297, 1},
        {0.0, 0},
        {-0.001, 0xFFFFFFFF},
        {-0.0015, 0xFFFFFFFE}, // half away from zero
        {1.7e9, static_cast<std::uint32_t>(1'700'000'000'000ULL)},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {9e15, 0}, // 9e18 ms: beyond the guard
        {-9e15, 0},
        {8.9e15, static_cast<std::uint32_t>(8'900'000'000'000'000'000ULL)},
        {1e300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(RiderState::stamp(c.seconds), c.stamp);
    }
}

TEST(RiderState, AgeWindowAroundTheReceiversClock) {
    const double now = 1'700'000'000.0;
    const std::uint32_t S = RiderState::stamp(now);
    // A stamp up to 150 ms ahead of the receiver counts as age 0, and one up to 5000 ms behind
    // gives its age; others give none. Unsigned arithmetic wraps, so these offsets hold for any S.
    // In the NaN case below, 0 - (2^32 - 1000) wraps to 1000 ms, or 1.0 s.
    const struct {
        std::uint32_t sentAt;
        std::optional<double> age;
    } cases[] = {
        {S, 0.0},        {S + 150, 0.0},           {S + 151, std::nullopt},         {S - 1, 0.001},
        {S - 5000, 5.0}, {S - 5001, std::nullopt}, {S + 0x80000000u, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentAt);
        EXPECT_EQ(RiderState::age(c.sentAt, now), c.age);
    }
    // The stamps wrap: 100 ms after the wrap, a state stamped 100 ms before it is 0.2 s old.
    EXPECT_EQ(RiderState::age(0xFFFFFFFFu - 99, 4294967.296 + 0.1), 0.2);
    // A clock that is not finite counts as stamp 0.
    EXPECT_EQ(RiderState::age(0xFFFFFFFFu - 999, std::nan("")), 1.0);
}

TEST(RiderState, FlagsAreBitsOfOneByte) {
    RiderState::Flags flags = RiderState::Flags::drafting | RiderState::Flags::inPen;
    // Together with the last check this fixes the bits: drafting is 0x01, inPen 0x80 and
    // eliminated 0x40, since 0x81 without drafting plus eliminated gives 0xC0.
    EXPECT_EQ(flags.rawValue, 0x81);
    EXPECT_TRUE(flags.contains(RiderState::Flags::inPen));
    EXPECT_FALSE(flags.contains(RiderState::Flags::finished));
    flags.remove(RiderState::Flags::drafting);
    flags.insert(RiderState::Flags::eliminated);
    EXPECT_EQ(flags.rawValue, 0xC0);
}
