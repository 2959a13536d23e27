// The route check on a rounded-square loop whose drawn length is set by the size of its world:
// field errors row by row, the edges that pass, the drawn lap against the legs (lap length, stretch,
// net rise, tilted grades, forks against the main road), the lap itself, and the design id.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"
#include "tests/RovanCore/Maps/MapIssueTestSupport.hpp"
#include "tests/RovanCore/Maps/RouteTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;
using mapcheck::Checker;
using maptest::E;
using maptest::Issues;
using maptest::loopOf;
using maptest::loopOfSide;
using maptest::rawLap;
using maptest::sound;
using maptest::W;

namespace {

using Leg = MapFile::Leg;

// The loop drawn at least `metres` long, by the least amount the world's side can give: the bracket
// round the side that draws it, halved until its ends are neighbouring doubles.
MapFile loopFrom(double metres) {
    // The legs are fixed once from the target length, so the side is all that changes between
    // trials.
    const std::vector<MapFile::Leg> legs = loopOf(metres).routes[0].legs;
    auto tried = [&](double side) {
        MapFile file = loopOfSide(side);
        file.routes[0].legs = legs;
        return file;
    };
    const double guess = loopOf(metres).world.box.size;
    // The side that's wanted must lie inside this bracket, a tenth of a percent either way: low
    // has to draw less than metres and high at least metres. The halving keeps that true of both
    // ends.
    double low = guess * 0.999, high = guess * 1.001;
    // Stops when no double lies between the ends. The bracket starts about 0.002 of the side wide,
    // so some 45 halvings get there and the cap of 200 just bounds the loop.
    for (int step = 0; step < 200 && std::nextafter(low, high) < high; ++step) {
        const double middle = low + (high - low) / 2;
        (rawLap(tried(middle)) < metres ? low : high) = middle;
    }
    // The upper end is the one known to reach metres. The lower end could fall just short, which
    // would change how the lap rounds.
    return tried(high);
}

// A fork with no points of its own, a single flat leg, no name and no junctions. Start and end are
// fractions of the lap, while metres is the length its leg claims, which needn't agree with them.
MapFile::Fork flatFork(double start, double end, double metres = 100) {
    return {start, end, {}, {{metres, 0, std::nullopt, "road"}}, std::nullopt, {}};
}

// checkRoute returns the summary but leaves its findings in the checker, so the two are gathered
// here.
struct Checked {
    Issues issues;
    std::optional<MapRouteSummary> summary;
};

// Checks the first route alone, without the header or world checks, so the findings are the
// route's own. The file needs at least one route, or at(0) throws.
Checked route(const MapFile& file, const MapLimits& limits = MapLimits::standard, bool bundled = false,
              const std::optional<voveravu::Digest32>& hash = std::nullopt) {
    // A new checker for every call, so neither findings nor the once-a-map index warning carry
    // over from an earlier case.
    Checker checker(file, limits, bundled);
    auto summary = checker.checkRoute(file.routes.at(0), "routes[0]", hash);
    return {checker.issues, std::move(summary)};
}

// The change is made to a copy, so the standard limits stay as they are for the other cases.
MapLimits with(std::function<void(MapLimits&)> change) {
    MapLimits limits = MapLimits::standard;
    change(limits);
    return limits;
}

// The one road joins a and b, which leaves c a known junction that no road reaches.
MapFile::Network threeJunctions() {
    MapFile::Network network;
    network.nodes = {{"a", {100, 100}, 0}, {"b", {200, 100}, 0}, {"c", {300, 100}, 0}};
    network.roads = {{"Lane", "tarmac", "a", "b", {{100, 100, 0}, {200, 100, 0}}, std::nullopt}};
    return network;
}

// Follows the quoted id in the message. The "L" tried below breaks the rule twice, by its upper
// case and by being a single character.
const std::string identifierRule =
    " isn't allowed: 2\u201340 characters of a\u2013z, 0\u20139 and hyphens, starting with a letter or digit";

} // namespace

