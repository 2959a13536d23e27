#include "RovanCore/Courses/MapLap.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;
using Leg = RouteDesign::Leg;
using rovantest::forked;
using rovantest::square;

namespace {

std::string hexDouble(double x) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::hex);
    return std::string(buf, result.ptr);
}

// One lap's fingerprinted numbers, exact, for the python reference: a line of tokens.
std::string describe(const MapLap& lap) {
    std::string out = lap.design().id + " " + lap.physicsHash() + " S";
    for (const Segment& s : lap.course().segments())
        out += " " + hexDouble(s.length) + " " + hexDouble(s.grade);
    for (const CourseFork& f : lap.forks()) {
        out += " F " + hexDouble(f.start) + " " + hexDouble(f.mainLength);
        for (const Segment& s : f.altSegments)
            out += " " + hexDouble(s.length) + " " + hexDouble(s.grade);
    }
    for (const RaceSegment& r : lap.segments())
        out += std::string(" R ") + (r.kind == RaceSegment::Kind::sprint ? "sprint" : "kom") + " " +
               hexDouble(r.start) + " " + hexDouble(r.end);
    for (const auto& w : lap.design().wind)
        out += " W " + hexDouble(w.u0) + " " + hexDouble(w.u1) + " " + hexDouble(w.speed) + " " +
               hexDouble(w.fromDeg);
    return out + "\n";
}

// Designs that exercise every part of the fingerprint: forks made up and designed, sprints,
// climbs, wind, and grades that print as "-0.000".
std::vector<RouteDesign> syntheticDesigns() {
    std::vector<RouteDesign> out;
    out.push_back(square("demo", {}));
    RouteDesign hilly = square("hilly", {Leg::up(2000, 6, "The Wall"), Leg::sprint(300, "Line"),
                                         Leg::down(2000, 6), Leg::flat(3000, 0.4), Leg::flat(1000, -0.0004)});
    hilly.index = 7;
    hilly.metresPerUnit = 2500;
    hilly.wind = {{0, 0.5, 4.25, 270}, {0.5, 1, -0.04, 89.5}};
    RouteDesign::SplitDesign made;
    made.u0 = 0.3;
    made.u1 = 0.45;
    made.alt = {{1.2, 0.4}};
    hilly.splits = {made, forked("x").splits.front()};
    out.push_back(hilly);
    out.push_back(forked("forked"));
    return out;
}

class MapLapTest : public ::testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
};

} // namespace

TEST_F(MapLapTest, SegmentRuleTable) {
    struct Case {
        std::vector<Leg> legs;
        Segment::Kind kind;
        double targetPct;
        double estDuration;
    };
    const std::vector<Case> cases{
        {{Leg::flat(1000, 0)}, Segment::Kind::flat, 0.7, 111.80},
        {{Leg::up(1000, 6), Leg::down(1000, 6)}, Segment::Kind::climb, 0.97, 238.46},
        {{Leg::down(1000, 8), Leg::up(1000, 8)}, Segment::Kind::descent, 0.48, 53.43},
        {{Leg::sprint(200, "Dash"), Leg::flat(1000, 0)}, Segment::Kind::effort, 1.3, 17.80},
    };
    for (const Case& c : cases) {
        const auto lap = MapLap::uncached(square("rule", c.legs));
        const Segment& first = lap->course().segments().front();
        EXPECT_EQ(first.kind, c.kind);
        EXPECT_DOUBLE_EQ(first.targetPct, c.targetPct);
        EXPECT_NEAR(first.estDuration, c.estDuration, 0.01);
    }
}

