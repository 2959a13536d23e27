// The map checker's header, shared small checks and road network check: each finding with its path
// and exact words, one per broken rule, and wild numbers (1e300, infinities, NaN) turned into
// findings rather than crashes or undefined casts.
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"
#include "tests/RovanCore/Maps/MapIssueTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace rovancore;
using mapcheck::Checker;

namespace {

using maptest::E;
using maptest::Issues;
using maptest::W;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sound map in a 10 km box at the origin, with junctions a and b joined by one flat road.
MapFile goodMap() {
    MapFile file;
    file.id = "test-map";
    file.name = "Test Map";
    file.blurb = "A small map for the checks.";
    file.version = 1;
    file.created = "2026-11-08";
    file.author.name = "Ann Maker";
    // The key must be exactly 64 lower-case hex characters, and the letter a is one of them; the
    // header cases below break one of these conditions at a time.
    file.author.key = std::string(64, 'a');
    file.license = "CC BY 4.0";
    file.credits = "Ann and friends";
    // The box is a corner and a side, so it covers 0 to 10,000 both ways. Positions are allowed a
    // margin of a quarter side, which puts the outer limits at -2,500 and 12,500. The cases with
    // -2,501 and -2,600 depend on that.
    file.world.box = {{0, 0}, 10'000};
    MapFile::Network network;
    network.nodes = {{"a", {100, 100}, 10}, {"b", {1'100, 100}, 10}};
    // The road starts and ends exactly on its junctions and stays at 10 m, so neither the distance
    // check nor the steepness check has anything to say. The changes made by the tests count on
    // this: what is found then comes from the change alone.
    network.roads = {{"Long Lane", "tarmac", "a", "b", {{100, 100, 10}, {1'100, 100, 10}}, "gravel"}};
    file.world.network = network;
    return file;
}

// A new Checker for each call starts with no issues, so the result holds just this call's findings
// in the order they were made.
Issues header(const MapFile& file, bool maintainerSigned = false, bool bundled = false) {
    Checker checker(file, MapLimits::standard, bundled);
    checker.checkHeader(maintainerSigned);
    return checker.issues;
}

Issues network(const MapFile& file, const MapLimits& limits = MapLimits::standard) {
    Checker checker(file, limits, false);
    // The network must be present: the optional is dereferenced without a check, so a test that
    // resets it can't use this helper.
    checker.checkNetwork(*file.world.network);
    return checker.issues;
}

const std::string reservedWarning =
    "\u201CRovan\u201D is reserved for the app's own maps, and this one isn't "
    "signed by a maintainer: show it as unverified";

} // namespace

TEST(MapChecker, HeaderStepByStep) {
    ASSERT_EQ(header(goodMap()), Issues{});
    const std::string longBlurb(601, 'x');
    // Where the expected words come from MapText::problem or message, the case fixes the path and
    // the severity, while the wording may change in one place. The dereference needs that text to
    // be refused, so a looser rule means choosing another text here. A badly formed created date
    // and the reserved author name are warnings; the other findings here are errors. Optional
    // fields left out give no finding at all.
    const struct {
        const char* why;
        std::function<void(MapFile&)> change;
        Issues expected;
    } cases[] = {
        {"1 id",
         [](MapFile& f) { f.id = "Bad Id"; },
         {E("id",
            "\"Bad Id\" isn't allowed: 2\u201340 characters of a\u2013z, 0\u20139 and hyphens, starting with "
            "a letter or digit")}},
        {"2 name",
         [](MapFile& f) { f.name = "X"; },
         {E("name", *MapText::problem("X", MapText::Kind::title))}},
        {"3 blurb",
         [&](MapFile& f) { f.blurb = longBlurb; },
         {E("blurb", *MapText::problem(longBlurb, MapText::Kind::blurb))}},
        {"4 version", [](MapFile& f) { f.version = 0; }, {E("version", "starts at 1")}},
        {"5 created without its day",
         [](MapFile& f) { f.created = "2026-11"; },
         {W("created", "\"2026-11\" isn't an RFC 3339 date (2026-11-08 or 2026-11-08T19:00:00Z)")}},
        {"5 created with a time", [](MapFile& f) { f.created = "2026-11-08T19:00:00Z"; }, {}},
        {"6 license",
         [](MapFile& f) { f.license = "\x01"; },
         {E("license", *MapText::problem("\x01", MapText::Kind::credits))}},
        {"7 credits",
         [](MapFile& f) { f.credits = "\x01"; },
         {E("credits", *MapText::problem("\x01", MapText::Kind::credits))}},
        {"6, 7 absent", [](MapFile& f) { f.license.reset(), f.credits.reset(), f.created.reset(); }, {}},
        {"8 author name too short",
         [](MapFile& f) { f.author.name = "A"; },
         {E("author.name", message(NameRules::Problem::tooShort))}},
        {"8 author name offensive",
         [](MapFile& f) { f.author.name = "Big Cock"; },
         {E("author.name", message(NameRules::Problem::offensive))}},
        {"8 author name reserved",
         [](MapFile& f) { f.author.name = "Rovan"; },
         {W("author.name", reservedWarning)}},
        {"9 upper-case key",
         [](MapFile& f) { f.author.key = std::string(64, 'A'); },
         {E("author.key", "expected 64 lower-case hex characters (an Ed25519 public key)")}},
        {"9 short key",
         [](MapFile& f) { f.author.key = std::string(62, 'a'); },
         {E("author.key", "expected 64 lower-case hex characters (an Ed25519 public key)")}},
        {"9 not hex",
         [](MapFile& f) { f.author.key = std::string(64, 'g'); },
         {E("author.key", "expected 64 lower-case hex characters (an Ed25519 public key)")}},
        {"9 no key", [](MapFile& f) { f.author.key.reset(); }, {}},
    };
    for (const auto& c : cases) {
        // Each case gets its own copy, so one case's damage can't add findings to the next.
        MapFile file = goodMap();
        c.change(file);
        EXPECT_EQ(header(file), c.expected) << c.why;
    }
}

// Breaks four fields at once to show that a finding doesn't end the header check. The findings
// follow the order of the checks: id, version, created, author.key.
TEST(MapChecker, HeaderReportsEveryStepInOrder) {
    MapFile file = goodMap();
    file.id = "-";
    file.version = -3;
    file.created = "yesterday";
    file.author.key = "00";
    const Issues issues = header(file);
    // The size has to be right before the four entries are indexed, so this stops the test on
    // failure.
    ASSERT_EQ(issues.size(), 4u);
    EXPECT_EQ(issues[0].path, "id");
    EXPECT_EQ(issues[1].path, "version");
    EXPECT_EQ(issues[2].path, "created");
    EXPECT_EQ(issues[3].path, "author.key");
}

// The reserved name gives a warning only when both flags are off; a maintainer's signature or a
// bundled map is enough by itself to lift it.
TEST(MapChecker, ReservedAuthorWarnsOnlyWithoutBundledOrMaintainer) {
    MapFile file = goodMap();
    file.author.name = "Rovan";
    EXPECT_EQ(header(file, false, false), Issues{W("author.name", reservedWarning)});
    EXPECT_EQ(header(file, true, false), Issues{}) << "maintainer-signed";
    EXPECT_EQ(header(file, false, true), Issues{}) << "bundled";
    EXPECT_EQ(header(file, true, true), Issues{});
}

TEST(MapChecker, IdentifierAndText) {
    const MapFile file = goodMap();
    Checker checker(file, MapLimits::standard, false);
    checker.identifier("ok-id", "routes[2].id");
    checker.text("Fine Title", "routes[2].name", MapText::Kind::title);
    EXPECT_TRUE(checker.issues.empty());
    // One character is below the minimum of 2 for these ids, though road junctions may have ids as
    // short as "a". The path given by the caller is passed on unchanged into the finding.
    checker.identifier("a", "routes[2].id");
    checker.text("", "routes[2].name", MapText::Kind::title);
    // The same checker was used for the two good values, so exactly two findings also shows that
    // those added none.
    EXPECT_EQ(checker.issues,
              (Issues{E("routes[2].id", "\"a\" isn't allowed: 2\u201340 characters of a\u2013z, "
                                        "0\u20139 and hyphens, starting with a letter or digit"),
                      E("routes[2].name", *MapText::problem("", MapText::Kind::title))}));
}

TEST(MapChecker, PointsReportCountAndOnlyTheFirstStrayPoint) {
    MapFile file = goodMap();
    // Half of the side would be 1,000, but the margin is a quarter of it, 500. In x that gives
    // -1,000 - 500 = -1,500 up to -1,000 + 2,000 + 500 = 1,500.
    file.world.box = {{-1'000, 500}, 2'000};
    Checker checker(file, MapLimits::standard, false);
    // The box reaches from -1500 to 1500 in x and 0 to 3000 in y with its quarter-side margin.
    const std::vector<MapFile::Point> fine{{-1'500, 0}, {1'500, 3'000}, {0, 1'000}};
    checker.points(fine, "routes[0].points", 2, 5);
    EXPECT_TRUE(checker.issues.empty());
    // The first point is 0.7 m outside, and the message cuts both coordinates towards zero, giving
    // [-1500, 10]. The second is further out but goes unreported, which keeps a badly placed line
    // from flooding the list.
    const std::vector<MapFile::Point> stray{{-1'500.7, 10.9}, {5'000, 5'000}};
    // Two points are fewer than the three asked for here, and the positions are still checked
    // after the count has been reported.
    checker.points(stray, "routes[0].points", 3, 5);
    EXPECT_EQ(checker.issues,
              (Issues{E("routes[0].points", "needs 3 to 5 points; it has 2"),
                      E("routes[0].points[0]", "[-1500, 10] is far outside the world's box")}));
}

TEST(MapChecker, WildCoordinatesBecomeFindings) {
    const MapFile file = goodMap();
    // The values lie beyond 64-bit integers or are not finite, where a plain cast to an integer is
    // undefined. NaN also compares false with every limit, so a test for "below the minimum or
    // above the maximum" would let it through; a point has to be shown to be inside. The long
    // number is the exact decimal value of the double nearest to 1e300.
    const struct {
        MapFile::Point point;
        const char* message;
    } cases[] = {
        {{1e300, 0},
         "[10000000000000000525047602552044202487044685811081591549158541155118024579889081957863713750804478"
         "64"
         "043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368"
         "95"
         "323497079994508111903896764088007465274278014249457925878882005684283811566947219638686545940054016"
         "0, 0]"
         " is far outside the world's box"},
        {{-9.3e18, 0}, "[-9300000000000000000, 0] is far outside the world's box"},
        {{kInf, 0}, "[inf, 0] is far outside the world's box"},
        {{0, -kInf}, "[0, -inf] is far outside the world's box"},
        {{kNaN, 5}, "[nan, 5] is far outside the world's box"},
        {{-0.0, kNaN}, "[0, nan] is far outside the world's box"},
    };
    for (const auto& c : cases) {
        Checker checker(file, MapLimits::standard, false);
        // The sound first point makes the expected index 1, and the NaN point at the end must stay
        // unreported, as one stray point has already been named. Three points satisfy the range of
        // 1 to 3, so no count finding gets in the way.
        const std::vector<MapFile::Point> points{{1, 1}, c.point, {kNaN, kNaN}};
        checker.points(points, "p", 1, 3);
        EXPECT_EQ(checker.issues, Issues{E("p[1]", c.message)}) << c.message;
    }
}

TEST(MapChecker, WholeMetres) {
    // Fractions are cut towards zero, not rounded: 25.9 gives 25 and -25.9 gives -25. Values that
    // end up as zero lose their minus sign, so -0.5 is "0" and not "-0". The sign of a NaN is
    // dropped too, because printing it directly may give "-nan" on some platforms. 9.3e18 and 1e22
    // are past the largest signed 64-bit integer, about 9.22e18, and still come out in full.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {25.9, "25"},
        {-25.9, "-25"},
        {-0.0, "0"},
        {-0.5, "0"},
        {0.5, "0"},
        {9.3e18, "9300000000000000000"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {kNaN, "nan"},
        {-kNaN, "nan"},
        {1e22, "10000000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapcheck::wholeMetres(c.value), c.text) << c.value;
}

TEST(MapChecker, ClosedTakesTheRiseOffTheFlatsElseTheLongestLeg) {
    // Sets only the grade and the kind. Lengths are passed to closed() in a separate list, matched
    // to the legs by position.
    auto leg = [](double grade, const char* kind = "road") {
        MapFile::Leg l;
        l.grade = grade;
        l.kind = kind;
        return l;
    };
    // Rise 50 + 0 + 5 = 55 m; the only flat road leg (the sprint doesn't count) takes it all.
    const std::vector<MapFile::Leg> withFlat{leg(5), leg(-1.4), leg(1, "sprint")};
    const std::vector<double> flatLengths{1'000, 2'000, 500};
    const auto flat = Checker::closed(withFlat, flatLengths);
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_DOUBLE_EQ(flat[0], 5);
    // The climb is 5% of 1,000 m, -1.4% of 2,000 m and 1% of 500 m: 50 - 28 + 5 = 27 m. Spread
    // over the flat leg's 2,000 m that is 1.35 points of grade, so -1.4 becomes -2.75. The sprint
    // adds to the climb but keeps its own grade.
    EXPECT_DOUBLE_EQ(flat[1], -1.4 - 27 / 2'000.0 * 100);
    EXPECT_DOUBLE_EQ(flat[2], 1);

    // No flat: the first of the two longest legs takes the whole 230 m.
    const std::vector<MapFile::Leg> hilly{leg(5), leg(3), leg(3)};
    const std::vector<double> hillyLengths{1'000, 3'000, 3'000};
    const auto steep = Checker::closed(hilly, hillyLengths);
    ASSERT_EQ(steep.size(), 3u);
    EXPECT_DOUBLE_EQ(steep[0], 5);
    // The climb is 50 + 90 + 90 = 230 m, or about 7.67 points over 3,000 m, which turns 3% up into
    // about 4.67% down.
    EXPECT_DOUBLE_EQ(steep[1], 3 - 230 / 3'000.0 * 100);
    EXPECT_DOUBLE_EQ(steep[2], 3);
    // Adds the climb again from the corrected grades: 50 - 140 + 90 = 0. A closed lap has to end
    // at the height it started from; the tolerance covers rounding.
    double rise = 0;
    for (std::size_t i = 0; i < steep.size(); ++i)
        rise += steep[i] / 100 * hillyLengths[i];
    EXPECT_NEAR(rise, 0, 1e-9);

    // No legs give no grades: there is no longest leg to pick and no length to divide by.
    EXPECT_TRUE(Checker::closed({}, {}).empty());
}

TEST(RoadNetworkCheck, RowByRow) {
    ASSERT_EQ(network(goodMap()), Issues{});
    using Net = MapFile::Network;
    // Each of these starts as a copy of the standard limits and lowers one value, so that the
    // sound map breaks just that limit with its two junctions, one road and two points.
    MapLimits oneJunction = MapLimits::standard;
    oneJunction.nodes = 1;
    MapLimits noRoads = MapLimits::standard;
    noRoads.roads = 0;
    MapLimits onePoint = MapLimits::standard;
    onePoint.roadPoints = 1;
    const std::string r = "world.network.roads[0]";
    // The numbers in why follow the order of the checks. Each change is kept from setting off a
    // second check, because the whole list of findings is compared. The last row raises the road's
    // end by 200 m over 1,000 m, hence 20%.
    const struct {
        const char* why;
        MapLimits limits;
        std::function<void(Net&)> change;
        Issues expected;
    } cases[] = {
        {"1", oneJunction, [](Net&) {}, {E("world.network.nodes", "at most 1 junctions")}},
        {"2", noRoads, [](Net&) {}, {E("world.network.roads", "at most 0 roads")}},
        {"3",
         MapLimits::standard,
         [](Net& n) {
             // The dot is what is refused. The junction has a sound position and height, and no
             // road uses it.
             n.nodes.push_back({"a.b", {500, 500}, 0});
         },
         {E("world.network.nodes[2].id", "\"a.b\" isn't allowed: 1\u201340 letters, digits, '_' and '-'")}},
        {"4",
         MapLimits::standard,
         [](Net& n) {
             // The second b stands exactly where the first does, so the road's end still meets
             // junction b and only the repeated id is found.
             n.nodes.push_back({"b", {1'100, 100}, 0});
         },
         {E("world.network.nodes[2].id", "\"b\" is used twice")}},
        {"5",
         MapLimits::standard,
         [](Net& n) {
             // One metre beyond the limit of -2,500, which is the box's corner at 0 less a quarter
             // of its 10,000 m side.
             n.nodes.push_back({"c", {-2'501, 0}, 0});
         },
         {E("world.network.nodes[2].at", "is far outside the world's box")}},
        {"6",
         MapLimits::standard,
         [](Net& n) {
             // Half a metre too high; the message gives the allowed range and not the height
             // found.
             n.nodes.push_back({"c", {0, 0}, 9'000.5});
         },
         {E("world.network.nodes[2].height", "from -500 to 9,000 m")}},
        {"6 ends included",
         MapLimits::standard,
         [](Net& n) {
             n.nodes.push_back({"c", {0, 0}, -500}), n.nodes.push_back({"d", {0, 0}, 9'000});
         },
         {}},
        {"7", onePoint, [](Net&) {}, {E("world.network.roads", "2 points in all; at most 1")}},
        {"8",
         MapLimits::standard,
         [](Net& n) { n.roads[0].name = ""; },
         {E(r + ".name", *MapText::problem("", MapText::Kind::label))}},
        {"9",
         MapLimits::standard,
         [](Net& n) { n.roads[0].kind = "cycleway"; },
         {W(r + ".kind", "\"cycleway\" isn't a kind of road this version knows; it's drawn as tarmac")}},
        {"10",
         MapLimits::standard,
         [](Net& n) { n.roads[0].surface = "asphalt"; },
         {W(r + ".surface", "\"asphalt\" isn't a surface this version draws (boardwalk, cobbles, concrete, "
                            "gravel, tarmac); it's drawn as tarmac")}},
        {"11",
         MapLimits::standard,
         [](Net& n) {
             // The one point lies far outside the box and far from junction a, yet only the count
             // is reported: a road this short is not checked further.
             n.roads[0].points = {{-9'000, 0, 0}};
         },
         {E(r + ".points", "a road needs at least 2 points")}},
        {"12",
         MapLimits::standard,
         [](Net& n) { n.roads[0].to = "zz"; },
         {E(r + ".to", "\"zz\" isn't a junction in world.network.nodes")}},
        {"13",
         MapLimits::standard,
         [](Net& n) {
             // The end is 30.5 m from junction a, beyond the 25 m allowed, and the text cuts this
             // to 30. It is only a warning, unlike an end that names a missing junction.
             n.roads[0].points.front() = {130.5, 100, 10};
         },
         {W(r + ".from", "the road's end is 30 m from junction a")}},
        {"14",
         MapLimits::standard,
         [](Net& n) {
             // The stray point goes in between the two ends at the same height, so neither the
             // junction distances nor the steepness change the result.
             n.roads[0].points.insert(n.roads[0].points.begin() + 1, {100, -2'600, 10});
         },
         {E(r + ".points[1]", "is far outside the world's box")}},
        {"15",
         MapLimits::standard,
         [](Net& n) { n.roads[0].points.back().height = 210; },
         {W(r + ".points[1]", "steeper than 15% (20%): the ground will look odd there")}},
    };
    for (const auto& c : cases) {
        MapFile file = goodMap();
        c.change(*file.world.network);
        EXPECT_EQ(network(file, c.limits), c.expected) << "row " << c.why;
    }
}

TEST(RoadNetworkCheck, RoadEnds) {
    MapFile file = goodMap();
    auto& net = *file.world.network;
    // Junction b is missing, so there is no distance to measure at that end and the missing name
    // is the one finding. The other end lies on a and passes.
    net.nodes = {{"a", {0, 0}, 0}};
    net.roads[0].points = {{0, 0, 0}, {300, 0, 0}};
    EXPECT_EQ(network(file),
              Issues{E("world.network.roads[0].to", "\"b\" isn't a junction in world.network.nodes")});

    // An empty junction list is not an error in itself; both ends are reported because the names
    // they use can't be found.
    net.nodes.clear();
    EXPECT_EQ(network(file),
              (Issues{E("world.network.roads[0].from", "\"a\" isn't a junction in world.network.nodes"),
                      E("world.network.roads[0].to", "\"b\" isn't a junction in world.network.nodes")}))
        << "no junctions at all";

    // 25 m is within reach, 25.9 m is not and is written in whole metres.
    net.nodes = {{"a", {0, 0}, 0}, {"b", {300, 0}, 0}};
    // The start is 25 m from a, as 15 and 20 are the short sides of a right triangle with a long
    // side of 25. That passes, since only distances above 25 are reported. The other end is 25.9 m
    // from b, so it is reported, although the cut text also says 25.
    net.roads[0].points = {{15, 20, 0}, {325.9, 0, 0}};
    EXPECT_EQ(network(file),
              Issues{W("world.network.roads[0].to", "the road's end is 25 m from junction b")});

    // A second junction a: the error is its own, and the road's end is measured against it.
    net.nodes = {{"a", {0, 0}, 0}, {"b", {300, 0}, 0}, {"a", {0, 25.9}, 0}};
    net.roads[0].points = {{0, 0, 0}, {300, 0, 0}};
    EXPECT_EQ(network(file),
              (Issues{E("world.network.nodes[2].id", "\"a\" is used twice"),
                      W("world.network.roads[0].from", "the road's end is 25 m from junction a")}));
}

TEST(RoadNetworkCheck, SteepSteps) {
    // Steepness is the height change over the horizontal distance, and going down counts like
    // going up. The step {60, 80} is 100 m long and falls 15.05 m, so it is over 15 although the
    // message shows 15%. Very short steps are passed over, since a small distance would make any
    // height change look steep. A NaN grade is reported, so the check can't depend on the grade
    // being greater than 15.
    const struct {
        std::vector<MapFile::Point3> points;
        Issues expected;
        const char* why;
    } cases[] = {
        {{{0, 0, 0}, {100, 0, 16}},
         {W("world.network.roads[0].points[1]", "steeper than 15% (16%): the ground will look odd there")},
         "16%"},
        {{{0, 0, 0}, {100, 0, 15}}, {}, "exactly 15%"},
        {{{0, 0, 0}, {0, 4, 100}, {100, 4, 100}}, {}, "a 4 m step is passed over"},
        {{{0, 0, 0}, {60, 80, -15.05}},
         {W("world.network.roads[0].points[1]", "steeper than 15% (15%): the ground will look odd there")},
         "15.05% rounds as printf does"},
        {{{0, 0, 0}, {100, 0, kNaN}},
         {W("world.network.roads[0].points[1]", "steeper than 15% (nan%): the ground will look odd there")},
         "a height that is not a number never passes"},
    };
    for (const auto& c : cases) {
        MapFile file = goodMap();
        auto& net = *file.world.network;
        const MapFile::Point3 first = c.points.front(), last = c.points.back();
        // The junctions are put on the first and last points, so the distance to them is zero and
        // steepness is the only thing left to find.
        net.nodes = {{"a", {first.x, first.y}, 0}, {"b", {last.x, last.y}, 0}};
        net.roads[0].points = c.points;
        EXPECT_EQ(network(file), c.expected) << c.why;
    }

    // Two steep roads: only the first steep step of the first one.
    MapFile file = goodMap();
    auto& net = *file.world.network;
    // The first step climbs 190 m in 500 m, which is 38%, and the second 200 m in 500 m, which is
    // 40%. The first one met is reported, not the steepest.
    net.roads[0].points = {{100, 100, 10}, {600, 100, 200}, {1'100, 100, 400}};
    // The copy is just as steep, so a single finding shows that one steep step is reported for the
    // whole network and not one for each road.
    net.roads.push_back(net.roads[0]);
    EXPECT_EQ(network(file), Issues{W("world.network.roads[0].points[1]",
                                      "steeper than 15% (38%): the ground will look odd there")});
}

// Name, kind and surface don't depend on the line and are checked first. A road with one point
// then gets its count finding and is left, so the unknown junction "nowhere" and the wild
// coordinates are not looked at.
TEST(RoadNetworkCheck, OnePointRoadIsJudgedThenSkipped) {
    MapFile file = goodMap();
    auto& road = file.world.network->roads[0];
    road.name = "";
    road.kind = "cycleway";
    road.surface = "asphalt";
    road.to = "nowhere";
    road.points = {{1e300, kNaN, kInf}};
    const Issues issues = network(file);
    // Exactly four findings: a fifth would mean that the check went on past the point count.
    ASSERT_EQ(issues.size(), 4u);
    EXPECT_EQ(issues[0].path, "world.network.roads[0].name");
    EXPECT_EQ(issues[1].path, "world.network.roads[0].kind");
    EXPECT_EQ(issues[2].path, "world.network.roads[0].surface");
    EXPECT_EQ(issues[3], E("world.network.roads[0].points", "a road needs at least 2 points"));
}

TEST(RoadNetworkCheck, PointsInAll) {
    MapFile file = goodMap();
    auto& net = *file.world.network;
    // Two roads of 125,000 points each come to exactly 250,000, the standard limit, which is still
    // allowed. The points are 8 mm apart and level, so they stay in the box and no step is steep.
    std::vector<MapFile::Point3> line;
    for (int k = 0; k < 125'000; ++k)
        line.push_back({100 + k * 0.008, 100, 10});
    // The loop ends 8 mm short of junction b, at 1,099.992; the last point is set to the
    // junction's own position.
    line.back() = {1'100, 100, 10};
    // Both roads are copies with the same ends, so one line fits both. Sharing a line or a pair of
    // junctions is not a finding.
    net.roads = {net.roads[0], net.roads[0]};
    net.roads[0].points = line;
    net.roads[1].points = line;
    EXPECT_EQ(network(file), Issues{}) << "250,000 points";
    // One more point on the second road breaks the limit, although each road alone is far below
    // it: the total over all roads is what counts.
    net.roads[1].points.insert(net.roads[1].points.begin() + 1, {101, 100, 10});
    EXPECT_EQ(network(file), Issues{E("world.network.roads", "250001 points in all; at most 250000")});
}

TEST(RoadNetworkCheck, WildNumbersBecomeFindings) {
    MapFile file = goodMap();
    auto& net = *file.world.network;
    // Junction a has two bad coordinates but gets one position finding, and its NaN height gets
    // another of its own. The position of b is fine, so only its height is reported.
    net.nodes = {{"a", {1e300, kNaN}, kNaN}, {"b", {1'100, 100}, -kInf}};
    // Points 1, 2 and 3 all lie outside, and only point 1 is named. The step up to it has a NaN
    // length, so its grade is NaN and is reported as the first steep one. The start is a NaN
    // distance from a, and the infinite y of the last point makes the distance to b infinite.
    net.roads[0].points = {{100, 100, 10}, {kNaN, 100, 10}, {1e300, 100, 10}, {1'100, kInf, 10}};
    const std::string n0 = "world.network.nodes[0]";
    const std::string r0 = "world.network.roads[0]";
    EXPECT_EQ(
        network(file),
        (Issues{E(n0 + ".at", "is far outside the world's box"), E(n0 + ".height", "from -500 to 9,000 m"),
                E("world.network.nodes[1].height", "from -500 to 9,000 m"),
                W(r0 + ".from", "the road's end is nan m from junction a"),
                W(r0 + ".to", "the road's end is inf m from junction b"),
                E(r0 + ".points[1]", "is far outside the world's box"),
                W(r0 + ".points[1]", "steeper than 15% (nan%): the ground will look odd there")}));

    // A distance beyond any 64-bit whole number is still written in whole metres.
    net.nodes = {{"a", {100, 100}, 0}, {"b", {1'100, 100}, 0}};
    // The distance is 1e20 less 100 m, but doubles near 1e20 are thousands of metres apart, so it
    // comes out as 1e20 exactly.
    net.roads[0].points = {{100, 1e20, 0}, {1'100, 100, 0}};
    const Issues issues = network(file);
    ASSERT_FALSE(issues.empty());
    // Only the first finding is compared, since the far-off start is also a point outside the box
    // and may add findings after this one.
    EXPECT_EQ(issues[0], W(r0 + ".from", "the road's end is 100000000000000000000 m from junction a"));
}

TEST(RoadNetworkCheck, NodeIDs) {
    MapFile file = goodMap();
    file.world.network.reset();
    // A map without a network gives an empty set, so callers need not check for the network first.
    EXPECT_TRUE(Checker(file, MapLimits::standard, false).nodeIDs().empty());
    file.world.network = MapFile::Network{};
    file.world.network->nodes = {{"a", {0, 0}, 0}, {"b", {0, 0}, 0}, {"a", {1, 1}, 0}};
    // The repeated a appears once in the result; reporting it as a duplicate is left to the
    // network check.
    EXPECT_EQ(Checker(file, MapLimits::standard, false).nodeIDs(), (Checker::IDs{"a", "b"}));
}
