/*
 * Builds small courses by hand and pins down what they answer along the road: heights, grades,
 * features, time left, targets, forks and laps. The same position in metres from the start drives
 * the lookups, so most tests lay out segments, ask at chosen distances and compare with sums that
 * can be done by hand. Taking a fork yields a new course whose later positions have shifted, and
 * the lap tests build on that result. The last tests send courses through JSON and back, then
 * damage one stored key at a time to see which path the reader reports.
 */
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace rovancore;
using K = Segment::Kind;

namespace {

// The fixed 0.7 is the target share that targetPct reads and the stress sum squares. Tests that
// depend on the target spell out a whole Segment instead of calling this.
Segment seg(K kind, double length, double grade = 0, double est = 0, std::optional<std::string> label = {},
            std::optional<std::int64_t> rep = {}) {
    return Segment{kind, length, grade, 0.7, est, std::move(label), rep, std::nullopt};
}

// The id is random, so two courses built from equal arguments still differ in their JSON.
// Whole-document comparisons therefore need courses that share an id, such as a course and its
// resolved or reread copy.
Course course(std::vector<Segment> segments, std::vector<CourseFork> forks = {},
              std::optional<LapRoad> road = {}, CourseRequest request = {}) {
    return Course("Test", "A course", std::move(request), std::move(segments), std::move(forks),
                  std::move(road), voveravu::Uuid::random());
}

// A lap of 1000 m (flat 300, climb 300, descent 400) whose climb can be avoided by a 400 m detour, ridden
// three times: one fork per lap, ids 0, 1, 2, at 300 m into each lap.
struct LapFixture {
    LapRoad road;
    std::vector<Segment> segments;
    std::vector<CourseFork> forks;

    // The climb gains 300 x 6 % = 18 m and the descent loses 400 x 4.5 % = 18 m, so the lap ends
    // at the height it began. Segment lengths repeat the road's runs; keep the two in step, or
    // grades and features would stop matching the lap positions.
    LapFixture() {
        const std::vector<RoadProfile::Run> lap{{300, 0}, {300, 6}, {400, -4.5}};
        road.length = 1000;
        road.main = RoadProfile(lap, true);
        const std::vector<RoadProfile::Run> detour{{400, 1}};
        // The detour leaves the main line at 300 m and rejoins it at 600 m, so 400 m of branch
        // replace 300 m of road. It is stored once under key 0 and serves all three laps.
        road.branches[0] = RoadProfile::branch(detour, lap, road.main, 300, 600);
        road.forkCount = 1;
        for (std::int64_t k = 0; k < 3; ++k) {
            segments.push_back(seg(K::flat, 300, 0, 30));
            segments.push_back(seg(K::climb, 300, 6, 60, "Hill"));
            segments.push_back(seg(K::descent, 400, -4.5, 40));
            CourseFork fork;
            fork.id = k;
            // start is where the fork lies on the course as ridden and moves when an earlier
            // detour is taken; baseStart stays at the undisturbed position. They begin equal: 300,
            // 1300 and 2300 m, the starts of the three climbs.
            fork.start = fork.baseStart = 300 + 1000.0 * static_cast<double>(k);
            fork.mainLength = 300;
            fork.altLength = 400;
            fork.altSegments = {seg(K::flat, 400, 1, 45, "Detour")};
            forks.push_back(fork);
        }
    }
    Course make() const { return course(segments, forks, road); }
};

// Gives a copy of the object with one key changed. An absent value drops the key, while a
// JSONValue() keeps it as an explicit null, and the reading test needs both. The new member goes
// to the end, so key order is not kept.
JSONValue replaced(const JSONValue& object, std::string_view key, std::optional<JSONValue> value) {
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& member : object.members())
        if (member.key() != key) members.emplace_back(std::string(member.key()), member.value());
    if (value) members.emplace_back(std::string(key), *value);
    return JSONValue::makeObject(std::move(members));
}

// Keeps the list's order, so results can be compared directly with a vector of expected distances.
std::vector<double> numbersOf(const JSONValue& list) {
    std::vector<double> out;
    for (const auto& item : list.elements())
        out.push_back(item.asDouble());
    return out;
}

} // namespace

