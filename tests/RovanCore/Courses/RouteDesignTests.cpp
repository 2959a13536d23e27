// Route designs: the curve through the control points, the sampled lap with its start, points by
// fraction, forks, street names, scenery titles and the derived values.
#include "RovanCore/Courses/RouteDesign.hpp"

#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace rovancore;
using Point = RouteDesign::Point;
using rovantest::LocalizerTest;

namespace {

// The four corners stand without a repeat of the first, so a closed curve gets four segments, the
// last one leading from (0, 1) back to (0, 0). Its straight outline is 4 long, which the distance
// checks below lean on.
const std::vector<Point> unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Leaves the start, streets, theme and the other fields at their defaults, so a test sees only
// what it sets itself. The points come in by value: a test's changes to its design leave the
// shared square as it was.
RouteDesign loop(std::vector<Point> points = unitSquare) {
    RouteDesign d;
    d.id = "loop";
    d.index = 3;
    d.name = "Loop";
    d.isLoop = true;
    d.points = std::move(points);
    return d;
}

bool finite(const std::vector<Point>& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

} // namespace

// The count asked for is split evenly over the segments in whole numbers, with at least 4 samples
// each. A closed curve has as many segments as points; an open one has one fewer and adds the end
// point as a last sample.
TEST(RouteDesignCurve, SampleCounts) {
    EXPECT_TRUE(RouteDesign::catmullRom({}, true, 100).empty());
    const std::vector<Point> one{{2, 3}};
    EXPECT_EQ(RouteDesign::catmullRom(one, false, 100), one);

    // Two points make one open segment: 500 samples plus the end point give 501, and both ends
    // match exactly.
    const std::vector<Point> two{{0, 0}, {10, 5}};
    const auto open2 = RouteDesign::catmullRom(two, false, 500);
    ASSERT_EQ(open2.size(), 501u);
    EXPECT_EQ(open2.front(), two[0]);
    EXPECT_EQ(open2.back(), two[1]);

    // Four segments of 100 / 4 = 25 samples. The closed curve doesn't repeat its first sample at
    // the end; polyline adds that one when it closes the lap.
    const auto closed = RouteDesign::catmullRom(unitSquare, true, 100);
    EXPECT_EQ(closed.size(), 100u);
    EXPECT_EQ(closed.front(), unitSquare[0]);
    EXPECT_EQ(RouteDesign::catmullRom(unitSquare, true, 10).size(), 16u) << "at least four samples a segment";

    // Five open points make 4 segments. Asking for 10 gives 10 / 4 = 2 a segment, raised to 4, so
    // 4 * 4 + 1 = 17 samples.
    const std::vector<Point> five{{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}};
    EXPECT_EQ(RouteDesign::catmullRom(five, false, 10).size(), 17u);
    EXPECT_EQ(RouteDesign::catmullRomOpen(five).size(), 4u * 30 + 1)
        << "24 a point: 120 samples over 4 segments";
    EXPECT_EQ(RouteDesign::catmullRomOpen(two).size(), 48u + 1) << "at least 48";
}

TEST(RouteDesignCurve, RunsThroughTheControlPointsAndStaysFinite) {
    // The fixed seed gives the same shapes on each run, so a failing round can be repeated.
    voveravu::SplitMix64 rng{21};
    // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor 2^-53
    // scales them into the range from 0 up to but not including 1.
    const auto uniform = [&] { return static_cast<double>(rng.next() >> 11) * 0x1.0p-53; };
    for (int round = 0; round < 50; ++round) {
        // At least three points, so that even the open curve has two segments and an inner control
        // point to run through.
        std::vector<Point> points(3 + rng.nextBelow(20));
        for (Point& p : points)
            p = {uniform() * 1000 - 500, uniform() * 1000 - 500};
        for (const bool closed : {true, false}) {
            const auto curve = RouteDesign::catmullRom(points, closed, 400);
            const std::size_t segments = closed ? points.size() : points.size() - 1;
            // Whole division means the total can fall short of 400: 7 segments get 400 / 7 = 57
            // samples each, 399 in all, and an open curve then adds its end point to make 400.
            const std::size_t perSegment = std::max<std::size_t>(4, 400 / segments);
            ASSERT_EQ(curve.size(), segments * perSegment + (closed ? 0 : 1));
            // Segment i begins at sample i * perSegment, and that sample has to be control point
            // i. The tolerance leaves room for rounding at coordinates of up to 500.
            for (std::size_t i = 0; i < segments; ++i) {
                EXPECT_NEAR(curve[i * perSegment].x, points[i].x, 1e-9);
                EXPECT_NEAR(curve[i * perSegment].y, points[i].y, 1e-9);
            }
            EXPECT_TRUE(finite(curve));
        }
    }

    // Coincident control points: their chord counts as 1e-9, nothing divides by zero.
    const std::vector<Point> repeated{{0, 0}, {0, 0}, {5, 5}, {5, 5}, {5, 5}, {9, 0}};
    for (const bool closed : {true, false}) {
        const auto curve = RouteDesign::catmullRom(repeated, closed, 300);
        EXPECT_TRUE(finite(curve));
        EXPECT_EQ(curve.front(), repeated.front());
    }
    // Here each chord has no length at all, the closing one included. The samples are compared
    // exactly, so the curve may not drift from the point even by a rounding error.
    const std::vector<Point> allSame(4, Point{3, 3});
    const auto still = RouteDesign::catmullRom(allSame, true, 40);
    EXPECT_TRUE(std::all_of(still.begin(), still.end(), [](const Point& p) { return p == Point{3, 3}; }));
}

TEST(RouteDesignCurve, LoopStartAndPoints) {
    RouteDesign design = loop();
    const auto raw = RouteDesign::catmullRom(unitSquare, true, 100);
    // The lambda changes the one shared design, so each call replaces the start set before. Its
    // result is returned by value, which keeps plain and quarter valid after later calls.
    const auto startAt = [&](double at) {
        design.startAt = at;
        return design.polyline(100);
    };
    const RouteDesign::Line plain = startAt(0);
    // The 100 samples of the closed curve plus a copy of the first, so that distances along the
    // line cover the closing stretch too.
    ASSERT_EQ(plain.pts.size(), 101u);
    EXPECT_EQ(plain.pts.front(), raw.front());
    EXPECT_EQ(plain.pts.back(), plain.pts.front());
    EXPECT_EQ(plain.cum.front(), 0);
    // cum holds the distance run up to each sample. The wide tolerance is there because the curve
    // rounds the corners instead of following the square's straight sides.
    EXPECT_NEAR(plain.cum.back(), 4, 0.5);

    const RouteDesign::Line quarter = startAt(0.25);
    ASSERT_EQ(quarter.pts.size(), 101u);
    EXPECT_EQ(quarter.pts.front(), raw[25]);
    // The lap starts at raw sample 25, so 75 samples on it reaches (25 + 75) mod 100 = 0, the
    // curve's own first sample.
    EXPECT_EQ(quarter.pts[75], raw[0]);
    EXPECT_EQ(quarter.pts.back(), quarter.pts.front());
    // The sample the lap starts at: trunc(startAt * 100) mod 100, no rotation from 0 down.
    const struct {
        double at;
        std::size_t first;
    } rotations[] = {{0, 0},      {-0.5, 0}, {0.005, 0}, {0.01, 1}, {0.25, 25},
                     {0.999, 99}, {1.0, 0},  {1.25, 25}, {2.0, 0},  {7.5, 50}};
    // Traced: 0.005 gives 0.5, cut to sample 0; 0.999 gives 99.9, cut to 99 and not rounded up to
    // a full lap; 7.5 gives 750, and 750 mod 100 = 50.
    for (const auto& r : rotations) {
        const RouteDesign::Line line = startAt(r.at);
        ASSERT_EQ(line.pts.size(), 101u) << r.at;
        EXPECT_EQ(line.pts.front(), raw[r.first]) << r.at;
        EXPECT_EQ(line.pts.back(), line.pts.front()) << r.at;
    }
    // A hundred times 1e300 fits no integer type, so the start can't simply be converted to a
    // sample number. Which sample it lands on is left open; only the line's length is fixed.
    EXPECT_EQ(startAt(1e300).pts.size(), 101u) << "a start far beyond the lap still rotates to some sample";

    design.isLoop = false;
    design.startAt = 0.25;
    // An open line gets no closing copy either: 3 segments of 33 samples and the end point make
    // 100, exactly the curve itself.
    const RouteDesign::Line open = design.polyline(100);
    EXPECT_EQ(open.pts, RouteDesign::catmullRom(unitSquare, false, 100)) << "open routes ignore startAt";

    // Points by fraction: clamped ends, coincident samples, one sample.
    EXPECT_EQ(RouteDesign::point(plain, -1), plain.pts.front());
    EXPECT_EQ(RouteDesign::point(plain, 2), plain.pts.back());
    // By the square's symmetry half the distance ends at the corner opposite the start, (1, 1).
    // The fraction counts distance, not samples or control points.
    const Point half = RouteDesign::point(plain, 0.5);
    EXPECT_NEAR(half.x, 1, 0.05);
    EXPECT_NEAR(half.y, 1, 0.05);
    // A line with no length: a fraction of its total distance is 0 everywhere, and finding the
    // place between two samples must not divide by their zero spacing.
    const RouteDesign::Line still{{{4, 4}, {4, 4}, {4, 4}}, {0, 0, 0}};
    EXPECT_EQ(RouteDesign::point(still, 0.7), (Point{4, 4}));
    const RouteDesign::Line single{{{1, 2}}, {0}};
    EXPECT_EQ(RouteDesign::point(single, 0.3), (Point{1, 2}));

    // A fork's road starts and ends on the main line.
    const RouteDesign::SplitDesign split{0.1, 0.4, {{0.5, 0.5}}, {}, "Short cut", {}};
    // The road runs through three control points: the main line at 0.1, the fork's own (0.5, 0.5)
    // and the main line at 0.4. That makes two segments of 250 samples and an end point. Both ends
    // are compared exactly, so the road meets the line without a gap.
    const auto road = RouteDesign::branch(split, plain);
    ASSERT_EQ(road.size(), 2u * 250 + 1);
    EXPECT_EQ(road.front(), RouteDesign::point(plain, 0.1));
    EXPECT_EQ(road.back(), RouteDesign::point(plain, 0.4));
}

TEST(RouteDesign, StreetsWrapRoundTheLap) {
    RouteDesign design = loop();
    EXPECT_FALSE(design.roadName(0.5));
    // Each street runs from its own fraction, that fraction included, up to the next street's
    // start.
    design.streets = {{0.2, "High Street"}, {0.5, "Mill Lane"}, {0.8, "Quay"}};
    // Whole laps are dropped in both directions: -0.1 is read as 0.9, 1.0 as 0 and 3.55 as 0.55.
    EXPECT_EQ(design.roadName(-0.1), design.roadName(0.9));
    EXPECT_EQ(design.roadName(0.9), "Quay");
    EXPECT_EQ(design.roadName(1.0), design.roadName(0.0));
    EXPECT_EQ(design.roadName(0.1), "Quay") << "before the first street's start the last one runs on";
    EXPECT_EQ(design.roadName(0.2), "High Street");
    EXPECT_EQ(design.roadName(0.55), "Mill Lane");
    EXPECT_EQ(design.roadName(3.55), "Mill Lane");
}

TEST(RouteDesign, DerivedValues) {
    // The steepness may be given with either sign: down stores it as a descent, so 3 and -3 both
    // become grade -3.
    EXPECT_EQ(RouteDesign::Leg::down(100, 3), RouteDesign::Leg::down(100, -3));
    EXPECT_EQ(RouteDesign::Leg::down(100, 3).grade, -3);
    EXPECT_EQ(RouteDesign::Leg::flat(50, 0.5),
              (RouteDesign::Leg{50, 0.5, std::nullopt, RouteDesign::Leg::Kind::road}));
    EXPECT_EQ(RouteDesign::Leg::up(80, 6, "Wall").name, "Wall");
    EXPECT_EQ(RouteDesign::Leg::sprint(200, "Line"),
              (RouteDesign::Leg{200, 0, "Line", RouteDesign::Leg::Kind::sprint}));

    RouteDesign design = loop();
    // An empty lockedTo locks nothing; once it has entries, only the biomes in it are allowed.
    EXPECT_TRUE(design.allows(Biome::mars));
    design.lockedTo = {Biome::forest, Biome::coast};
    EXPECT_TRUE(design.allows(Biome::coast));
    EXPECT_FALSE(design.allows(Biome::mars));

    // Times and weathers: the route's own, else the theme's, else none.
    EXPECT_FALSE(design.keepsTime());
    EXPECT_TRUE(design.allowedTimes().empty());
    design.theme = MapTheme{};
    design.theme->timesOfDay = {TimeOfDay::night};
    design.theme->weathers = {Weather::rain};
    EXPECT_EQ(design.allowedTimes(), std::vector<TimeOfDay>{TimeOfDay::night});
    EXPECT_EQ(design.allowedWeather(), std::vector<Weather>{Weather::rain});
    EXPECT_TRUE(design.keepsTime());
    // The route's own lists replace the theme's and aren't merged with them: night and rain, still
    // set in the theme, no longer appear.
    design.routeTimes = {TimeOfDay::day, TimeOfDay::sunset};
    design.routeWeather = {Weather::clear};
    EXPECT_EQ(design.allowedTimes(), (std::vector<TimeOfDay>{TimeOfDay::day, TimeOfDay::sunset}));
    EXPECT_EQ(design.allowedWeather(), std::vector<Weather>{Weather::clear});

    // Scale and data placement.
    EXPECT_FALSE(design.isTrueScale());
    design.metresPerUnit = 4000;
    EXPECT_TRUE(design.isTrueScale());
    design.dataLo = {-100, 200};
    design.dataSize = 4000;
    // The corner is taken off and the rest divided by the size: (900 + 100) / 4000 = 0.25 and
    // (2200 - 200) / 4000 = 0.5. Both axes share one size, so the route keeps its shape.
    EXPECT_EQ(design.unit({900, 2200}), (Point{0.25, 0.5}));

    // Not for racing: the same design but for the flag; equal designs hash alike, -0 as 0.
    const RouteDesign quiet = design.notForRacing();
    EXPECT_FALSE(quiet.racing);
    EXPECT_NE(quiet, design);
    // Putting the flag back has to restore equality, which shows that notForRacing changed no
    // other compared field.
    RouteDesign back = quiet;
    back.racing = true;
    EXPECT_EQ(back, design);
    EXPECT_EQ(std::hash<RouteDesign>{}(back), std::hash<RouteDesign>{}(design));
    // The two zeros compare equal but differ in their sign bit. A hash over the raw bits would
    // tell them apart and break unordered containers, where equal keys must hash alike.
    back.startHeight = -0.0;
    design.startHeight = 0.0;
    back.skins = {MapSkin{.id = "red", .name = "Red", .color = 0xFF0000}};
    design.skins = back.skins;
    EXPECT_EQ(back, design);
    EXPECT_EQ(std::hash<RouteDesign>{}(back), std::hash<RouteDesign>{}(design));
    // The cast counts in equality and in the hash. A field added to the design has to enter the
    // comparison too, or designs that differ only there would pass as equal.
    back.cast = {MapCastRider{"ann", "Ann", "\U0001F6B2", std::nullopt}};
    EXPECT_NE(back, design);
    EXPECT_NE(std::hash<RouteDesign>{}(back), std::hash<RouteDesign>{}(design));
}

// Before any language is chosen the titles join in English; a process that never chose one is
// needed, since a choice is kept for good.
TEST(RouteDesignTitles, JoinedInEnglishWithoutAChosenLanguage) {
    rovantest::inFreshProcess([] {
        RouteDesign design = loop();
        // With no locked biomes there is nothing to name, so the title is absent, not an empty
        // text.
        EXPECT_FALSE(design.sceneryTitle());
        design.lockedTo = {Biome::forest};
        EXPECT_EQ(design.sceneryTitle(), "Forest");
        design.lockedTo = {Biome::forest, Biome::coast};
        EXPECT_EQ(design.sceneryTitle(), "Forest and Coast");
        design.lockedTo = {Biome::forest, Biome::coast, Biome::alpine};
        // This plain joining puts no comma before "and", unlike the list of the chosen English in
        // the next test.
        EXPECT_EQ(design.sceneryTitle(), "Forest, Coast and Alps");
    });
}

TEST_F(LocalizerTest, SceneryTitleFollowsTheChosenLanguagesList) {
    auto& localizer = Localizer::shared();
    RouteDesign design = loop();
    design.lockedTo = {Biome::forest, Biome::coast, Biome::alpine};
    localizer.setLanguage(*AppLanguage::named("de"));
    // The joining word follows the language even while the biome titles themselves still read in
    // English.
    EXPECT_EQ(design.sceneryTitle(), "Forest, Coast und Alps");
    localizer.setLanguage(AppLanguage::english());
    EXPECT_EQ(design.sceneryTitle(), "Forest, Coast, and Alps");
    // andList goes by the locale it is handed, not by the chosen language, which is English at
    // this point.
    EXPECT_EQ(Format::andList(std::vector<std::string>{"A", "B"}, Locale::fromCode("fr")), "A et B");
    EXPECT_EQ(Format::andList(std::vector<std::string>{}, Locale::fromCode("en")), "");
}