TEST_F(MapLapTest, LegsScaledAndClosed) {
    // No legs, no scale: one flat 8000 m segment.
    const auto plain = MapLap::uncached(square("plain", {}));
    ASSERT_EQ(plain->course().segments().size(), 1u);
    EXPECT_EQ(plain->length(), 8000);
    EXPECT_EQ(plain->course().segments()[0].kind, Segment::Kind::flat);

    // With a scale, the one leg stretches to the whole tens of metres nearest scale x line length.
    RouteDesign scaled = square("scaled", {});
    scaled.metresPerUnit = 1234.5;
    const auto lap = MapLap::uncached(scaled);
    EXPECT_DOUBLE_EQ(lap->length(), std::round(1234.5 * lap->drawn().cum.back() / 10) * 10);

    // A climb and a flat: the flat takes the whole correction and the lap closes.
    const auto closed = MapLap::uncached(square("closed", {Leg::up(1000, 4), Leg::flat(1000, 0)}));
    EXPECT_DOUBLE_EQ(closed->course().segments()[1].grade, -4);
    EXPECT_NEAR(closed->road().main.rise, 0, 1e-9);
    EXPECT_NEAR(closed->road().main.elevation(closed->length()), 0, 1e-6);

    // The only near-flat leg is a sprint: the longest leg takes the correction.
    const auto sprinted =
        MapLap::uncached(square("sprinted", {Leg::up(3000, 3), Leg::sprint(500, "S"), Leg::down(1000, 4)}));
    EXPECT_DOUBLE_EQ(sprinted->course().segments()[0].grade, 3 + (50.0 / 3000) * -100);
    EXPECT_EQ(sprinted->course().segments()[1].grade, 0);

    // Legs of negative or non-finite length are left out; none left gives the flat 8000 m.
    const auto broken = MapLap::uncached(square("broken", {Leg::flat(-5, 0), Leg::flat(NAN, 2)}));
    EXPECT_EQ(broken->length(), 8000);
}