TEST(Course, StartsSamplesAndTheRacePart) {
    // Heights are sampled every 5 m from 0. A length of 1000 m gives 1000 / 5 + 1 = 201 samples;
    // 1001 m adds one more at the very end, and an empty course still has its single sample at 0.
    EXPECT_EQ(course({seg(K::flat, 1000), seg(K::flat, 1)}).elevations().size(), 202u)
        << "the last at 1001 m";
    EXPECT_EQ(course({seg(K::flat, 1000)}).elevations().size(), 201u);
    EXPECT_EQ(course({}).elevations().size(), 1u);

    // The second warm-up sits after a flat stretch on purpose: the race part begins after the last
    // warm-up, at 100 + 200 + 50 = 350 m, not after the first. The finish works the other way
    // round and stops at the first cool-down.
    const Course c =
        course({seg(K::warmup, 100), seg(K::flat, 200), seg(K::warmup, 50), seg(K::climb, 300, 4)});
    EXPECT_EQ(c.starts(), (std::vector<double>{0, 100, 300, 350}));
    EXPECT_EQ(c.totalLength(), 650);
    EXPECT_EQ(c.raceStart(), 350) << "end of the second warm-up";
    EXPECT_EQ(c.raceFinish(), 650) << "no cool-down";
    const Course cooled = course({seg(K::flat, 100), seg(K::cooldown, 50), seg(K::cooldown, 50)});
    EXPECT_EQ(cooled.raceStart(), 0);
    EXPECT_EQ(cooled.raceFinish(), 100) << "first cool-down";

    EXPECT_NEAR(c.elevation(0), 40, 1e-9) << "courses start near 40 m";
    EXPECT_NEAR(c.elevation(650), c.elevations().back(), 1e-9);
    EXPECT_NEAR(c.elevation(5000), c.elevations().back(), 1e-9) << "held at the ends";
    EXPECT_NEAR(c.grade(500), 4, 1e-9);
    // The climb is nominally 300 m x 4 % = 12 m; the bound accepts up to half a metre less.
    EXPECT_GT(c.ascent(), 11.5);
    EXPECT_NEAR(c.maxElevation() - c.minElevation(), c.ascent(), 1e-9) << "a course that only climbs";
}

