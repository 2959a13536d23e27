/*
 * Checks how a ride becomes a proof, how a rating that carries such a proof is judged and put on
 * the wire, and how ratings are summed up. Two judgements are kept apart: plausible means that the
 * fields are within their bounds, while qualifying also asks for a real enough ride. A rating
 * needs a plausible proof but not a qualifying one. Decoding is a third, looser step that looks at
 * members and their types, so a decoded message still has to be asked whether it is plausible.
 */
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/Plausible.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace rovancore;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// Has the form that plausibility asks of samples: 64 lowercase hex digits.
const std::string digest(64, 'a');

// The build stops here if either message type no longer satisfies the wire layer's requirement.
static_assert(rovanwire::Plausible<RideProof>);
static_assert(rovanwire::Plausible<RatingMsg>);

// The samples and the time are fixed at plausible values, so a case built with this turns on
// distance, duration and laps.
RideProof proof(double distance, double duration, std::int64_t laps) {
    return RideProof{distance, duration, laps, digest, 1'700'000'000};
}

// Plausible as it stands, with a qualifying proof: 20,000 m in 1800 s is about 11 m/s, over two
// laps. Tests change one field at a time from here.
RatingMsg rating() {
    return RatingMsg{std::string(64, 'f'), "north-loop", 4, 3, 12345, proof(20'000, 1800, 2)};
}

} // namespace

// Making a proof cleans its input instead of failing. Negative or non-finite distances and
// durations become 0, and a lap length that is zero, negative or non-finite gives no laps.
TEST(RideProof, MadeFromARide) {
    struct Case {
        double distance, duration, lapLength, at;
        double wantDistance, wantDuration;
        std::int64_t wantLaps;
        double wantAt;
        const char* why;
    };
    // The lap rows fit whole laps of distance plus one metre: 9999.5 + 1 reaches 10,000 and
    // counts, 9998.9 + 1 does not. Distance and duration are rounded to tenths, 1234.56 to 1234.6,
    // and the time to whole seconds. With a lap length of 1e-300 the quotient is about 1e307, so
    // the cap of 100,000 has to come before any conversion to an integer, which would be undefined
    // for such a value.
    const Case cases[] = {
        {9999.5, 100, 10'000, 0, 9999.5, 100, 1, 0, "one metre of slack counts the lap"},
        {9998.9, 100, 10'000, 0, 9998.9, 100, 0, 0, "short of the slack"},
        {20'000, 100, 0, 0, 20'000, 100, 0, 0, "lap length 0"},
        {20'000, 100, -5, 0, 20'000, 100, 0, 0, "negative lap length"},
        {20'000, 100, notANumber, 0, 20'000, 100, 0, 0, "lap length not a number"},
        {20'000, 100, infinity, 0, 20'000, 100, 0, 0, "infinite lap length"},
        {-50, -5, 1000, 0, 0, 0, 0, 0, "negative distance and duration"},
        {notANumber, notANumber, 1000, 0, 0, 0, 0, 0, "not a number"},
        {infinity, infinity, 1000, 0, 0, 0, 0, 0, "infinite"},
        {1234.56, 12.36, 1e9, 1'700'000'000.5, 1234.6, 12.4, 0, 1'700'000'001, "rounded"},
        {1e7, 10, 1e-300, 0, 1e7, 10, 100'000, 0, "laps capped even past the integer range"},
        {5e6, 10, 1, 0, 5e6, 10, 100'000, 0, "laps capped"},
    };
    // The proof keeps a digest of the samples, not the samples, so every row expects the same
    // text.
    const voveravu::Bytes samples = voveravu::toBytes("abc");
    for (const auto& c : cases) {
        const RideProof p = RideProof::of(c.distance, c.duration, c.lapLength, samples, c.at);
        EXPECT_EQ(p.distance, c.wantDistance) << c.why;
        EXPECT_EQ(p.duration, c.wantDuration) << c.why;
        EXPECT_EQ(p.laps, c.wantLaps) << c.why;
        EXPECT_EQ(p.at, c.wantAt) << c.why;
        EXPECT_EQ(p.samples, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") << c.why;
    }
    // No samples still give a full digest, so the field keeps its 64 digits.
    EXPECT_EQ(RideProof::hash({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The bounds are inclusive: 1e7 for distance and for duration, 100,000 laps, and 1e11 for the
// time. Qualifying further needs 5000 m, at least one lap and at most 30 m/s.
TEST(RideProof, PlausibleAndQualifying) {
    struct Case {
        RideProof proof;
        bool plausible, qualifies;
        const char* why;
    };
    // Both helpers start from a proof that passes both judgements, so the changed field alone
    // decides. These rows show that qualifying includes being plausible: the ride itself is good
    // enough, yet a bad digest or time makes both answers false.
    auto withSamples = [](std::string samples) {
        RideProof p = proof(20'000, 1800, 2);
        p.samples = std::move(samples);
        return p;
    };
    auto withAt = [](double at) {
        RideProof p = proof(20'000, 1800, 2);
        p.at = at;
        return p;
    };
    // Speed is the average over the ride: 5000 m in 60 s is 83 m/s, in 166.7 s it is 29.99. The
    // quotient 5000.0 / 30 has no exact binary form, so the limit must still accept it after
    // rounding. The row without a lap rides at 10 m/s for 1000 km and fails on laps alone.
    const Case cases[] = {
        {proof(20'000, 1800, 2), true, true, "an ordinary ride"},
        {proof(5000, 60, 1), true, false, "83 m/s is too fast"},
        {proof(5000, 166.7, 1), true, true, "just under 30 m/s"},
        {proof(5000, 5000.0 / 30, 1), true, true, "exactly 30 m/s"},
        {proof(4999.9, 600, 1), true, false, "short of 5000 m"},
        {proof(6000, 59.9, 1), true, false, "59.9 s"},
        {proof(1e6, 1e5, 0), true, false, "no lap, however long"},
        {proof(-0.0, 0, 0), true, false, "negative zero is zero"},
        {proof(0, 0, 0), true, false, "0/0 never qualifies"},
        {proof(1e7, 1e7, 100'000), true, true, "every bound inclusive"},
        {proof(1e7 + 0.1, 1e6, 1), false, false, "distance too far"},
        {proof(-0.1, 100, 1), false, false, "negative distance"},
        {proof(notANumber, 100, 1), false, false, "distance not a number"},
        {proof(100, infinity, 1), false, false, "infinite duration"},
        {proof(100, 1e7 + 1, 1), false, false, "duration too long"},
        {proof(20'000, 1800, -1), false, false, "negative laps"},
        {proof(20'000, 1800, 100'001), false, false, "too many laps"},
        {withAt(1e11), true, true, "latest time"},
        {withAt(1e11 + 1), false, false, "time too late"},
        {withAt(-1), false, false, "time before 1970"},
        {withAt(notANumber), false, false, "time not a number"},
        {withSamples(std::string(64, 'A')), false, false, "capital digits"},
        {withSamples(std::string(63, 'a')), false, false, "63 digits"},
        {withSamples(std::string(65, 'a')), false, false, "65 digits"},
        {withSamples(std::string(63, 'a') + "g"), false, false, "not hex"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.proof.isPlausible(), c.plausible) << c.why;
        EXPECT_EQ(c.proof.qualifies(), c.qualifies) << c.why;
    }
}

TEST(RatingMsg, Plausibility) {
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(RatingMsg&);
        bool plausible;
        const char* why;
    };
    // A route has 2 to 40 bytes, no capitals and no hyphen in front. With a duration of 10 s the
    // proof means 2000 m/s, which can't qualify but is within the field bounds, so the message
    // stays plausible; laps of -1 break the proof's own bounds and so the message's.
    const Case cases[] = {
        {[](RatingMsg&) {}, true, "as made"},
        {[](RatingMsg& m) { m.stars = 0; }, false, "0 stars"},
        {[](RatingMsg& m) { m.stars = 6; }, false, "6 stars"},
        {[](RatingMsg& m) { m.stars = 1; }, true, "1 star"},
        {[](RatingMsg& m) { m.stars = 5; }, true, "5 stars"},
        {[](RatingMsg& m) { m.rides = 0; }, false, "no rides"},
        {[](RatingMsg& m) { m.rides = 100'001; }, false, "too many rides"},
        {[](RatingMsg& m) { m.rides = 100'000; }, true, "most rides"},
        {[](RatingMsg& m) { m.route = "-loop"; }, false, "route begins with a hyphen"},
        {[](RatingMsg& m) { m.route = "a"; }, false, "one-character route"},
        {[](RatingMsg& m) { m.route = "ab"; }, true, "two-character route"},
        {[](RatingMsg& m) { m.route = std::string(40, 'r'); }, true, "40-byte route"},
        {[](RatingMsg& m) { m.route = std::string(41, 'r'); }, false, "41-byte route"},
        {[](RatingMsg& m) { m.route = "North"; }, false, "capital in the route"},
        {[](RatingMsg& m) { m.map = std::string(64, 'F'); }, false, "capital map id"},
        {[](RatingMsg& m) { m.map = std::string(63, 'f'); }, false, "short map id"},
        {[](RatingMsg& m) { m.proof.duration = 10; }, true, "a proof that does not qualify"},
        {[](RatingMsg& m) { m.proof.laps = -1; }, false, "implausible proof"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that one edit doesn't carry over into the next.
        RatingMsg m = rating();
        c.edit(m);
        EXPECT_EQ(m.isPlausible(), c.plausible) << c.why;
    }
}

TEST(RatingMsg, JSONForm) {
    const RatingMsg m = rating();
    const voveravu::Bytes body = rovanwire::JSONWire::encode(m);
    // The text is compared byte for byte: members in alphabetical order at both levels, no spaces,
    // and whole doubles written without a fraction or an exponent.
    EXPECT_EQ(
        std::string(body.begin(), body.end()),
        R"({"map":")" + std::string(64, 'f') +
            R"(","pow":12345,"proof":{"at":1700000000,"distance":20000,"duration":1800,"laps":2,"samples":")" +
            digest + R"("},"rides":3,"route":"north-loop","stars":4})");
    EXPECT_EQ(rovanwire::JSONWire::decode<RatingMsg>(body), m);

    // Members come in another order here, and "m", "r" and "s" are too short to be plausible, yet
    // this decodes. The nonce is the largest 64-bit value; read through a double it would become
    // 18446744073709551616.
    const std::string good =
        R"({"map":"m","route":"r","stars":1,"rides":1,"pow":18446744073709551615,"x":[],)"
        R"("proof":{"distance":1.5,"duration":2,"laps":3,"samples":"s","at":4}})";
    const auto read = rovanwire::JSONWire::decode<RatingMsg>(voveravu::toBytes(good));
    ASSERT_TRUE(read) << "unknown members are ignored";
    EXPECT_EQ(read->pow, 18446744073709551615ULL);
    EXPECT_EQ(read->proof.distance, 1.5);

    struct Case {
        std::string from, to;
        const char* why;
    };
    // Each row spoils one member of the good text. Where a member is removed, a comma goes with
    // it, so the text is still valid JSON and the refusal comes from the missing member.
    const Case refused[] = {
        {R"(,"at":4)", "", "the proof lacks at"},
        {R"("at":4)", R"("at":"4")", "at is a text"},
        {R"("at":4)", R"("at":null)", "at is null"},
        {R"("laps":3)", R"("laps":3.5)", "laps not whole"},
        {R"("stars":1)", R"("stars":true)", "stars a truth value"},
        {R"("pow":18446744073709551615)", R"("pow":-1)", "negative nonce"},
        {R"("pow":18446744073709551615)", R"("pow":18446744073709551616)", "nonce beyond 64 bits"},
        {R"("route":"r",)", "", "no route"},
        {R"("map":"m")", R"("map":7)", "map a number"},
    };
    for (const auto& c : refused) {
        std::string text = good;
        const auto at = text.find(c.from);
        // If the text weren't found, the replace below would throw on npos rather than name the
        // row.
        ASSERT_NE(at, std::string::npos) << c.why;
        text.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(rovanwire::JSONWire::decode<RatingMsg>(voveravu::toBytes(text))) << c.why;
    }
}

TEST(RatingTally, FiguresMeanScoreAndRounding) {
    // Without ratings the mean is 0, with no division by the count, while the score starts at 3.
    // Both scores here fit three added ratings of 3 stars: 9 / 3 = 3.0, and with one rating of 5,
    // (9 + 5) / 4 = 3.5.
    RatingTally::Figures none;
    EXPECT_EQ(none.mean(), 0);
    EXPECT_EQ(none.score(), 3.0);
    const RatingTally::Figures one{1, 5, 1, {0, 0, 0, 0, 1}, 3};
    EXPECT_EQ(one.mean(), 5);
    EXPECT_EQ(one.score(), 3.5);

    EXPECT_EQ(RatingTally::rounded(3.14159), 3.14);
    // 0.125 is exact in binary, so this is a true tie between 0.12 and 0.13. Ties go away from
    // zero, on the negative side too.
    EXPECT_EQ(RatingTally::rounded(0.125), 0.13);
    EXPECT_EQ(RatingTally::rounded(-0.125), -0.13);
    // Non-finite values become 0.
    EXPECT_EQ(RatingTally::rounded(infinity), 0);
    EXPECT_EQ(RatingTally::rounded(notANumber), 0);
    // This is far beyond the 64-bit integers, so rounding can't pass through one; the value must
    // come back unchanged.
    EXPECT_EQ(RatingTally::rounded(1e300), 1e300) << "no overflow to infinity";
}