TEST_F(MapLapTest, CutPointsAndForks) {
    // A cut under a metre from a leg's end does not split the leg; the fork still snaps to it.
    RouteDesign near = square("near", {Leg::flat(1000, 0), Leg::flat(9000, 0)});
    RouteDesign::SplitDesign split;
    split.u0 = 0.10008; // 1000.8 m, rounded to 1001
    split.u1 = 0.5;
    split.altLegs = {Leg::flat(4500, 0)};
    near.splits = {split};
    auto lap = MapLap::uncached(near);
    ASSERT_EQ(lap->course().segments().size(), 3u); // 1000 | 4000 | 5000: only 5000 cuts
    ASSERT_EQ(lap->forks().size(), 1u);
    EXPECT_EQ(lap->forks()[0].start, 1000);
    EXPECT_EQ(lap->forks()[0].mainLength, 4000);

    // A split rejoining at the lap's very end makes no fork; the next fork is still id 0.
    RouteDesign ends = forked("ends");
    RouteDesign::SplitDesign toEnd;
    toEnd.u0 = 0.6;
    toEnd.u1 = 1;
    ends.splits.insert(ends.splits.begin(), toEnd);
    lap = MapLap::uncached(ends);
    ASSERT_EQ(lap->forks().size(), 1u);
    EXPECT_EQ(lap->forks()[0].id, 0);
    EXPECT_EQ(lap->forks()[0].start, 1000);
    EXPECT_EQ(lap->altCourses().size(), 1u);
    EXPECT_EQ(lap->altCourses().at(0).totalLength(), 10'100);
    EXPECT_EQ(lap->road().forkCount, 1);

    // A made-up alternative: seed 1 x 31 + 0 gives a 6.1 % climb; it rises as the main stretch.
    RouteDesign made = square("made", {Leg::flat(4000, 0.5), Leg::flat(6000, -1.0 / 3)});
    made.index = 1;
    RouteDesign::SplitDesign bare;
    bare.u0 = 0.1;
    bare.u1 = 0.3;
    made.splits = {bare};
    lap = MapLap::uncached(made);
    ASSERT_EQ(lap->forks().size(), 1u);
    const CourseFork& fork = lap->forks()[0];
    ASSERT_EQ(fork.altSegments.size(), 5u);
    EXPECT_DOUBLE_EQ(fork.altSegments[1].grade, 6.1);
    EXPECT_EQ(fork.altSegments[1].label, "The Shortcut");
    EXPECT_GE(fork.altLength, 400);
    double altRise = 0;
    for (const Segment& s : fork.altSegments)
        altRise += s.grade / 100 * s.length;
    EXPECT_NEAR(altRise, 0.005 * 2000, 1e-6);
    EXPECT_EQ(fork.mainTitle, "FLATS");
    EXPECT_EQ(fork.altTitle, "HILLS");
    EXPECT_EQ(fork.altClimbs, 1);
    EXPECT_EQ(fork.mainClimbs, 0);
}

TEST_F(MapLapTest, TitlesAndStreetNames) {
    RouteDesign d = square("streets", {Leg::flat(2000, 0), Leg::up(1000, 5), Leg::down(1000, 5),
                                       Leg::up(1000, 5), Leg::down(1000, 5), Leg::flat(4000, 0)});
    d.streets = {{0, "Harbour Row"}, {0.25, "Long Tunnel"}, {0.45, "Mill Lane"}};
    RouteDesign::SplitDesign split;
    split.u0 = 0;
    split.u1 = 0.2;
    split.altLegs = {Leg::flat(2500, 0)};
    split.altName = "old road";
    d.splits = {split};
    const auto lap = MapLap::uncached(d);
    ASSERT_EQ(lap->forks().size(), 1u);
    EXPECT_EQ(lap->forks()[0].mainTitle, "HARBOUR ROW");
    EXPECT_EQ(lap->forks()[0].altTitle, "OLD ROAD");
    const auto& segments = lap->course().segments();
    // The first climb (2000-3000 m) lies in the tunnel at its middle and 20 m before its end, so
    // it takes the street 20 m after its start; the second is named by its middle.
    EXPECT_EQ(segments[1].label, "Harbour Row");
    EXPECT_EQ(segments[3].label, "Mill Lane");
    EXPECT_EQ(lap->roadName(0.3 * lap->length()), "Long Tunnel");
}

TEST_F(MapLapTest, FingerprintFollowsThePrintedText) {
    const auto demo = MapLap::uncached(square("demo", {}));
    // sha256("v3|demo|8000.00,0.000;"), first 8 bytes, from python3's hashlib.
    const auto expected = rovantest::runWithInput(
        rovantest::python + " -c \"import hashlib; "
                            "print(hashlib.sha256(b'v3|demo|8000.00,0.000;').hexdigest()[:16], end='')\"",
        "");
    if (!expected) GTEST_SKIP() << "python3 is missing";
    EXPECT_EQ(demo->physicsHash(), *expected);

    // Same on every build; another id or a wind moved by a degree changes it.
    RouteDesign windy = forked("windy");
    windy.wind = {{0, 1, 3, 180}};
    const std::string hash = MapLap::uncached(windy)->physicsHash();
    EXPECT_EQ(MapLap::uncached(windy)->physicsHash(), hash);
    RouteDesign turned = windy;
    turned.wind[0].fromDeg = 181;
    EXPECT_NE(MapLap::uncached(turned)->physicsHash(), hash);
    RouteDesign renamed = windy;
    renamed.id = "windy2";
    EXPECT_NE(MapLap::uncached(renamed)->physicsHash(), hash);
}

// python3 rebuilds each fingerprint's text from the lap's exact numbers with its own printf-style
// formatting and hashes it with hashlib.
TEST_F(MapLapTest, FingerprintsMatchPythonReference) {
    std::string input;
    std::vector<RouteDesign> designs = syntheticDesigns();
    for (const auto& design : MapLibrary::all())
        designs.push_back(*design);
    for (const RouteDesign& design : designs)
        input += describe(*MapLap::uncached(design));
    const auto output = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                    "/tests/RovanCore/Courses/lap_fingerprint.py",
                                                input);
    if (!output) GTEST_SKIP() << "python3 is missing or failed";
    std::string expected;
    for (const RouteDesign& design : designs)
        expected += design.id + " ok\n";
    EXPECT_EQ(*output, expected);
}

TEST_F(MapLapTest, FingerprintsUnchangedUnderACommaLocale) {
    std::vector<RouteDesign> designs = syntheticDesigns();
    for (const auto& design : MapLibrary::all())
        designs.push_back(*design);
    const auto hashes = [&] {
        std::vector<std::string> out;
        for (const RouteDesign& design : designs)
            out.push_back(MapLap::uncached(design)->physicsHash());
        return out;
    };
    const std::vector<std::string> before = hashes();
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const std::vector<std::string> after = hashes();
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(after, before);
}