// A feature is a run of neighbouring segments of one kind, and for efforts also of one rep. Climb
// runs must then be long and steep enough to be kept: the cases put 240 m and 2 % outside, 250 m
// and 2.5 % inside.
TEST(Course, FeaturesFromRunsOfSegments) {
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        std::vector<std::pair<CourseFeature::Kind, std::int64_t>> features; // kind and id
    };
    const auto climb = CourseFeature::Kind::climb;
    const auto effort = CourseFeature::Kind::effort;
    // Ids are given to runs before the weak climbs are dropped, so they can have gaps: a 100 m
    // climb at 1 % uses up id 0 and the effort after it gets 1. Code must not use an id as an
    // index into features().
    const Case cases[] = {
        {"a 240 m climb is too short", {seg(K::climb, 240, 12)}, {}},
        {"2.5 % over 250 m is enough", {seg(K::climb, 250, 2.5)}, {{climb, 0}}},
        {"a gentle climb is dropped", {seg(K::climb, 600, 2)}, {}},
        {"reps 1 and 2 are two efforts",
         {seg(K::effort, 100, 0, 0, {}, 1), seg(K::effort, 100, 0, 0, {}, 2)},
         {{effort, 0}, {effort, 1}}},
        {"equal reps are one",
         {seg(K::effort, 100, 0, 0, {}, 1), seg(K::effort, 100, 0, 0, {}, 1)},
         {{effort, 0}}},
        {"absent reps are equal", {seg(K::effort, 100), seg(K::effort, 100)}, {{effort, 0}}},
        {"absent and present differ",
         {seg(K::effort, 100), seg(K::effort, 100, 0, 0, {}, 0)},
         {{effort, 0}, {effort, 1}}},
        {"a recovery splits",
         {seg(K::effort, 100, 0, 0, {}, 1), seg(K::recovery, 50), seg(K::effort, 100, 0, 0, {}, 1)},
         {{effort, 0}, {effort, 1}}},
        {"ids count dropped runs", {seg(K::climb, 100, 1), seg(K::effort, 100)}, {{effort, 1}}},
        {"climbs join across efforts' absence",
         {seg(K::climb, 200, 5), seg(K::climb, 200, 5), seg(K::flat, 10)},
         {{climb, 0}}},
    };
    for (const auto& c : cases) {
        const Course built = course(c.segments);
        std::vector<std::pair<CourseFeature::Kind, std::int64_t>> got;
        for (const auto& feature : built.features())
            got.emplace_back(feature.kind, feature.id);
        EXPECT_EQ(got, c.features) << c.what;
    }

    // This hill lies right at the accepted limits, so a tiny rounding loss in the average grade
    // could drop it. Sample 50 is at 50 x 5 = 250 m, where the height gained is 250 x 2.5 % = 6.25
    // m.
    const Course hill = course({seg(K::climb, 250, 2.5)});
    ASSERT_EQ(hill.features().size(), 1u);
    EXPECT_NEAR(hill.elevations()[50] - hill.elevations()[0], 6.25, 1e-9);
    EXPECT_GE(hill.features()[0].avgGrade, 2.5);

    // A joined run adds up its parts: 20 + 25 = 45 s, from 100 to 300 m. The unnamed second
    // segment does not clear the name taken from the first.
    const Course efforts =
        course({seg(K::flat, 100), seg(K::effort, 100, 0, 20, "Go", 1), seg(K::effort, 100, 0, 25, {}, 1)});
    ASSERT_EQ(efforts.features().size(), 1u);
    const CourseFeature& two = efforts.features()[0];
    EXPECT_EQ(two.estDuration, 45) << "the summed estimate";
    EXPECT_EQ(two.start, 100);
    EXPECT_EQ(two.end, 300);
    EXPECT_EQ(two.name, "Go");
    EXPECT_EQ(two.rep, 1);

    // The three climbs form one run from 0 to 600 m. Its name comes from the first segment that
    // has a label, here the second one, and later labels are ignored.
    const Course named = course(
        {seg(K::climb, 200, 6), seg(K::climb, 200, 6, 0, "Second"), seg(K::climb, 200, 6, 0, "Third")});
    ASSERT_EQ(named.features().size(), 1u);
    EXPECT_EQ(named.features()[0].name, "Second");
    EXPECT_EQ(named.climbCount(), 1);
    EXPECT_EQ(named.effortCount(), 0);
    // The lookups return pointers into the course's own feature list, which is why addresses are
    // compared and why the course is kept in a variable. The range is half-open: 0 is inside, 600
    // is not.
    EXPECT_EQ(named.featureContaining(300), &named.features()[0]);
    EXPECT_EQ(named.featureContaining(600), nullptr) << "the end is outside";
    EXPECT_EQ(named.nextFeature(-1), &named.features()[0]);
    EXPECT_EQ(named.nextFeature(0), nullptr) << "strictly after";
}

TEST(Course, StressRemainingTimeAndSegmentQueries) {
    // Four segments of 900 s make one hour. At target 1.0 that scores 100, and the target counts
    // squared: 0.75 x 0.75 x 100 = 56.25. Length plays no part in the expected value.
    std::vector<Segment> hour;
    for (int i = 0; i < 4; ++i)
        hour.push_back(Segment{K::flat, 8000, 0, 1.0, 900, {}, {}, {}});
    EXPECT_NEAR(course(hour).estimatedTSS(), 100, 1e-9);
    for (auto& segment : hour)
        segment.targetPct = 0.75;
    EXPECT_NEAR(course(hour).estimatedTSS(), 56.25, 1e-9);
    EXPECT_EQ(course({}).estimatedTSS(), 0);

    // Starts are 0, 100 and 300 m. Time left is the unridden share of the current segment plus all
    // later ones: at 200 m, half of the climb's 40 s plus 30 s gives 50. Positions before the
    // start are held at 0, so the result cannot exceed the total of 80.
    const Course c = course({seg(K::flat, 100, 0, 10), seg(K::climb, 200, 3, 40), seg(K::flat, 300, 0, 30)});
    EXPECT_EQ(c.estDuration(), 80);
    EXPECT_EQ(c.remainingTime(600), 0);
    EXPECT_EQ(c.remainingTime(1e9), 0);
    EXPECT_EQ(c.remainingTime(0), 80);
    EXPECT_EQ(c.remainingTime(100), 70);
    EXPECT_EQ(c.remainingTime(300), 30);
    EXPECT_EQ(c.remainingTime(200), 50) << "half of the climb left";
    EXPECT_EQ(c.remainingTime(-50), 80) << "before the start counts the whole first segment";

    struct Case {
        double x;
        std::size_t index;
    } at[] = {{-5, 0}, {0, 0}, {99.9, 0}, {100, 1}, {299, 1}, {300, 2}, {600, 2}, {1e12, 2}};
    for (const auto& a : at)
        EXPECT_EQ(c.segmentIndex(a.x), a.index) << a.x;
    EXPECT_EQ(c.segment(150).kind, K::climb);
    // An empty course has no segment to return, so segment() throws, while targetPct and
    // remainingTime answer 0 instead.
    EXPECT_THROW(course({}).segment(0), std::out_of_range);
    EXPECT_EQ(course({}).targetPct(0), 0);
    EXPECT_EQ(course({}).remainingTime(0), 0);
}