TEST(RouteCheck, SoundRouteGivesItsSummary) {
    const MapFile file = sound();
    const Checked checked = route(file);
    EXPECT_EQ(checked.issues, Issues{});
    ASSERT_TRUE(checked.summary);
    const MapRouteSummary& s = *checked.summary;
    EXPECT_EQ(s.id, "loop");
    EXPECT_EQ(s.designID, "loop");
    EXPECT_EQ(s.name, "The Loop");
    EXPECT_TRUE(s.multiplayer);
    ASSERT_TRUE(s.lap);
    // The summary's length is read from the lap itself, so the two are compared directly; the next
    // line allows a metre against the 5,000 m asked for.
    EXPECT_DOUBLE_EQ(s.lapLength, s.lap->length());
    EXPECT_NEAR(s.lapLength, 5'000, 1);
    EXPECT_EQ(s.ascent, s.lap->course().ascent());
    EXPECT_NEAR(s.ascent, 50, 2);
    EXPECT_EQ(s.forks, 0);
    EXPECT_EQ(s.physicsHash, s.lap->physicsHash());
    EXPECT_EQ(s.physicsHash.size(), 16u);
    // Banners give a label, the leg's name and where it starts and ends round the lap, in
    // kilometres to one decimal.
    EXPECT_EQ(s.banners,
              (std::vector<std::string>{"KOM Top 1.0\u20132.0 km", "Sprint Dash 4.8\u20135.0 km"}));
}

TEST(RouteCheck, FieldErrorsWithholdTheSummary) {
    using R = MapFile::Route;
    // The rows below capture these two by reference, so they must outlive the table.
    MapFile::Lump cityA{"a.city", "city", std::string(64, 'a'), 10};
    MapFile::Lump cityB{"b.city", "city", std::string(64, 'b'), 10};
    const std::string badLabel = *MapText::problem("", MapText::Kind::label);
    const struct {
        const char* why;
        // Gets the whole file as well as the route, since some rules depend on the world. The
        // route is a reference into file.routes, so a change mustn't add or remove routes.
        std::function<void(MapFile&, R&)> change;
        Issues expected;
        // A row sets its own limits where the standard one would be awkward to reach. The "4 to 3
        // points" row lowers the most allowed to below the least, so the sound route's 4 points
        // are already too many.
        MapLimits limits = MapLimits::standard;
        bool bundled = false;
    } cases[] = {
        {"id", [](MapFile&, R& r) { r.id = "L"; }, {E("routes[0].id", "\"L\"" + identifierRule)}},
        {"name",
         [](MapFile&, R& r) { r.name = ""; },
         {E("routes[0].name", *MapText::problem("", MapText::Kind::title))}},
        {"blurb",
         [](MapFile&, R& r) { r.blurb = std::string(2'000, 'x'); },
         {E("routes[0].blurb", *MapText::problem(std::string(2'000, 'x'), MapText::Kind::blurb))}},
        {"index 0",
         [](MapFile&, R& r) { r.index = 0; },
         {E("routes[0].index", "built-in indexes are 1 to 31")}},
        {"index 32 on a built-in map",
         [](MapFile&, R& r) { r.index = 32; },
         {E("routes[0].index", "built-in indexes are 1 to 31")},
         MapLimits::standard,
         true},
        {"too few points",
         [](MapFile&, R&) {},
         {E("routes[0].points", "needs 4 to 3 points; it has 4")},
         with([](MapLimits& l) { l.routePoints = 3; })},
        {"a point far outside",
         [](MapFile&, R& r) {
             // Coordinates are printed in the message without thousands separators or decimals.
             r.points[2] = {10'000'000, 0};
         },
         {E("routes[0].points[2]", "[10000000, 0] is far outside the world's box")}},
        {"startAt 1",
         [](MapFile&, R& r) { r.startAt = 1; },
         {E("routes[0].startAt", "a fraction from 0 up to (not including) 1")}},
        {"startAt NaN",
         [](MapFile&, R& r) { r.startAt = std::numeric_limits<double>::quiet_NaN(); },
         {E("routes[0].startAt", "a fraction from 0 up to (not including) 1")}},
        {"startHeight",
         [](MapFile&, R& r) { r.startHeight = 9'000.5; },
         {E("routes[0].startHeight", "from -500 to 9,000 m")}},
        {"box 199.9 m",
         [](MapFile&, R& r) {
             // The message drops the fraction: rounded, it would say that 200 m is not allowed in
             // a box of 200 m or more.
             r.box = MapFile::Box{{0, 0}, 199.9};
         },
         {E("routes[0].box.size", "199 m: a box is 200 m to 200 km across")}},
        {"box far away",
         [](MapFile& f, R& r) {
             // Half a metre past the limit of 10,000 km, with the world's own size kept so that
             // the origin is the one thing wrong.
             r.box = MapFile::Box{{0, 10'000'000.5}, f.world.box.size};
         },
         {E("routes[0].box.origin", "is more than 10,000 km away")}},
        {"two city lumps, none chosen",
         [&](MapFile& f, R&) {
             f.world.lumps = {cityA, cityB};
         },
         {E("routes[0].city", "the world has 2 city lumps; say which this route uses")}},
        {"a city that is no city lump",
         [&](MapFile& f, R& r) {
             // c.bin is listed in world.lumps, but its kind is "other", so being listed isn't
             // enough to be chosen as the city.
             f.world.lumps = {cityA, {"c.bin", "other", std::string(64, 'c'), 1}};
             r.city = "c.bin";
         },
         {E("routes[0].city", "\"c.bin\" isn't a city lump in world.lumps")}},
        {"no legs",
         [](MapFile&, R& r) { r.legs.clear(); },
         {E("routes[0].legs", "needs 1 to 2000 legs; it has 0")}},
        {"each leg's fields",
         [](MapFile&, R& r) {
             // Four legs, each with a different mistake: the check goes on past the first and
             // reports all of them, in leg order.
             r.legs[0].length = 0.5;
             r.legs[1].grade = -50.5;
             r.legs[2].kind = "climb";
             r.legs[3].name = "";
         },
         {E("routes[0].legs[0].length", "from 1 m to 100 km"),
          E("routes[0].legs[1].grade", "-50.5% isn't a road (and the limit is 20.0%)"),
          E("routes[0].legs[2].kind", "\"climb\" isn't a kind of leg this version knows (road or sprint)"),
          E("routes[0].legs[3].name", badLabel)}},
        {"too many legs",
         [](MapFile&, R&) {},
         {E("routes[0].legs", "needs 1 to 4 legs; it has 5")},
         with([](MapLimits& l) { l.legs = 4; })},
        {"a wind zone's fields",
         [](MapFile&, R& r) {
             // A zone that starts where it ends is empty and refused. All three of its rules are
             // tested, even though the first has failed.
             r.wind = {{0.5, 0.5, 30.5, 721}};
         },
         {E("routes[0].wind[0]", "start and end are fractions of the lap, 0 \u2264 start < end \u2264 1"),
          E("routes[0].wind[0].speed", "from 0 to 30 m/s"),
          E("routes[0].wind[0].from", "degrees clockwise from north, 0 to 360")}},
        {"33 wind zones, each tested",
         [](MapFile&, R& r) {
             // All 33 zones cover the whole lap, and that overlap isn't reported.
             r.wind.assign(33, {0, 1, 5, 90});
             // The last zone, the one over the limit, is still tested, and its error comes before
             // the one for the count. With streets, below, the count comes first.
             r.wind[32].speed = -1;
         },
         {E("routes[0].wind[32].speed", "from 0 to 30 m/s"), E("routes[0].wind", "at most 32 wind zones")}},
        {"streets over the limit, then each",
         [](MapFile&, R& r) {
             // A street can't start at 1, because that's the start line again, already given by 0.
             r.streets = {{0, "High Street"}, {1, ""}};
         },
         {E("routes[0].streets", "at most 1 streets"),
          E("routes[0].streets[1].start", "a fraction of the lap, 0 up to 1"),
          E("routes[0].streets[1].name", badLabel)},
         with([](MapLimits& l) { l.streets = 1; })},
        {"a junction that isn't one",
         [](MapFile& f, R& r) {
             // Neither x nor y exists, but the check of junctions stops at the first unknown one,
             // so y isn't reported.
             f.world.network = threeJunctions();
             r.nodes = {"a", "x", "y"};
         },
         {E("routes[0].nodes[1]", "\"x\" isn't a junction in world.network.nodes")}},
        {"a fork's own fields",
         [](MapFile&, R& r) {
             // A fork must end before 1, so the end of 1 that a wind zone may have is refused
             // here. The missing road network adds just a warning.
             r.forks = {{0.5, 1, {{1, 1}}, {}, "", {"a"}}};
         },
         {E("routes[0].forks[0]", "start and end are fractions of the lap, 0 \u2264 start < end < 1"),
          E("routes[0].forks[0].points", "needs 0 to 0 points; it has 1"),
          E("routes[0].forks[0].legs", "needs 1 to 1000 legs; it has 0"),
          E("routes[0].forks[0].name", badLabel),
          W("routes[0].forks[0].nodes", "names junctions, but the world has no road network")},
         with([](MapLimits& l) { l.forkPoints = 0; })},
        {"forks over the limit and overlapping",
         [](MapFile&, R& r) {
             // The second fork starts at 0.59, before the first has ended at 0.6. The limit of one
             // fork doesn't stop the order from being checked.
             r.forks = {flatFork(0.5, 0.6), flatFork(0.59, 0.7)};
         },
         {E("routes[0].forks", "at most 1 forks"),
          E("routes[0].forks[1]", "forks must be in order round the lap and mustn't overlap")},
         with([](MapLimits& l) { l.forks = 1; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MapFile file = sound();
        c.change(file, file.routes[0]);
        const Checked checked = route(file, c.limits, c.bundled);
        // The whole list is compared, so an extra finding or another order fails the row as well.
        EXPECT_EQ(checked.issues, c.expected);
        EXPECT_FALSE(checked.summary);
    }
}

// Values at the edge of a rule, and findings that are only warnings: the summary comes back.
TEST(RouteCheck, EdgesThatPassAndWarnings) {
    using R = MapFile::Route;
    const struct {
        const char* why;
        std::function<void(MapFile&, R&)> change;
        Issues expected;
        bool bundled = false;
    } cases[] = {
        {"index on a built-in map", [](MapFile&, R& r) { r.index = 31; }, {}, true},
        {"index on an added map",
         [](MapFile&, R& r) { r.index = 5; },
         {W("routes[0].index",
            "only maps bundled with the app use an index; it's ignored here (and on any other "
            "route)")}},
        {"unknown scenery and road types",
         [](MapFile&, R& r) {
             // The path names the entry that isn't known: "forest" passes, so the warning is for
             // scenery[1], and "hilly" passes after suits[0] is reported.
             r.scenery = {"forest", "jungle"};
             r.suits = {"sprinty", "hilly"};
         },
         {W("routes[0].scenery[1]", "\"jungle\" isn't a biome this version knows; it's left out"),
          W("routes[0].suits[0]", "\"sprinty\" isn't a road type this version knows; it's left out")}},
        {"start heights at the ends", [](MapFile&, R& r) { r.startHeight = -500; }, {}},
        {"start height 9,000 m", [](MapFile&, R& r) { r.startHeight = 9'000; }, {}},
        {"start half way", [](MapFile&, R& r) { r.startAt = 0.5; }, {}},
        {"its own box, the world's size", [](MapFile& f, R& r) { r.box = f.world.box; }, {}},
        {"one city lump, none chosen",
         [](MapFile& f, R&) {
             // A choice is needed just when the world has several city lumps, so a single one
             // leaves nothing to report.
             f.world.lumps = {{"a.city", "city", std::string(64, 'a'), 10}};
         },
         {}},
        {"wind from -360 and 720",
         [](MapFile&, R& r) {
             // Bearings may lie up to a full turn outside 0 to 360: -360 and 720 pass here, while
             // 721 is refused in the table above. Speeds of 0 and 30 m/s are both allowed, and one
             // zone may start where another ends.
             r.wind = {{0, 0.5, 0, -360}, {0.5, 1, 30, 720}};
         },
         {}},
        {"streets out of order",
         [](MapFile&, R& r) {
             // Going back from 0.5 to 0.2 is a matter of order and gives a warning, unlike forks
             // out of order, which are an error.
             r.streets = {{0.5, "High Street"}, {0.2, "Low Road"}};
         },
         {W("routes[0].streets[1]", "streets should be in order round the lap")}},
        {"junctions without a road network",
         [](MapFile&, R& r) { r.nodes = {"a"}; },
         {W("routes[0].nodes", "names junctions, but the world has no road network")}},
        {"junctions joined either way round",
         [](MapFile& f, R& r) {
             // Lane runs from a to b while the route goes from b to a, so a road's direction
             // doesn't matter.
             f.world.network = threeJunctions();
             r.nodes = {"b", "a"};
         },
         {}},
        {"junctions without a road between",
         [](MapFile& f, R& r) {
             // Going round, b to c has no road and neither has c to a. The first gap is the one
             // reported.
             f.world.network = threeJunctions();
             r.nodes = {"a", "b", "c", "a"};
         },
         {W("routes[0].nodes", "no road joins b and c in world.network.roads")}},
        {"a fork's junctions need no road",
         [](MapFile& f, R& r) {
             f.world.network = threeJunctions();
             r.forks = {flatFork(0.7, 0.72)};
             // No road joins a and c, which would be a warning among a route's own junctions.
             r.forks[0].nodes = {"a", "c"};
         },
         {}},
        {"a fork starting where the last one ends",
         [](MapFile&, R& r) {
             // The two forks share the junction at 0.62. Touching isn't overlapping, so a start
             // equal to the last end passes.
             r.forks = {flatFork(0.6, 0.62), flatFork(0.62, 0.64)};
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MapFile file = sound();
        c.change(file, file.routes[0]);
        const Checked checked = route(file, MapLimits::standard, c.bundled);
        EXPECT_EQ(checked.issues, c.expected);
        EXPECT_TRUE(checked.summary);
    }
}

TEST(RouteCheck, IndexWarningComesOnceAMap) {
    MapFile file = sound();
    file.routes[0].index = 5;
    // One checker serves both calls, as it does for a map with several routes, because the record
    // of the warning is kept in the checker.
    Checker checker(file, MapLimits::standard, false);
    checker.checkRoute(file.routes[0], "routes[0]", std::nullopt);
    // The same index again under another path: by now warnedIndex is set, so nothing is added.
    checker.checkRoute(file.routes[0], "routes[1]", std::nullopt);
    EXPECT_EQ(checker.issues.size(), 1u);
    EXPECT_TRUE(checker.warnedIndex);
}

TEST(RouteCheck, LoopMustComeBackToItsStart) {
    const std::string message = "the route doesn't come back to where it starts: its last point is 600 m "
                                "from its first, and no other "
                                "step is longer than 150 m. Routes are loops: take the points all the way "
                                "round (if the straight back "
                                "is meant, put points along it).";
    // These points don't suit the legs or length of the loop they replace, so findings at other
    // paths are left out.
    auto loopIssues = [&](std::vector<MapFile::Point> points) {
        MapFile file = loopOf(5'000);
        // Makes the world large enough to hold the points, so they aren't reported as being
        // outside it.
        file.world.box = {{0, 0}, 10'000};
        file.routes[0].points = std::move(points);
        Issues found;
        for (const MapIssue& issue : route(file).issues)
            if (issue.path == "routes[0].points") found.push_back(issue);
        return found;
    };
    // Four steps of 150 m lead to a closing gap of 600 m, more than 3 × 150 = 450 m, so the line
    // counts as open. The lap's length isn't reported as well, though out and back is about 1.2 km
    // and the least is 2 km.
    EXPECT_EQ(loopIssues({{1'000, 1'000}, {1'150, 1'000}, {1'300, 1'000}, {1'450, 1'000}, {1'600, 1'000}}),
              Issues{E("routes[0].points", message)});
    // 600 m back, but 3 × 250 m is more: a coarse loop, not an open line.
    const Issues coarse = loopIssues({{1'000, 1'000}, {1'250, 1'000}, {1'350, 1'000}, {1'600, 1'000}});
    // Looks for this one message and not for an empty list, as a lap this short may have other
    // findings at the same path.
    EXPECT_TRUE(std::none_of(coarse.begin(), coarse.end(), [](const MapIssue& i) {
        return i.message.starts_with("the route doesn't come back");
    }));
}

TEST(RouteCheck, LapLengthIsRoundedToTenMetres) {
    // 1,994 m counts as 1,990 m.
    const MapFile short1994 = loopFrom(1'994);
    // Makes sure the drawn lap is the length meant, since a few metres more would round up and
    // pass.
    ASSERT_NEAR(rawLap(short1994), 1'994, 1e-9);
    const Checked tooShort = route(short1994);
    EXPECT_EQ(tooShort.issues,
              Issues{E("routes[0].points", "the lap is 1.99 km long; a lap is 2.00 km to 300.00 km")});
    EXPECT_FALSE(tooShort.summary);

    // 1,995 m counts as 2,000 m: legs of 2,000 m are not stretched.
    MapFile file = loopFrom(1'995);
    // The lap must not be below 1,995 m by even the smallest amount, or it would round down to
    // 1,990 m. That's why loopFrom returns the upper end of its bracket.
    ASSERT_GE(rawLap(file), 1'995);
    ASSERT_LT(rawLap(file), 1'995 + 1e-9);
    // One leg as long as the rounded lap, so the length the legs are compared with must be 2,000
    // m.
    file.routes[0].legs = {{2'000, 0, std::nullopt, "road"}};
    const Checked enough = route(file);
    EXPECT_EQ(enough.issues, Issues{});
    EXPECT_TRUE(enough.summary);
}

TEST(RouteCheck, LegsAgainstTheDrawnLap) {
    auto legs = [](std::vector<Leg> legs) {
        // The extra 0.3 m rounds away, so the legs are measured against 5,000 m and the rows can
        // use whole numbers.
        MapFile file = loopOf(5'000.3);
        file.routes[0].legs = std::move(legs);
        return route(file);
    };
    auto flat = [](double metres) { return Leg{metres, 0, std::nullopt, "road"}; };
    // Grades are in percent: 1,000 m at 1 rises 10 m, which the flats can take up, and at 1.04 it
    // rises 10.4 m, which is too much though the message rounds it to 10 m.
    auto sloped = [](double metres, double grade) { return Leg{metres, grade, std::nullopt, "road"}; };
    // Ends the two errors for legs that are out by more than a factor of two.
    const std::string tooFar = " True-scale legs are stretched to the road; make them add up to its length.";
    // The stretch is the road over the legs: 5,000 / 2,500 is +100% and 5,000 / 10,000 is -50%,
    // both still warnings. 5,000 / 4,808 is just under +4% and passes in silence. A metre past
    // either end, at 2,499 m or 10,001 m, makes it an error, though the message rounds to the same
    // figures.
    const struct {
        const char* why;
        std::vector<Leg> legs;
        // A grade of exactly 20% is refused both up and down, and the message leaves off the sign.
        // In the 50% row 500 m up is balanced by 2,000 m at -25%, so steepness is all that's
        // reported.
        Issues expected;
    } cases[] = {
        {"half the road",
         {flat(2'500)},
         {W("routes[0].legs",
            "the legs add up to 2.50 km but the road is 5.00 km long, so they're stretched by +100%")}},
        {"twice the road",
         {flat(10'000)},
         {W("routes[0].legs",
            "the legs add up to 10.00 km but the road is 5.00 km long, so they're stretched by -50%")}},
        {"4% short", {flat(4'808)}, {}},
        {"less than half",
         {flat(2'499)},
         {E("routes[0].legs", "the legs add up to 2.50 km but the road is 5.00 km long." + tooFar)}},
        {"more than twice",
         {flat(10'001)},
         {E("routes[0].legs", "the legs add up to 10.00 km but the road is 5.00 km long." + tooFar)}},
        {"10 m net", {sloped(1'000, 1), flat(4'000)}, {}},
        {"10.4 m net",
         {sloped(1'000, 1.04), flat(4'000)},
         {E("routes[0].legs",
            "the lap doesn't come back to the height it starts at: it climbs 10 m net (at most "
            "10 m, which the flats are tilted to take up)")}},
        {"10.6 m net down",
         {sloped(1'000, -1.06), flat(4'000)},
         {E("routes[0].legs",
            "the lap doesn't come back to the height it starts at: it drops 11 m net (at most "
            "10 m, which the flats are tilted to take up)")}},
        {"20% exactly",
         {sloped(1'000, 20), sloped(1'000, -20), flat(3'000)},
         {E("routes[0].legs[0]", "20.0% at 0.00 km is steeper than the 20.0% limit"),
          E("routes[0].legs[1]", "20.0% at 1.00 km is steeper than the 20.0% limit")}},
        {"50% is a road but too steep",
         {flat(2'000), sloped(1'000, 50), sloped(2'000, -25)},
         {E("routes[0].legs[1]", "50.0% at 2.00 km is steeper than the 20.0% limit"),
          E("routes[0].legs[2]", "25.0% at 3.00 km is steeper than the 20.0% limit")}},
        // No flat road leg: the longest takes up the 8 m net, -19.8% less 8 m in 2.5 km is -20.12%.
        {"tilting the longest leg",
         {sloped(2'500, -19.8), sloped(1'000, 29), sloped(1'500, 14.2)},
         {E("routes[0].legs[0]", "20.1% at 0.00 km is steeper than the 20.0% limit"),
          E("routes[0].legs[1]", "29.0% at 2.50 km is steeper than the 20.0% limit")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Checked checked = legs(c.legs);
        EXPECT_EQ(checked.issues, c.expected);
        // Worked out from the expected findings: a warning about stretched legs keeps the summary,
        // and an error withholds it.
        const bool ok =
            std::none_of(c.expected.begin(), c.expected.end(), [](auto& i) { return i.isError(); });
        EXPECT_EQ(checked.summary.has_value(), ok);
    }
}

TEST(RouteCheck, ForksAgainstTheMainRoad) {
    auto forks = [](std::vector<MapFile::Fork> forks) {
        MapFile file = sound();
        file.routes[0].forks = std::move(forks);
        return route(file);
    };
    // 0.7 of the 5,000 m lap is 3,500 m; 0.7198 is 3,599 m.
    const Checked short99 = forks({flatFork(0.7, 0.7198)});
    // The fork's own leg is 100 m, so it's the main road between the junctions, 3,599 - 3,500 = 99
    // m, that falls short.
    EXPECT_EQ(short99.issues, Issues{E("routes[0].forks[0]",
                                       "the main road between the junctions is only 99 m; at least 100 m")});
    EXPECT_FALSE(short99.summary);

    // 0.72 is 3,600 m, which leaves exactly 100 m of main road, and that's enough.
    const Checked enough = forks({flatFork(0.7, 0.72)});
    EXPECT_EQ(enough.issues, Issues{});
    ASSERT_TRUE(enough.summary);
    EXPECT_EQ(enough.summary->forks, 1);

    // Over the climb the main road rises 50 m; a flat other road doesn't meet it again.
    const Checked apart = forks({flatFork(0.2, 0.4, 1'000)});
    // The fork runs from 1,000 m to 2,000 m of the lap. Its leg is 1,000 m long as well, so the
    // heights are the one thing that disagrees.
    EXPECT_EQ(
        apart.issues,
        Issues{E("routes[0].forks[0].legs",
                 "the other road climbs 0 m but the main road climbs 50 m between the junctions: they must "
                 "meet again at the same height (within 10 m)")});

    MapFile::Fork downhill = flatFork(0.2, 0.4, 1'000);
    // 1,000 m at -5% drops 50 m where the main road climbs 50 m, so the two ends are 100 m apart
    // in height.
    downhill.legs[0].grade = -5;
    const Checked down = forks({downhill});
    ASSERT_EQ(down.issues.size(), 1u);
    EXPECT_TRUE(
        down.issues[0].message.starts_with("the other road drops 50 m but the main road climbs 50 m"));

    // Legs of 1 km on a road drawn about 100 m long: only a warning.
    const Checked stretched = forks({flatFork(0.7, 0.72, 1'000)});
    ASSERT_EQ(stretched.issues.size(), 1u);
    EXPECT_FALSE(stretched.issues[0].isError());
    EXPECT_EQ(stretched.issues[0].path, "routes[0].forks[0].legs");
    // The exact drawn length isn't fixed by this test, so the message is matched up to its first
    // decimal and then from the unit on.
    EXPECT_TRUE(
        stretched.issues[0].message.starts_with("the other road's legs add up to 1.00 km but it's drawn 0.1"))
        << stretched.issues[0].message;
    EXPECT_TRUE(
        stretched.issues[0].message.ends_with(" km long; riders' positions on it will look stretched"));
    // A fork's legs may be ten times what's drawn and the summary still comes back, unlike the
    // route's own legs, where more than twice is an error.
    EXPECT_TRUE(stretched.summary);
}

TEST(RouteCheck, ForkTheLapCannotPlaceStillGivesTheSummary) {
    MapFile file = sound();
    // Its far junction rounds to the lap's end, the start line.
    file.routes[0].forks = {flatFork(0.6, 0.62), flatFork(0.9, 0.9999, 500)};
    const Checked checked = route(file);
    // The fork covers 499.5 m and has 500 m of legs, so it passes the checks on forks. It's the
    // building of the lap that can't place it, which is why the error is at routes[0].forks and
    // not at a single fork.
    EXPECT_EQ(
        checked.issues,
        Issues{E("routes[0].forks", "1 fork(s) couldn't be placed on the lap: keep junctions more than a few "
                                    "metres from each other and from the start line")});
    // This error comes from the finished lap, so it's reported beside the summary and doesn't
    // withhold it.
    ASSERT_TRUE(checked.summary);
    // Two forks are in the file, but the summary counts the one that was placed.
    EXPECT_EQ(checked.summary->forks, 1);
}

TEST(RouteCheck, ErrorsBeforeTheRouteDontWithholdItsSummary) {
    const MapFile file = sound();
    Checker checker(file, MapLimits::standard, false);
    checker.error("world.box", "an earlier error");
    checker.warning("world", "an earlier warning");
    // The checker already holds an error, so the route must be judged by the errors it adds itself
    // and not by whether the list is empty.
    EXPECT_TRUE(checker.checkRoute(file.routes[0], "routes[0]", std::nullopt));
    EXPECT_EQ(checker.issues.size(), 2u);
}

TEST(RouteCheck, DesignIDCarriesTheHashOnlyOnAnAddedMap) {
    const MapFile file = sound();
    voveravu::Digest32 hash{};
    // The bytes run a0, a1, a2 and so on up to bf, so the design ID shows which of them it uses
    // and in what order.
    for (std::size_t i = 0; i < hash.size(); ++i)
        hash[i] = static_cast<std::uint8_t>(0xa0 + i);
    // The id gains a suffix when there's a hash and the map isn't bundled. It uses six bytes of
    // the hash, which makes 12 hex characters.
    const struct {
        bool bundled;
        std::optional<voveravu::Digest32> hash;
        std::string designID;
    } cases[] = {
        {false, hash, "loop@a0a1a2a3a4a5"},
        {false, std::nullopt, "loop"},
        {true, hash, "loop"},
        {true, std::nullopt, "loop"},
    };
    for (const auto& c : cases) {
        const Checked checked = route(file, MapLimits::standard, c.bundled, c.hash);
        ASSERT_TRUE(checked.summary);
        EXPECT_EQ(checked.summary->designID, c.designID);
        // The lap's own design must carry the same ID as the summary.
        EXPECT_EQ(checked.summary->lap->design().id, c.designID);
    }
}

// A map changed under the same route id is judged as it is now, not on a lap cached earlier.
TEST(RouteCheck, LapIsBuiltAfreshNotFromTheCache) {
    MapFile file = sound();
    // An id of its own keeps this test's cached lap apart from the "loop" the other tests use.
    file.routes[0].id = "cached-loop";
    // Checked as bundled and without a hash, so the design ID is the plain route id and stays the
    // same when the map changes.
    const Checked before = route(file, MapLimits::standard, true);
    ASSERT_TRUE(before.summary);
    // Called for its effect on the cache, so the result isn't kept. Without it there would be no
    // earlier lap to be mistaken for the new one.
    MapLap::of(before.summary->lap->design());
    // A steeper climb and a steeper descent change both the ascent and the physics hash, while the
    // id stays the same.
    file.routes[0].legs[1].grade = 6;
    file.routes[0].legs[2].grade = -6;
    const Checked after = route(file, MapLimits::standard, true);
    ASSERT_TRUE(after.summary);
    // A lap taken from the cache would give the old ascent. The margin of 5 m keeps a small
    // difference in rounding from passing as a change.
    EXPECT_GT(after.summary->ascent, before.summary->ascent + 5);
    EXPECT_NE(after.summary->physicsHash, before.summary->physicsHash);
}
