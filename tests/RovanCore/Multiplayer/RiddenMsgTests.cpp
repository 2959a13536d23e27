/*
 * Checks the message that reports a rider's totals on one course: which values are plausible, its
 * exact JSON, the key of its slot and the names a route design is counted under. Most tests start
 * from ridden(), a message that passes, and change one thing at a time. The last test goes from a
 * design in MapLibrary through RiddenMsg::names to a CourseRide, which must end up with the same
 * map and course.
 */
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Rider/CourseLog.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "RovanWire/Plausible.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace rovancore;

namespace {

// If RiddenMsg stopped meeting the concept, the build would break here instead of a test failing.
static_assert(rovanwire::Plausible<RiddenMsg>);

// Days are counted from 1970: 19782 x 86400 = 1709164800, and the proof an hour later gives the
// 1709168400 in the JSON below.
constexpr std::int64_t today = 19'782;

// Plausible in every field: 5 rides, 12 laps, three days, the proof dated today.
RiddenMsg ridden() {
    RideProof proof{20'000, 1800, 2, std::string(64, 'c'), LedgerDay::start(today) + 3600};
    return RiddenMsg{
        "hill-pack", "north-loop", "0123456789abcdef", 5, 12, 240'000, {today, today - 1, today - 7},
        proof,       std::nullopt};
}

} // namespace

TEST(RiddenMsg, Plausibility) {
    struct Case {
        void (*edit)(RiddenMsg&);
        bool plausible;
        const char* why;
    };
    // Between them the rows fix these rules: 1 to 14 days in strictly falling order, no more days
    // than rides, no more rides than laps, and a newest day at most one away from the proof's.
    const Case cases[] = {
        {[](RiddenMsg&) {}, true, "as made"},
        {[](RiddenMsg& m) { m.pow = 7; }, true, "pow plays no part"},
        {[](RiddenMsg& m) { m.days.clear(); }, false, "no days"},
        {[](RiddenMsg& m) {
             m.days = {today, today, today - 1};
         },
         false, "a day repeated"},
        {[](RiddenMsg& m) {
             m.days = {today - 7, today - 1, today};
         },
         false, "rising days"},
        {[](RiddenMsg& m) {
             // Laps rise along with rides because there may not be fewer of them; with the 12 laps
             // of ridden(), 14 rides would be refused.
             m.rides = 14;
             m.laps = 14;
             m.days.clear();
             for (int i = 0; i < 14; ++i)
                 m.days.push_back(today - i);
         },
         true, "14 days, 14 rides"},
        {[](RiddenMsg& m) {
             m.rides = 13;
             m.days.clear();
             for (int i = 0; i < 14; ++i)
                 m.days.push_back(today - i);
         },
         false, "14 days, 13 rides"},
        {[](RiddenMsg& m) {
             // Rides and laps are high enough here that the length of the list is what refuses the
             // row.
             m.rides = 20;
             m.laps = 20;
             m.days.clear();
             for (int i = 0; i < 15; ++i)
                 m.days.push_back(today - i);
         },
         false, "15 days"},
        {[](RiddenMsg& m) { m.laps = m.rides; }, true, "laps equal rides"},
        {[](RiddenMsg& m) { m.laps = m.rides - 1; }, false, "a lap fewer than rides"},
        {[](RiddenMsg& m) { m.laps = 10'000'001; }, false, "too many laps"},
        {[](RiddenMsg& m) { m.rides = 0; }, false, "no rides"},
        {[](RiddenMsg& m) { m.rides = 100'001, m.laps = 200'000; }, false, "too many rides"},
        {[](RiddenMsg& m) { m.metres = 0; }, true, "no metres"},
        {[](RiddenMsg& m) { m.metres = -1; }, false, "negative metres"},
        {[](RiddenMsg& m) { m.metres = 1'000'000'001; }, false, "too many metres"},
        {[](RiddenMsg& m) { m.days = {today + 1}; }, true, "newest day after the proof's"},
        {[](RiddenMsg& m) { m.days = {today - 1}; }, true, "newest day before the proof's"},
        {[](RiddenMsg& m) { m.days = {today + 2}; }, false, "two days after"},
        {[](RiddenMsg& m) { m.days = {today - 2}; }, false, "two days before"},
        {[](RiddenMsg& m) {
             // The days fall and the newest is the proof's own, so the day below 0 is the cause.
             m.days = {today, -1};
         },
         false, "a day before 1970"},
        {[](RiddenMsg& m) {
             m.days = {1'000'001};
             // The proof moves to the same day; left at `today`, the gap between the two would
             // refuse the row by itself and the upper limit would go unchecked.
             m.proof.at = LedgerDay::start(1'000'001);
         },
         false, "a day too late"},
        {[](RiddenMsg& m) { m.map = "ab"; }, true, "two-byte map"},
        {[](RiddenMsg& m) { m.map = "a"; }, false, "one-byte map"},
        {[](RiddenMsg& m) { m.map = "-ab"; }, false, "map begins with a hyphen"},
        {[](RiddenMsg& m) { m.map = std::string(64, 'e'); }, true, "custom map id"},
        {[](RiddenMsg& m) { m.map = std::string(64, 'E'); }, false, "custom map id in capitals"},
        {[](RiddenMsg& m) { m.course = std::string(64, 'e'); }, false, "a course is never a hex id"},
        {[](RiddenMsg& m) { m.version = "0123456789abcde"; }, false, "15-digit version"},
        {[](RiddenMsg& m) { m.version = "0123456789abcdef0"; }, false, "17-digit version"},
        {[](RiddenMsg& m) { m.version = "0123456789ABCDEF"; }, false, "version in capitals"},
        {[](RiddenMsg& m) { m.proof.laps = 0; }, false, "proof without laps"},
        {[](RiddenMsg& m) { m.proof.laps = 13; }, false, "proof with more laps than the totals"},
        {[](RiddenMsg& m) { m.proof.laps = 12; }, true, "proof with all the laps"},
        {[](RiddenMsg& m) { m.proof.samples = "x"; }, false, "implausible proof"},
    };
    for (const auto& c : cases) {
        RiddenMsg m = ridden();
        c.edit(m);
        EXPECT_EQ(m.isPlausible(), c.plausible) << c.why;
    }
}

TEST(RiddenMsg, JSONForm) {
    RiddenMsg m = ridden();
    const voveravu::Bytes body = rovanwire::JSONWire::encode(m);
    // Keys are sorted by name in the message and in its proof, so equal messages give equal bytes;
    // pow, when present, falls between metres and proof.
    EXPECT_EQ(
        std::string(body.begin(), body.end()),
        R"({"course":"north-loop","days":[19782,19781,19775],"laps":12,"map":"hill-pack","metres":240000,)"
        R"("proof":{"at":1709168400,"distance":20000,"duration":1800,"laps":2,"samples":")" +
            std::string(64, 'c') + R"("},"rides":5,"version":"0123456789abcdef"})")
        << "no pow key when pow is absent";
    EXPECT_EQ(rovanwire::JSONWire::decode<RiddenMsg>(body), m);