TEST_F(MapLapTest, AdvanceTable) {
    const auto plain = MapLap::uncached(square("plain10", {Leg::flat(10'000, 0)}));
    const auto lap = MapLap::uncached(forked("advance"));
    RouteDesign early = forked("early");
    early.splits[0].u0 = 0.001; // 10 m after the start
    const auto soon = MapLap::uncached(early);
    ASSERT_EQ(soon->forks().size(), 1u);
    ASSERT_EQ(soon->forks()[0].start, 10);
    using P = MapLap::Position;
    struct Case {
        const MapLap* lap;
        P from;
        double by;
        std::set<std::int64_t> alt;
        P to;
    };
    const double L = 10'000;
    const std::vector<Case> cases{
        {plain.get(), {-1, 100}, 20, {0}, {-1, 120, false}},
        {plain.get(), {-1, L - 5}, 20, {}, {-1, 15, true}},
        {lap.get(), {-1, 990}, 20, {0}, {0, 10, false}},
        {lap.get(), {-1, 990}, 20, {}, {-1, 1010, false}},
        {lap.get(), {0, 490}, 20, {0}, {-1, 1410, false}},
        {lap.get(), {0, 100}, 20, {0}, {0, 120, false}},
        {lap.get(), {7, 100}, 20, {0}, {-1, 120, false}}, // no fork 7: the main road
        {soon.get(), {-1, L - 5}, 20, {0}, {0, 5, true}},
        {soon.get(), {-1, L - 5}, 20, {}, {-1, 15, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lap->advance(c.from.line, c.from.s, c.by, c.alt), c.to)
            << c.from.line << " " << c.from.s << " +" << c.by;
}

TEST_F(MapLapTest, MainEquivalentGradeAndLineLength) {
    const auto lap = MapLap::uncached(forked("equivalent"));
    ASSERT_EQ(lap->forks()[0].altLength, 500);
    ASSERT_EQ(lap->forks()[0].mainLength, 400);
    struct Case {
        std::int64_t line;
        double s;
        double main;
    };
    for (const Case c : {Case{0, 250, 1200}, Case{0, 600, 1400}, Case{0, -5, 1000}, Case{0, NAN, 1000},
                         Case{-1, 1234, 1234}, Case{3, 77, 77}})
        EXPECT_EQ(lap->mainEquivalent(c.line, c.s), c.main) << c.line << " " << c.s;
    const auto tiny = MapLap::uncached(forked("tiny", 0.5));
    EXPECT_EQ(tiny->mainEquivalent(0, 0.25), 1000 + 400 * 0.25);

    EXPECT_EQ(lap->lineLength(-1), 10'000);
    EXPECT_EQ(lap->lineLength(7), 10'000);
    EXPECT_EQ(lap->lineLength(0), 500);

    // Past the alternative's end the grade is read at its end.
    const RoadProfile& branch = lap->road().profile(0);
    EXPECT_EQ(lap->grade(0, 900), (branch.elevation(510) - branch.elevation(490)) / 20 * 100);
    const RoadProfile& main = lap->road().main;
    EXPECT_EQ(lap->grade(-1, 12'000), (main.elevation(12'010) - main.elevation(11'990)) / 20 * 100);
}

TEST_F(MapLapTest, HeadingWindAndStreets) {
    RouteDesign d = square("heading", {Leg::flat(10'000, 0)});
    d.wind = {{0, 1, 5, 0}};
    d.streets = {{0.2, "A"}, {0.6, "B"}};
    const auto lap = MapLap::uncached(d);
    const auto h = lap->heading(0.1 * lap->length()); // along the top edge, eastwards
    EXPECT_NEAR(h.x, 1, 0.05);
    EXPECT_NEAR(std::hypot(h.x, h.y), 1, 1e-12);
    EXPECT_EQ(lap->crosswind(100, {1, 0}), -5);
    EXPECT_EQ(lap->crosswind(100, {0, 1}), 0);
    EXPECT_EQ(lap->crosswind(lap->length() * 1.5, {1, 0}), 0);
    const double L = lap->length();
    EXPECT_EQ(lap->roadName(0.1 * L), "B");
    EXPECT_EQ(lap->roadName(0.3 * L), "A");
    EXPECT_EQ(lap->roadName(0.7 * L), "B");
    EXPECT_EQ(lap->roadName(-0.1 * L), "B");
    EXPECT_EQ(lap->roadName(-0.5 * L), "A");

    RouteDesign dot = square("dot", {});
    dot.points = {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}};
    const auto still = MapLap::uncached(dot);
    EXPECT_EQ(still->heading(100).x, 0);
    EXPECT_EQ(still->heading(100).y, -1);
    EXPECT_EQ(lap->heading(-100).y, -1); // before the start: both points are the first sample
    EXPECT_FALSE(still->roadName(10));
}

TEST_F(MapLapTest, RidesLike) {
    RouteDesign d = square("alike", {Leg::up(2000, 8, "Hill"), Leg::flat(8000, 0)});
    d.wind = {{0, 0.5, 3, 90}};
    const auto a = MapLap::uncached(d);
    EXPECT_TRUE(a->ridesLike(*MapLap::uncached(d)));

    RouteDesign other = d; // another id rides alike but prints another fingerprint
    other.id = "alike2";
    const auto b = MapLap::uncached(other);
    EXPECT_TRUE(a->ridesLike(*b));
    EXPECT_NE(a->physicsHash(), b->physicsHash());

    RouteDesign named = d; // a climb's name is no part of the fingerprint, but rides otherwise
    named.legs[0].name = "Mount";
    const auto c = MapLap::uncached(named);
    EXPECT_EQ(a->physicsHash(), c->physicsHash());
    EXPECT_FALSE(a->ridesLike(*c));

    RouteDesign windier = d;
    windier.wind[0].speed = 3.0000001;
    EXPECT_FALSE(a->ridesLike(*MapLap::uncached(windier)));
    RouteDesign steeper = d;
    steeper.legs[0].grade = 8.0000001;
    EXPECT_FALSE(a->ridesLike(*MapLap::uncached(steeper)));
    EXPECT_FALSE(a->ridesLike(*MapLap::uncached(forked("alike"))));
}

TEST_F(MapLapTest, CacheKeepsFirstLapPinsBuiltInsAndDropsTheLeastRecent) {
    const auto& builtIn = MapLibrary::all().front();
    const auto pinned = MapLap::of(builtIn);
    EXPECT_EQ(MapLap::of(*builtIn), pinned);
    EXPECT_EQ(MapLap::ofIndex(builtIn->index), pinned);
    EXPECT_FALSE(MapLap::ofIndex(127)); // no built-in has it; not a download index

    // Changed under the same id: the cached lap stays; a check sees the design as it is.
    RouteDesign custom = square("cache-custom@abc", {Leg::flat(5000, 0)});
    const auto first = MapLap::of(custom);
    RouteDesign changed = custom;
    changed.legs[0].metres = 6000;
    EXPECT_EQ(MapLap::of(changed), first);
    EXPECT_EQ(MapLap::uncached(changed)->length(), 6000);

    // More custom laps than the cap: the least recently used goes, built-ins stay.
    for (std::size_t i = 0; i < MapLap::cacheLimit; ++i) {
        MapLap::of(square("cache-filler-" + std::to_string(i), {Leg::flat(1000, 0)}));
        if (i == MapLap::cacheLimit / 2) { // used again: kept longer
            EXPECT_EQ(MapLap::of(custom), first);
        }
    }
    EXPECT_EQ(MapLap::of(custom), first);
    EXPECT_EQ(MapLap::cachedCount() - MapLap::pinnedCount(), MapLap::cacheLimit);
    EXPECT_EQ(MapLap::of(*builtIn), pinned);
    for (std::size_t i = 0; i < MapLap::cacheLimit; ++i)
        MapLap::of(square("cache-more-" + std::to_string(i), {Leg::flat(1000, 0)}));
    const auto rebuilt = MapLap::of(changed); // evicted: built again from the design as given
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(rebuilt->length(), 6000);
    EXPECT_EQ(MapLap::of(*builtIn), pinned);
    EXPECT_GE(MapLap::pinnedCount(), 1u);
}

TEST_F(MapLapTest, ThreadsMissingTogetherAgree) {
    const RouteDesign d = forked("threads-together");
    MapLap::Shared one, two;
    std::thread a([&] { one = MapLap::of(d); });
    std::thread b([&] { two = MapLap::of(d); });
    a.join();
    b.join();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->physicsHash(), two->physicsHash());
    EXPECT_TRUE(one->ridesLike(*two));
    EXPECT_EQ(MapLap::of(d)->physicsHash(), one->physicsHash());
}