// The stored target gives way to one worked out from the road's grade when the plan is a solo race
// and the segment is not an effort. With no plan, or in a workout, the segment's own value stands.
TEST(Course, TargetsFollowTheRoadOnSoloRides) {
    CourseRequest request;
    const std::vector<Segment> segments{Segment{K::climb, 500, 5, 0.9, 100, {}, {}, {}},
                                        Segment{K::effort, 100, 5, 1.3, 10, {}, {}, {}}};
    EXPECT_EQ(course(segments, {}, {}, request).targetPct(250), 0.9) << "no solo plan";
    request.solo = SoloPlan{SoloMode::workout};
    EXPECT_EQ(course(segments, {}, {}, request).targetPct(250), 0.9) << "workouts keep their targets";
    request.solo = SoloPlan{SoloMode::race};
    const Course race = course(segments, {}, {}, request);
    // Equality is exact because the same function is called with the same grade. The next check
    // pins the number itself: 0.93 x 1.06 = 0.9858 on this 5 % climb, in place of the stored 0.9.
    EXPECT_EQ(race.targetPct(250), CourseGenerator::roadPct(race.grade(250), K::climb, SoloMode::race));
    EXPECT_NEAR(race.targetPct(250), 0.93 * 1.06, 1e-9);
    EXPECT_EQ(race.targetPct(550), 1.3) << "efforts keep theirs";
}

// A fork is still offered just after its start: half a metre past it counts, one and a half does
// not. Resolving returns a new course and leaves the original alone, so the original can be
// resolved again here with other choices.
TEST(Course, NextForkAndResolving) {
    const LapFixture fixture;
    const Course c = fixture.make();
    ASSERT_NE(c.nextFork(1300.5), nullptr);
    EXPECT_EQ(c.nextFork(1300.5)->id, 1) << "half a metre behind still counts";
    EXPECT_EQ(c.nextFork(1301.5)->id, 2);
    EXPECT_EQ(c.nextFork(2302), nullptr);

    // Swapping 300 m of climb for 400 m of detour makes the course 3000 - 300 + 400 = 3100 m long.
    // The detour covers 1300 to 1700 m, so position 1400 falls inside it.
    const Course taken = c.resolving(1, true);
    EXPECT_EQ(taken.id(), c.id());
    EXPECT_EQ(taken.forks()[1].tookAlt, true);
    EXPECT_EQ(taken.forks()[1].start, 1300) << "the chosen fork stays";
    EXPECT_EQ(taken.forks()[2].start, 2400) << "later forks move by 400 - 300";
    EXPECT_EQ(taken.forks()[2].baseStart, 2300);
    EXPECT_EQ(taken.forks()[0].start, 300);
    EXPECT_EQ(taken.totalLength(), 3100);
    EXPECT_EQ(taken.segment(1400).label, "Detour");
    EXPECT_EQ(taken.nextFork(1299.5)->id, 2) << "never a decided fork";

    // Once a fork is decided, both answers leave the course as it is, even the opposite one.
    // Repeating the call therefore cannot splice the detour in twice.
    for (const bool second : {true, false}) {
        const Course again = taken.resolving(1, second);
        EXPECT_EQ(again.toJSON(), taken.toJSON()) << "decided once";
    }
    EXPECT_EQ(c.resolving(99, true).toJSON(), c.toJSON()) << "unknown fork";

    const Course passed = c.resolving(1, false);
    EXPECT_EQ(passed.forks()[1].tookAlt, false);
    EXPECT_EQ(passed.totalLength(), 3000);
    EXPECT_EQ(passed.forks()[2].start, 2300);

    // A fork that does not start on a segment boundary is passed instead.
    auto forks = fixture.forks;
    // Splicing in a detour replaces whole segments, and the climb begins at 300 m, not 310. The
    // request to take it is turned into passing it, which settles the fork and leaves the length
    // at 3000 m.
    forks[0].start = forks[0].baseStart = 310;
    const Course off = course(fixture.segments, forks, fixture.road).resolving(0, true);
    EXPECT_EQ(off.forks()[0].tookAlt, false);
    EXPECT_EQ(off.totalLength(), 3000);
}