    // The largest unsigned 64-bit number fits neither a signed integer nor, exactly, a double, so
    // its digits must be written and read as unsigned.
    m.pow = 18'446'744'073'709'551'615ULL;
    const voveravu::Bytes withPow = rovanwire::JSONWire::encode(m);
    EXPECT_NE(std::string(withPow.begin(), withPow.end()).find(R"("pow":18446744073709551615,"proof")"),
              std::string::npos);
    EXPECT_EQ(rovanwire::JSONWire::decode<RiddenMsg>(withPow), m);

    std::string text(body.begin(), body.end());
    // Index 1 is just inside the opening brace. A key the message does not know, such as `extra`,
    // is skipped without refusing the body.
    text.insert(1, R"("pow":null,"extra":{"a":1},)");
    const auto read = rovanwire::JSONWire::decode<RiddenMsg>(voveravu::toBytes(text));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->pow) << "a null pow is absent";

    struct Case {
        std::string from, to;
        const char* why;
    };
    // Where a field is cut out its comma goes too, so the text stays valid JSON and the refusal is
    // about the field. 9223372036854775808 is one more than the largest signed 64-bit number.
    const Case refused[] = {
        {R"("days":[19782,19781,19775],)", "", "no days"},
        {"19775", "19775.5", "a day that is not whole"},
        {"[19782,19781,19775]", R"("19782")", "days as text"},
        {R"("laps":12,)", "", "no laps"},
        {R"("metres":240000)", R"("metres":null)", "null metres"},
        {R"("version":"0123456789abcdef")", R"("version":16)", "version as a number"},
        {R"("at":1709168400,)", "", "the proof lacks at"},
        {R"("rides":5)", R"("rides":9223372036854775808)", "rides beyond 64 bits"},
    };
    const std::string good(body.begin(), body.end());
    for (const auto& c : refused) {
        std::string broken = good;
        const auto at = broken.find(c.from);
        // Stops the test if the encoded form has changed and the text to replace is gone; replace
        // at npos would throw.
        ASSERT_NE(at, std::string::npos) << c.why;
        broken.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(rovanwire::JSONWire::decode<RiddenMsg>(voveravu::toBytes(broken))) << c.why;
    }
}

