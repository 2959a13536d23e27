/*
 * Checks how a rider moves up the categories D, C, B and A by podium points or by power. The first
 * tests take the rules one at a time; Apply then joins them, turning a race result into an updated
 * record with the category before and after. CategoryStatus turns a record into the figures and
 * lines of a card, and its watt limits are compared with Python's arithmetic. The last test covers
 * the JSON form of the record, which forgives bad members but not a root that is no object.
 */
#include "RovanCore/Multiplayer/CategoryLadder.hpp"

#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace rovancore;

namespace {

constexpr double day = 1'800'000'000;
// The record counts its seconds from 2001-01-01 and not from 1970, so a date given to apply comes
// back reduced by referenceDate.
constexpr double stored = day - RacingRecord::referenceDate; // as the record keeps it
using C = RiderCategory;

RacingRecord withPoints(std::map<std::string, std::int64_t> points,
                        std::map<std::string, double> promoted = {}) {
    RacingRecord r;
    r.points = std::move(points);
    r.promoted = std::move(promoted);
    return r;
}

TEST(CategoryLadder, PodiumPoints) {
    struct Case {
        std::int64_t place, field, points;
    };
    // The winner's points grow with the field: 1 from 2 riders, 2 from 5 and 3 from 8. Each place
    // further down gets one less, never below 0, so third scores 1 of 8 riders but 0 of 7. Riding
    // alone scores nothing, and neither do places below 1.
    for (const auto& c : std::vector<Case>{{1, 1, 0},
                                           {2, 2, 0},
                                           {1, 2, 1},
                                           {1, 4, 1},
                                           {2, 4, 0},
                                           {3, 4, 0},
                                           {1, 5, 2},
                                           {2, 7, 1},
                                           {3, 7, 0},
                                           {3, 8, 1},
                                           {1, 8, 3},
                                           {2, 9, 2},
                                           {4, 20, 0},
                                           {0, 20, 0},
                                           {-1, 20, 0},
                                           {1, 0, 0},
                                           {3, 3, 0}}) {
        SCOPED_TRACE(std::to_string(c.place) + " of " + std::to_string(c.field));
        EXPECT_EQ(CategoryLadder::points(c.place, c.field), c.points);
    }
}

TEST(CategoryLadder, CategoryOfARecord) {
    struct Case {
        RacingRecord record;
        C placement, expected;
        const char* why;
    };
    // The climb starts at the higher of placement and promotion and goes up one step for each
    // category that has 10 points. Ten points in C therefore do nothing for a rider still in D,
    // while 10 in both D and C lead to B.
    const std::vector<Case> cases{
        {withPoints({{"D", 10}}), C::d, C::c, "10 in D"},
        {withPoints({{"D", 9}}), C::d, C::d, "9 in D"},
        {withPoints({{"D", 10}, {"C", 10}}), C::d, C::b, "10 in D and C"},
        {withPoints({{"C", 10}}), C::d, C::d, "C points count only in C"},
        {withPoints({{"C", 10}}), C::c, C::b, "placed in C"},
        {withPoints({}, {{"B", day}}), C::d, C::b, "promoted to B"},
        {withPoints({{"A", 50}, {"B", 10}}, {{"B", day}, {"X", day}, {"a", day}}), C::d, C::a,
         "other keys ignored"},
        {withPoints({}), C::a, C::a, "A stays A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CategoryLadder::category(c.record, c.placement), c.expected);
    }
    // The highest category wins, not the first or last key of the map, and X is passed over.
    EXPECT_EQ(withPoints({}, {{"X", day}, {"C", day}, {"D", day}}).highestPromotion(), C::c);
    EXPECT_EQ(withPoints({}, {{"X", day}}).highestPromotion(), std::nullopt);
}

TEST(CategoryLadder, ByPower) {
    // Steps are taken in turn, and either duration is enough: 4.0 is above 3.0 to leave D and
    // above 3.84 to leave C, but not above the 4.8 needed to leave B.
    EXPECT_EQ(CategoryLadder::byPower(C::d, 0, 280, 70), C::b);               // 4.0 W/kg over 5 min
    EXPECT_EQ(CategoryLadder::byPower(C::d, 2.625 * 80, 3.0 * 80, 80), C::d); // only strictly above
    EXPECT_EQ(CategoryLadder::byPower(C::d, 1000, 1000, 70), C::a);
    // Dividing by a weight of 0 would give infinite W/kg and lift anyone to A, so such a weight
    // leaves the category as it is. The same holds for NAN.
    EXPECT_EQ(CategoryLadder::byPower(C::b, 1000, 1000, 0), C::b);
    EXPECT_EQ(CategoryLadder::byPower(C::c, 1000, 1000, NAN), C::c);
    EXPECT_EQ(CategoryLadder::byPower(C::a, 0, 0, 70), C::a);
}

TEST(CategoryLadder, Apply) {
    // 3 points in C onto 8: 11, promoted to B.
    const auto up = CategoryLadder::apply(withPoints({{"C", 8}}), C::c, 3, C::c, 0, 0, std::nullopt, day);
    // The 11 points stay under C after the promotion; they are not reset or carried over to B.
    EXPECT_EQ(up, (CategoryLadder::Applied{withPoints({{"C", 11}}, {{"B", stored}}), C::c, C::b}));
    // By power: D to C to B at 70 kg and 280 W over 5 minutes; the date holds the rider up.
    const auto power = CategoryLadder::apply(RacingRecord{}, C::d, 0, C::d, 0, 280, 70.0, day);
    // Only the category reached gets a date. C, passed on the way, has none.
    EXPECT_EQ(power, (CategoryLadder::Applied{withPoints({}, {{"B", stored}}), C::d, C::b}));
    // An existing date is kept.
    const auto again =
        CategoryLadder::apply(withPoints({{"C", 9}}, {{"B", 1.0}}), C::c, 2, C::c, 0, 0, 0.0, day);
    // Points still rise to 11 here, which would promote to B by themselves, but the earlier date
    // must not be overwritten. The rider was already in B through that date, hence before is B
    // although the placement is C.
    EXPECT_EQ(again.record.promoted, (std::map<std::string, double>{{"B", 1.0}}));
    EXPECT_EQ(again.before, C::b);
    // No points without a category, and none at or below 0.
    EXPECT_EQ(CategoryLadder::apply(RacingRecord{}, C::d, 3, std::nullopt, 0, 0, {}, day).record,
              RacingRecord{});
    // The whole record is compared, so this also proves that no entry with 0 points is created.
    EXPECT_EQ(CategoryLadder::apply(RacingRecord{}, C::d, -3, C::d, 0, 0, {}, day).record, RacingRecord{});
    // A stored count at the limit stays there.
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // max - 1 + 3 does not fit in 64 bits, and signed overflow is undefined in C++, so the sum has
    // to be capped before it is formed.
    EXPECT_EQ(CategoryLadder::apply(withPoints({{"A", max - 1}}), C::a, 3, C::a, 0, 0, {}, day)
                  .record.points.at("A"),
              max);
}

TEST(CategoryStatus, Card) {
    // A has no next category, so the limits, watts and next must all keep their default values;
    // comparing with a status that has two fields set checks them together.
    const CategoryStatus top(withPoints({{"A", 4}}), C::a, 70);
    CategoryStatus expected;
    expected.category = C::a;
    expected.points = 4;
    EXPECT_EQ(top, expected);
    EXPECT_EQ(top.pointsLine(), std::nullopt);
    EXPECT_EQ(top.powerLine(), std::nullopt);
    EXPECT_EQ(top.summary(), "Cat A · the top category");

    const CategoryStatus c(withPoints({{"C", 7}, {"D", 12}}), C::d, 70);
    // The 12 points in D lift the rider to C, and the card then counts the C points alone: 7, not
    // 19.
    EXPECT_EQ(c.category, C::c);
    EXPECT_EQ(c.points, 7);
    EXPECT_EQ(c.next, C::b);
    EXPECT_EQ(c.wkg20, 3.36);
    EXPECT_EQ(c.wkg5, 3.84);
    // Watts are rounded up: 3.36 * 70 = 235.2 gives 236, and 3.84 * 70 = 268.8 gives 269. The
    // lines show the W/kg limit rounded to one decimal, 3.4.
    EXPECT_EQ(c.watts20, 236);
    EXPECT_EQ(c.watts5, 269);
    EXPECT_EQ(c.pointsLine(), "7/10 podium points to Cat B");
    EXPECT_EQ(c.powerLine(), "or 20 min above 236 W (3.4 W/kg)");
    EXPECT_EQ(c.summary(), "Cat C · 7/10 podium points to B · or 20 min above 3.4 W/kg");
    EXPECT_DOUBLE_EQ(c.fraction(), 0.7);
    // Computed in double as written; 4.2 × 50 is exactly 210 there, as python's math.ceil agrees.
    EXPECT_EQ(CategoryStatus(RacingRecord{}, C::b, 50).watts20, 210);
    // A weight that is no number gives no undefined conversion.
    EXPECT_EQ(CategoryStatus(RacingRecord{}, C::b, NAN).watts20, 0);
    EXPECT_EQ(CategoryStatus(RacingRecord{}, C::b, INFINITY).watts5,
              std::numeric_limits<std::int64_t>::max());

    // The fraction stops at 1, so 14 of 10 points does not overfill it.
    for (const auto& [points, fraction] :
         std::vector<std::pair<std::int64_t, double>>{{10, 1}, {14, 1}, {0, 0}}) {
        CategoryStatus s;
        s.points = points;
        EXPECT_EQ(s.fraction(), fraction) << points;
    }
    CategoryStatus noWatts;
    noWatts.wkg20 = 2.625;
    // Without watts the line falls back to the W/kg limit.
    EXPECT_EQ(noWatts.powerLine(), "or 20 min above 2.6 W/kg");
}

// Every watt limit of B, C and D at 40 to 120 kg, recomputed by python's math.ceil in double.
TEST(CategoryStatus, WattLimitsMatchPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is not available";
    std::string ours;
    // The categories must come in the order of the limit pairs in the script, since both sides are
    // compared as one text of 3 * 81 = 243 lines.
    for (const C category : {C::b, C::c, C::d})
        for (int kg = 40; kg <= 120; ++kg) {
            const CategoryStatus s(RacingRecord{}, category, kg);
            ours += std::to_string(*s.watts20) + " " + std::to_string(*s.watts5) + "\n";
        }
    const auto theirs = rovantest::runWithInput(
        rovantest::python +
            " -c 'import math\nfor l20, l5 in ((4.2, 4.8), (3.36, 3.84), (2.625, 3.0)):\n"
            "    for kg in range(40, 121):\n        print(math.ceil(l20 * kg), math.ceil(l5 * kg))'",
        "");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(ours, *theirs);
}

TEST(RacingRecordJSON, LenientForm) {
    const double y2026 = 1'767'225'600 - RacingRecord::referenceDate;
    const RacingRecord record = withPoints({{"C", 4}, {"D", 10}}, {{"C", y2026}});
    const JSONValue json = record.toJSON();
    EXPECT_EQ(JSONEmit::orderedCompact(json), R"({"promoted":{"C":788918400},"points":{"C":4,"D":10}})");
    EXPECT_EQ(RacingRecord::fromJSON(JSONValue::parse(json.canonicalString())), record);
    // Python serves as an outside check of the reference date: it adds 788918400 seconds to
    // 2001-01-01 and must arrive at 2026-01-01. Without Python the other checks still run.
    if (rovantest::hasProgram(rovantest::python)) {
        const auto back = rovantest::runWithInput(
            rovantest::python +
                " -c 'import json,sys,datetime; d=json.load(sys.stdin); "
                "print(datetime.datetime(2001,1,1)+datetime.timedelta(seconds=d[\"promoted\"][\"C\"]), "
                "d[\"points\"][\"D\"])'",
            JSONEmit::orderedCompact(json));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, "2026-01-01 00:00:00 10\n");
    }
    struct Case {
        const char* text;
        RacingRecord expected;
    };
    // One bad value drops its whole member, so the valid C count of 2 is lost beside a D that is
    // text, while promoted survives. A fractional count is bad as well. An unknown key such as Z
    // is kept in the record, though it has no effect on the category.
    const std::vector<Case> cases{
        {R"({})", {}},
        {R"({"points": "x"})", {}},
        {R"({"points": {"C": 2, "D": "x"}, "promoted": {"B": 1}})", withPoints({}, {{"B", 1}})},
        {R"({"points": {"C": 2.5}, "promoted": []})", {}},
        {R"({"points": {"Z": 3, "C": 2}, "promoted": {"C": "soon"}, "other": 1})",
         withPoints({{"C", 2}, {"Z", 3}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RacingRecord::fromJSON(JSONValue::parse(c.text)), c.expected);
    }
    for (const char* bad : {"[]", "3", "null", R"("x")"})
        EXPECT_THROW(RacingRecord::fromJSON(JSONValue::parse(bad)), MapDecodeError) << bad;
}

} // namespace