// A place is a pair: the line ridden (-1 for the main road, otherwise the fork) and the metres
// along that line. Lap starts are kept until one lies beyond the course's end plus a lap: for 2500
// m that limit is 3500, so 4000 is the last.
TEST(Course, LapsAndPlacesOnALapRoad) {
    const LapFixture fixture;
    // No forks: laps every 1000 m up to the first start beyond the end plus a lap.
    const Course plain = course({seg(K::flat, 2500)}, {}, fixture.road);
    EXPECT_EQ(numbersOf(*plain.toJSON().find("lapStarts")), (std::vector<double>{0, 1000, 2000, 3000, 4000}));
    EXPECT_EQ(plain.place(2750), (Course::Place{-1, 750}));
    EXPECT_EQ(plain.place(-10), (Course::Place{-1, -10}));
    EXPECT_FALSE(plain.toJSON().find("ownProfile"));
    EXPECT_NEAR(plain.elevation(1300), fixture.road.main.elevation(300) + 40, 1e-9);

    // The detour makes the second lap 1100 m, which moves later lap starts by 100. The limit is
    // now 3100 + 1000 = 4100; a start equal to it is not beyond it, so 5100 is listed too.
    const Course taken = fixture.make().resolving(1, true);
    EXPECT_EQ(numbersOf(*taken.toJSON().find("lapStarts")),
              (std::vector<double>{0, 1000, 2100, 3100, 4100, 5100}));
    struct Case {
        double x;
        Course::Place place;
    } places[] = {
        {350, {-1, 350}},  {1299, {-1, 299}}, {1300, {1, 0}},  {1450, {1, 150}},
        {1700, {-1, 600}}, {2099, {-1, 999}}, {2100, {-1, 0}}, {2450, {-1, 350}},
    };
    for (const auto& p : places)
        EXPECT_EQ(taken.place(p.x), p.place) << p.x;
    const RoadProfile& detour = fixture.road.branches.at(0);
    EXPECT_NEAR(taken.elevation(1450), detour.elevation(150) + 40, 1e-9) << "line 1 finds the lap's branch";
    EXPECT_NEAR(taken.elevations()[290], detour.elevation(150) + 40, 1e-9) << "the samples follow it too";
    EXPECT_NEAR(taken.grade(1450), detour.grade(150), 1e-9);
    ASSERT_EQ(taken.climbCount(), 2) << "one lap's climb avoided";

    // The length is left unset here. With no lap to divide by, place() hands the position back
    // unchanged on the main line, and heights still come from the road.
    LapRoad flat;
    flat.main = RoadProfile(std::vector<RoadProfile::Run>{{100, 3}}, false);
    const Course noLength = course({seg(K::flat, 100)}, {}, flat);
    EXPECT_EQ(noLength.place(2750), (Course::Place{-1, 2750})) << "a road of no length has no laps";
    EXPECT_NEAR(noLength.elevation(50), flat.main.elevation(50) + 40, 1e-9);
}