TEST(RiddenMsg, KeyAndNames) {
    EXPECT_EQ(ridden().key(), "hill-pack:north-loop:0123456789abcdef");
    // Nothing is escaped, so a ":" in any part could name another course's slot: no key. Reading
    // a received body's subject still joins the parts as they are.
    EXPECT_EQ(RiddenMsg::key("a:b", "c", "1"), std::nullopt);
    // Joined plainly, these parts and those of the line before would both read a:b:c:1.
    EXPECT_EQ(RiddenMsg::key("a", "b:c", "1"), std::nullopt);
    EXPECT_EQ(RiddenMsg::key("a", "b", "c:1"), std::nullopt);
    EXPECT_EQ(RiddenMsg::key("a", "b", ":"), std::nullopt);
    EXPECT_EQ(RiddenMsg::key("a", "b", "c"), "a:b:c");
    EXPECT_EQ(rovanwire::LedgerWire::riddenKey("a:b", "c", "1"), "a:b:c:1");
}

TEST(RiddenMsg, NamesOfADesign) {
    rovantest::loadFixturePacks();
    const std::string custom(64, 'd');
    const auto made = [](std::string id, std::optional<std::string> dataFile = std::nullopt) {
        RouteDesign d;
        d.id = std::move(id);
        d.dataFile = std::move(dataFile);
        return d;
    };
    // This registers routes in the library that the whole process shares, which is why the test
    // removes the three ids at its end.
    MapLibrary::addCustom({made("loop@dddddddddddd"), made("hill"), made("a@b@c", "harbour")}, custom);
    const auto builtIn = MapLibrary::find("harbour-crit");
    ASSERT_TRUE(builtIn && builtIn->dataFile == "harbour");
    using Names = std::pair<std::string, std::string>;
    // A route held under a custom map takes that map's id, with its own id cut at the first @, so
    // a@b@c becomes a. Failing that, `dataFile` names the map, but only if it is a pack and a
    // built-in design has the id. Failing that too, the design's id serves as both names.
    const struct {
        const char* what;
        RouteDesign design;
        Names names;
    } cases[] = {
        {"a custom map's route", made("loop@dddddddddddd"), {custom, "loop"}},
        {"a custom map's route without @: the whole id", made("hill"), {custom, "hill"}},
        {"a custom map comes before a pack", made("a@b@c", "harbour"), {custom, "a"}},
        {"a built-in design", *builtIn, {"harbour", "harbour-crit"}},
        {"a built-in id read from a pack's file",
         made("harbour-crit", "harbour"),
         {"harbour", "harbour-crit"}},
        {"a pack's name, but no built-in design of the id", made("coast", "harbour"), {"coast", "coast"}},
        {"a built-in id naming no pack",
         made("harbour-crit", "no-such-pack"),
         {"harbour-crit", "harbour-crit"}},
        {"no data file", made("harbour-crit"), {"harbour-crit", "harbour-crit"}},
        {"an unknown design", made("elsewhere"), {"elsewhere", "elsewhere"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RiddenMsg::names(c.design), c.names) << c.what;

    // A finished ride counts under the same names, with its lap's physics fingerprint as version.
    const CourseRide ride = CourseRide::of(*builtIn, 2, 9'000, RideProof{}, 1'765'000'000);
    EXPECT_EQ(ride.map, "harbour");
    EXPECT_EQ(ride.course, "harbour-crit");
    // The version is part of the key, so a lap whose physics fingerprint changes is counted in a
    // new slot instead of adding to the old totals.
    EXPECT_EQ(ride.version, MapLap::of(builtIn)->physicsHash());
    MapLibrary::removeCustom(std::vector<std::string>{"loop@dddddddddddd", "hill", "a@b@c"});
}