// Read walking on, a course answers as it does searched: on laps with a fork taken, on laps
// without one and on its own profile, with a segment of no length among the others, at and just
// beside every segment and lap start.
TEST(Course, WalkerAnswersAsTheSearches) {
    const LapFixture fixture;
    std::vector<Segment> withEmpty = fixture.segments;
    // The empty segment goes in after the second lap's flat, so two segments start at 1300 m. Both
    // ways of looking up must choose the same one of the two.
    withEmpty.insert(withEmpty.begin() + 4, seg(K::flat, 0));
    for (const Course& c :
         {fixture.make().resolving(1, true), course(withEmpty, {}, fixture.road), course(withEmpty)}) {
        std::vector<double> xs;
        // The sweep begins before the start and runs 1200 m past the end, more than one lap, so it
        // also covers lap starts beyond the last segment.
        for (double x = -7; x < c.totalLength() + 1200; x += 3.7)
            xs.push_back(x);
        std::vector<double> borders = c.starts();
        // The document is kept in a variable because the pointer from find is used after this
        // statement.
        const JSONValue json = c.toJSON();
        if (const JSONValue* laps = json.find("lapStarts")) {
            const std::vector<double> lapStarts = numbersOf(*laps);
            borders.insert(borders.end(), lapStarts.begin(), lapStarts.end());
        }
        // nextafter gives the closest doubles below and above a border, where a wrong choice
        // between < and <= would show.
        for (const double b : borders)
            xs.insert(xs.end(), {std::nextafter(b, -1e300), b, std::nextafter(b, 1e300)});
        std::sort(xs.begin(), xs.end());
        Course::Walker walker(c);
        for (const double x : xs) {
            ASSERT_EQ(walker.segmentIndex(x), c.segmentIndex(x)) << x;
            ASSERT_EQ(walker.grade(x), c.grade(x)) << x;
        }
    }
}

// Lengths are checked on construction, with a lap road and without one. Their sum matters as well:
// 1e308 twice is finite piece by piece but overflows a double in total. Zero is accepted.
TEST(Course, RefusesLengthsThatAreNotFiniteOrNegative) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {inf, -inf, std::nan(""), -1.0}) {
        EXPECT_THROW(course({seg(K::flat, 100), seg(K::flat, bad)}), std::invalid_argument) << bad;
        EXPECT_THROW(course({seg(K::flat, bad)}, {}, LapFixture().road), std::invalid_argument) << bad;
    }
    EXPECT_THROW(course({seg(K::flat, 1e308), seg(K::flat, 1e308)}), std::invalid_argument)
        << "total overflows";
    EXPECT_NO_THROW(course({seg(K::flat, 0)}));

    // A fork whose alternative brings in such a length refuses to resolve rather than build.
    LapFixture fixture;
    // The bad length sits in the detour, so the course itself can be built; the check strikes when
    // resolving puts the segment in.
    fixture.forks[0].altSegments[0].length = inf;
    EXPECT_THROW(fixture.make().resolving(0, true), std::invalid_argument);
}

// The largest 64-bit seed fits neither a double nor a signed 64-bit integer, so a number passing
// through either type would lose digits. The text is searched for those digits before it is read
// back.
TEST(Course, JSONRoundTripKeepsEveryValue) {
    CourseRequest request;
    request.seed = std::numeric_limits<std::uint64_t>::max();
    request.solo = SoloPlan{SoloMode::race};
    const LapFixture fixture;
    const Course laps = course(fixture.segments, fixture.forks, fixture.road, request).resolving(1, true);
    const Course own = course({seg(K::warmup, 300, 1), Segment{K::effort, 400, 2, 1.2, 60, "Go", 1, 2},
                               seg(K::climb, 900, 7.5, 240, "Col")},
                              {}, {}, request);
    // One course follows a lap road with a detour taken, the other carries its own profile and a
    // segment with all optional values set. Answers are compared exactly, also 30 m beyond both
    // ends, so the written numbers must restore the same doubles.
    for (const Course* c : {&laps, &own}) {
        for (const std::string& text : {JSONEmit::orderedCompact(c->toJSON()), c->toJSON().prettyString()}) {
            EXPECT_NE(text.find("18446744073709551615"), std::string::npos);
            const Course back = Course::fromJSON(JSONValue::parse(text));
            EXPECT_EQ(back.request().seed, std::numeric_limits<std::uint64_t>::max());
            EXPECT_EQ(back.toJSON(), c->toJSON());
            EXPECT_EQ(back.id(), c->id());
            for (double x = -30; x < c->totalLength() + 30; x += 37.5) {
                EXPECT_EQ(back.place(x), c->place(x)) << x;
                EXPECT_EQ(back.elevation(x), c->elevation(x)) << x;
                EXPECT_EQ(back.grade(x), c->grade(x)) << x;
                EXPECT_EQ(back.targetPct(x), c->targetPct(x)) << x;
            }
        }
    }
    const JSONValue written = laps.toJSON();
    EXPECT_EQ(written.find("id")->asString(), laps.id().text());
    // One list per lap holds positions in the fork array. The course is 3100 m long, so the laps
    // starting at 3100 and 4100 m have no forks and their lists are empty. Six lap starts bound
    // these five laps.
    EXPECT_EQ(written.find("lapForks")->canonicalString(), "[[0],[1],[2],[],[]]");
}

// The reader trusts stored results but checks that arrays agree in size and that positions stay in
// range, since later lookups index with them. Failures carry the path of the offending value.
TEST(Course, ReadingTakesStoredValuesAndRefusesArraysThatDoNotFit) {
    const LapFixture fixture;
    const JSONValue good = fixture.make().toJSON();

    // Stored values are answers, not recomputed.
    const Course stored = Course::fromJSON(replaced(good, "totalLength", JSONValue(12345.0)));
    EXPECT_EQ(stored.totalLength(), 12345);

    // Without a road or own profile every height is 40 and every grade 0.
    const Course bare =
        Course::fromJSON(replaced(replaced(good, "road", std::nullopt), "ownProfile", JSONValue()));
    for (const double x : {-10.0, 0.0, 1234.0, 1e9}) {
        EXPECT_EQ(bare.elevation(x), 40);
        EXPECT_EQ(bare.grade(x), 0);
    }

    const auto lapForks = [](std::string_view text) { return JSONValue::parse(text); };
    const auto roadOf = [&](double length) {
        return replaced(good, "road", replaced(*good.find("road"), "length", JSONValue(length)));
    };
    EXPECT_EQ(Course::fromJSON(roadOf(LapRoad::maxLength)).road()->length, 10'000'000)
        << "a lap as long as the longest ride";
    // The longest lap and the longest ride share one limit. Changing one constant alone stops the
    // build here.
    static_assert(LapRoad::maxLength == RideProof::maxDistance);
    struct Case {
        const char* what;
        JSONValue document;
        const char* path;
    } refused[] = {
        {"a start missing",
         replaced(good, "starts", JSONValue::parse("[0,300,500,1000,1300,1500,2000,2300]")), "starts"},
        {"a start too many",
         replaced(good, "starts", JSONValue::parse("[0,300,500,1000,1300,1500,2000,2300,2500,3000]")),
         "starts"},
        {"no height samples", replaced(good, "elevations", JSONValue::parse("[]")), "elevations"},
        {"a fork position out of range", replaced(good, "lapForks", lapForks("[[0],[3],[2],[]]")),
         "lapForks[1][0]"},
        {"a negative fork position", replaced(good, "lapForks", lapForks("[[0],[-1],[2],[]]")),
         "lapForks[1][0]"},
        {"a lap fork list missing", replaced(good, "lapForks", lapForks("[[0],[1],[2]]")), "lapStarts"},
        {"no lap starts",
         replaced(replaced(good, "lapStarts", JSONValue::parse("[]")), "lapForks", lapForks("[]")),
         "lapStarts"},
        {"a required key missing", replaced(good, "features", std::nullopt), "features"},
        {"null is missing", replaced(good, "lapForks", JSONValue()), "lapForks"},
        {"a bad id", replaced(good, "id", JSONValue("not-a-uuid")), "id"},
        {"a nested fault", replaced(good, "request", JSONValue::parse(R"({"seed":"7"})")), "request.seed"},
        {"a bad road", replaced(good, "road", JSONValue::parse(R"({"length":1})")), "road.main"},
        {"a lap longer than any ride", roadOf(std::nextafter(LapRoad::maxLength, 1e300)), "road.length"},
        {"a lap beyond 2^63 m", roadOf(1e19), "road.length"},
    };
    for (const auto& c : refused) {
        try {
            Course::fromJSON(c.document);
            // Reached when the document was accepted, which counts as a failure but lets the other
            // cases run. The path is compared and the message merely printed, so error wording may
            // change freely.
            ADD_FAILURE() << c.what << " was read";
        } catch (const MapDecodeError& error) {
            EXPECT_EQ(error.path, c.path) << c.what << ": " << error.what();
        }
    }
}
