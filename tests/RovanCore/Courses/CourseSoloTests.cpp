// Solo-ride courses on small fixture laps registered as downloaded maps: the pieces each mode lays,
// the chunks cut at the lap's segment borders (checked against an independent reading in python),
// names and subtitles, targets, the ride simulation, the forks kept, and the caps on length.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace rovancore;
using SegmentKind = Segment::Kind;
using Leg = RouteDesign::Leg;

namespace {

constexpr double ftp = 250;
constexpr double mass = 84;
// Each minute lays 960 m, which is 16 m/s, and 2,000 m come on top: 1,440 × 960 + 2,000 =
// 1,384,400.
constexpr double longestRoad = 1'384'400; // a just ride of 1,440 minutes

// A lap with a fork from u0 to u1 of the lap, its alternative 500 m.
RouteDesign forkedAt(std::string id, double metres, double u0, double u1) {
    // u0 and u1 are shares of the lap, so 0.1 and 0.14 of 10,000 m put the fork at 1,000 m with a
    // main road of 400 m.
    RouteDesign d = rovantest::square(std::move(id), {Leg::flat(metres, 0)});
    RouteDesign::SplitDesign split;
    split.u0 = u0;
    split.u1 = u1;
    split.altLegs = {Leg::flat(500, 0)};
    d.splits = {split};
    return d;
}

// The fixture laps, registered for the suite.
class SoloCourse : public ::testing::Test {
protected:
    // The library is shared by the whole test program, so earlier downloads are cleared before
    // these laps go in, and TearDown clears them again. GoogleTest runs this before each test,
    // which therefore starts from the same laps.
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
        MapLibrary::addDownloaded(
            {
                // 5 km: flat, a sprint, a named climb, flat, a descent.
                rovantest::square("solo-5k",
                                  {Leg::flat(1000, 0), Leg::sprint(300, "Dash"), Leg::up(1200, 5, "Kettle"),
                                   Leg::flat(1000, 0), Leg::down(1500, 4)}),
                forkedAt("solo-10k", 10'000, 0.1, 0.14),
                forkedAt("solo-fork-801", 10'000, 0.0801, 0.14),
                forkedAt("solo-fork-802", 10'000, 0.0802, 0.14),
                rovantest::square("solo-60", {Leg::flat(60, 0)}),
                rovantest::square("solo-100", {Leg::flat(40, 0), Leg::up(30, 3), Leg::down(30, 3)}),
                rovantest::square("solo-steep", {Leg::up(2500, 12), Leg::down(2500, 12)}),
                // Borders closer than the chunk floor and the start slack, and a lap end within 5 cm.
                rovantest::square("solo-fiddly",
                                  {Leg::flat(700, 0), Leg::flat(0.03, 0), Leg::up(400, 4, "Rise"),
                                   Leg::sprint(200, "Dash"), Leg::flat(0.00005, 0), Leg::down(400, 4),
                                   Leg::flat(0.04, 0)}),
                // 2,000 legs of 3.1 m, climbing and descending in turn: a 6.2 km lap that holds
                // 2,000 segments, so the segment cap comes long before the road's.
                rovantest::square("solo-legs",
                                  [] {
                                      std::vector<Leg> legs;
                                      for (int i = 0; i < 1000; ++i) {
                                          legs.push_back(Leg::up(3.1, 2));
                                          legs.push_back(Leg::down(3.1, 2));
                                      }
                                      return legs;
                                  }()),
            },
            std::nullopt, std::nullopt);
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    // Fields other than the map and the plan keep their defaults, which lets a test compare the
    // whole request a course hands back.
    static CourseRequest request(const std::string& mapID, const SoloPlan& plan) {
        CourseRequest r;
        r.mapID = mapID;
        r.solo = plan;
        return r;
    }
    // The plan goes in twice, inside the request and beside it; making both from one argument
    // keeps them the same. power defaults to ftp, and the test of the time limit passes 0 instead.
    static Course make(const std::string& mapID, const SoloPlan& plan, double power = ftp) {
        return CourseGenerator::makeSolo(request(mapID, plan), plan, power, mass);
    }
    static SoloPlan race(std::int64_t laps) {
        SoloPlan plan;
        plan.mode = SoloMode::race;
        plan.raceLaps = laps;
        return plan;
    }
    static SoloPlan ride(std::int64_t minutes) {
        SoloPlan plan;
        plan.rideMinutes = minutes;
        return plan;
    }
    static Workout steady(std::string id, double seconds) {
        WorkoutStep step;
        step.role = WorkoutStep::Role::steady;
        step.seconds = seconds;
        step.from = step.to = 0.65;
        step.label = "Steady";
        return Workout(std::move(id), "Long steady", Workout::Focus::endurance, "", {step},
                       Workout::Origin::imported);
    }
    static SoloPlan workout(double seconds) {
        SoloPlan plan;
        plan.mode = SoloMode::workout;
        plan.choose(steady("mine", seconds));
        return plan;
    }
};

TEST_F(SoloCourse, RacePiecesNamesAndSubtitles) {
    // The road is the laps plus a 1,500 m cool-down: 3 × 5,000 + 1,500 = 16,500. The roll-out lies
    // inside the first lap and adds nothing; it is a tenth of the lap up to 800 m, so 5 km gives
    // 500 and 10 km gives 800 instead of 1,000. Counts below 1 race one lap.
    struct Case {
        const char* map;
        std::int64_t laps;
        double rollOut, total;
        const char* subtitle;
    } cases[] = {
        {"solo-5k", 3, 500, 16'500, "3 laps of 5.0 km"},
        {"solo-10k", 3, 800, 31'500, "3 laps of 10.0 km"},
        {"solo-5k", 1, 500, 6500, "1 lap of 5.0 km"},
        {"solo-5k", 0, 500, 6500, "1 lap of 5.0 km"},
        {"solo-5k", -4, 500, 6500, "1 lap of 5.0 km"},
        {"solo-60", 1, 10, 1600, "1 lap of 0.1 km"}, // a 60 m lap counts as 100 m
    };
    for (const Case& c : cases) {
        const Course course = make(c.map, race(c.laps));
        const std::string what = std::string(c.map) + " × " + std::to_string(c.laps);
        EXPECT_NEAR(course.raceStart(), c.rollOut, 1e-6) << what;
        EXPECT_NEAR(course.raceFinish(), c.total - 1500, 1e-6) << what;
        EXPECT_NEAR(course.totalLength(), c.total, 1e-6) << what;
        EXPECT_EQ(course.name(), "Road race · Square") << what;
        EXPECT_EQ(course.subtitle(), c.subtitle) << what;
        EXPECT_EQ(course.request(), request(c.map, race(c.laps))) << what;
    }
    SoloPlan points = race(2);
    points.raceFormat = RaceFormat::points;
    EXPECT_EQ(make("solo-5k", points).name(), "Points race · Square");
}

TEST_F(SoloCourse, RideAndWorkoutPieces) {
    const Course ridden = make("solo-5k", ride(45));
    // 45 × 960 + 2,000 = 45,200 m. The lap's length plays no part, which is why the 60 m lap below
    // gives the same road.
    EXPECT_NEAR(ridden.totalLength(), 45'200, 1e-6);
    EXPECT_EQ(ridden.name(), "Square");
    EXPECT_EQ(ridden.subtitle(), "Just ride · 45 min · laps of 5.0 km");
    EXPECT_EQ(ridden.raceStart(), 0);
    EXPECT_NEAR(make("solo-60", ride(45)).totalLength(), 45'200, 1e-6);

    // (1830 + 1800) × 16 + 2000 + 5000; 30.5 minutes show as 31.
    const Course trained = make("solo-5k", workout(1830));
    EXPECT_NEAR(trained.totalLength(), 65'080, 1e-6);
    EXPECT_EQ(trained.name(), "Long steady");
    EXPECT_EQ(trained.subtitle(), "Workout · 31 min · Square");
}

TEST_F(SoloCourse, KindsLabelsAndTargets) {
    // Cool-down from the lap's start: flat 1000, the sprint's 300, then 200 m of the climb.
    const Course raced = make("solo-5k", race(1));
    const auto& s = raced.segments();
    // Six chunks for the lap and three for the cool-down. The lap has five segments, but the end
    // of the roll-out cuts the first in two. A different count stops the test, since the checks
    // below index up to 8.
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[0].kind, SegmentKind::warmup);
    EXPECT_EQ(s[0].label, "Neutral roll-out");
    EXPECT_NEAR(s[0].length, 500, 1e-9);
    EXPECT_EQ(s[0].targetPct, std::min(0.62, CourseGenerator::pctForGrade(0)));
    EXPECT_EQ(s[1].kind, SegmentKind::flat);
    EXPECT_NEAR(s[1].length, 500, 1e-9) << "the race takes up the rest of the lap's first segment";
    EXPECT_EQ(s[2].kind, SegmentKind::effort);
    EXPECT_EQ(s[2].label, "Dash") << "the race keeps the lap's labels";
    const MapLap::Shared lap = MapLap::of(MapLibrary::find("solo-5k"));
    // Index 1 in the lap is index 2 in the course because of that extra cut.
    EXPECT_EQ(s[2].targetPct, lap->course().segments()[1].targetPct)
        << "a race's effort keeps its own target";
    EXPECT_EQ(s[3].label, "Kettle");
    EXPECT_EQ(s[3].targetPct, CourseGenerator::roadPct(s[3].grade, SegmentKind::climb, SoloMode::race));
    // 0.5 holds for the piece on the sprint and the piece on the climb too: a cool-down overrides
    // both kind and grade.
    for (std::size_t i = 6; i < 9; ++i) {
        EXPECT_EQ(s[i].kind, SegmentKind::cooldown) << i;
        EXPECT_EQ(s[i].targetPct, 0.5) << i;
        EXPECT_EQ(s[i].label, i == 6 ? std::optional<std::string>("Cool-down") : std::nullopt)
            << i << ": only the cool-down's first chunk is labelled";
    }
    EXPECT_NEAR(s[8].length, 200, 1e-9);

    const Course ridden = make("solo-5k", ride(45));
    for (const Segment& segment : ridden.segments()) {
        // In a just ride an effort gets a fixed 1.0 whatever its own target was, but keeps its
        // label.
        if (segment.kind == SegmentKind::effort) {
            EXPECT_EQ(segment.targetPct, 1.0);
            EXPECT_EQ(segment.label, "Dash");
        } else {
            EXPECT_EQ(segment.targetPct,
                      CourseGenerator::roadPct(segment.grade, segment.kind, SoloMode::justRide));
        }
        EXPECT_FALSE(segment.rep || segment.repCount);
    }
    // Two laps are needed: the 10 km one has a fork but no sprint, the 5 km one a sprint but no
    // fork.
    const Course trained = make("solo-10k", workout(1800));
    const Course trainedShort = make("solo-5k", workout(1800));
    for (const Segment& segment : trainedShort.segments()) {
        EXPECT_NE(segment.kind, SegmentKind::effort) << "a workout ride turns efforts flat";
        EXPECT_EQ(segment.targetPct,
                  CourseGenerator::roadPct(segment.grade, segment.kind, SoloMode::workout));
    }
    // Without this check the loops below would pass on a course that has no forks.
    ASSERT_FALSE(trained.forks().empty());
    for (const CourseFork& fork : trained.forks())
        for (const Segment& alt : fork.altSegments)
            EXPECT_EQ(alt.targetPct, 0.7);
    const Course raced3 = make("solo-10k", race(3));
    for (const CourseFork& fork : raced3.forks())
        for (const Segment& alt : fork.altSegments) {
            // A race works out the alternative's target like any road of its grade and kind,
            // whereas the workout above holds 0.7. The duration then follows from that target:
            // 0.742 on a level road would be 185.5 W.
            EXPECT_EQ(alt.targetPct, CourseGenerator::roadPct(alt.grade, alt.kind, SoloMode::race));
            EXPECT_NEAR(alt.estDuration,
                        alt.length / Physics::steadySpeed(alt.targetPct * ftp, alt.grade, mass), 1e-9);
        }
}

// Every chunk's length, kind and label for the three modes, against solo_chunks.py.
TEST_F(SoloCourse, ChunksAgreeWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    // The script gets the workout's length as a plain number, so it travels beside the plan; the
    // other modes leave it at 0.
    struct Ride {
        SoloPlan plan;
        double workoutSeconds = 0;
    };
    std::vector<Ride> rides;
    for (const std::int64_t laps : {0, 1, 3, 7})
        rides.push_back({race(laps)});
    for (const std::int64_t minutes : {-2, 0, 20, 45})
        rides.push_back({ride(minutes)});
    for (const double seconds : {0.0, 600.0, 1799.5})
        rides.push_back({workout(seconds), seconds});
    for (const char* map : {"solo-fiddly", "solo-5k", "solo-60", "solo-100"}) {
        const MapLap::Shared lap = MapLap::of(MapLibrary::find(map));
        std::vector<JSONValue> segments, plans;
        for (const Segment& segment : lap->course().segments())
            segments.push_back(JSONValue::makeObject(
                {{"kind", JSONValue(toRaw(segment.kind))},
                 {"label", segment.label ? JSONValue(*segment.label) : JSONValue(nullptr)}}));
        for (const Ride& r : rides)
            plans.push_back(JSONValue::makeObject({{"mode", JSONValue(toRaw(r.plan.mode))},
                                                   {"rideMinutes", JSONValue(r.plan.rideMinutes)},
                                                   {"raceLaps", JSONValue(r.plan.raceLaps)},
                                                   {"workoutSeconds", JSONValue(r.workoutSeconds)}}));
        std::vector<JSONValue> starts;
        for (const double start : lap->course().starts())
            starts.emplace_back(start);
        // One run of the script answers all rides of a map, and its answer keeps their order,
        // which is what lets index r pair them below.
        const auto expected = rovantest::pythonJSON(
            "tests/RovanCore/Courses/solo_chunks.py",
            JSONValue::makeObject({{"lapLength", JSONValue(lap->length())},
                                   {"starts", JSONValue::makeArray(std::move(starts))},
                                   {"segments", JSONValue::makeArray(std::move(segments))},
                                   {"rides", JSONValue::makeArray(std::move(plans))}}));
        ASSERT_TRUE(expected) << "solo_chunks.py failed";
        ASSERT_EQ(expected->size(), rides.size());
        for (std::size_t r = 0; r < rides.size(); ++r) {
            const std::string what = std::string(map) + " ride " + std::to_string(r);
            const auto laid = make(map, rides[r].plan).segments();
            const auto want = expected->elements()[r].elements();
            ASSERT_EQ(laid.size(), want.size()) << what;
            for (std::size_t i = 0; i < laid.size(); ++i) {
                const auto fields = want[i].elements();
                // Lengths are compared to the last bit, so both sides must do the same sums in the
                // same order; rearranging the arithmetic in the generator can fail here even when
                // the road is off by far less than a millimetre.
                EXPECT_EQ(laid[i].length, fields[0].asDouble()) << what << " chunk " << i;
                EXPECT_EQ(toRaw(laid[i].kind), fields[1].asString()) << what << " chunk " << i;
                const std::optional<std::string> label =
                    fields[2].isNull() ? std::nullopt : std::optional<std::string>(fields[2].asString());
                EXPECT_EQ(laid[i].label, label) << what << " chunk " << i;
            }
        }
    }
}

TEST_F(SoloCourse, ChunkFloorSnapAndSlack) {
    const MapLap::Shared lap = MapLap::of(MapLibrary::find("solo-fiddly"));
    const auto& starts = lap->course().starts();
    // All seven legs stay separate segments, even the one of 0.05 mm; otherwise the short ones
    // would not be tried at all.
    ASSERT_EQ(starts.size(), 7u);
    const auto laid = make("solo-fiddly", ride(20)).segments();
    double road = 0;
    std::size_t floorChunks = 0;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        // Only the last chunk may be under 5 cm, as the end of the road cuts it wherever it falls.
        EXPECT_TRUE(laid[i].length >= 0.05 || i + 1 == laid.size()) << i << " is " << laid[i].length << " m";
        // The comparison is exact because a raised chunk gets 0.05 itself. The lap is about 1,700
        // m, so 21,200 m of road passes its 3 cm segment more than ten times.
        if (laid[i].length == 0.05) ++floorChunks;
        road += laid[i].length;
    }
    EXPECT_NEAR(road, 21'200, 0.001) << "snapping to a lap's end moves the place, not the road laid";
    EXPECT_GT(floorChunks, 0u) << "the 3 cm segment is ridden as a 5 cm chunk";
}

TEST_F(SoloCourse, TimedAgreesWithSteadySpeed) {
    const Segment flat{SegmentKind::flat, 10'000, 0, 0.8, 0, std::nullopt, std::nullopt, std::nullopt};
    const Course course("Flat", "", CourseRequest{}, {flat}, {}, std::nullopt, voveravu::Uuid::random());
    // The segment goes in with a duration of 0, which timed replaces by the simulated one. The
    // second of slack below is for the difference between riding the road and dividing its length
    // by one steady speed.
    const auto timed = CourseGenerator::timed(course, ftp, mass);
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_NEAR(timed[0].estDuration, 10'000 / Physics::steadySpeed(0.8 * ftp, 0, mass), 1.0);
    EXPECT_TRUE(
        CourseGenerator::timed(
            Course("None", "", CourseRequest{}, {}, {}, std::nullopt, voveravu::Uuid::random()), ftp, mass)
            .empty());

    // The timed durations add up to the simulated ride, segment by segment in order.
    const Course raced = make("solo-5k", race(2));
    double sum = 0;
    for (const Segment& segment : raced.segments()) {
        EXPECT_GT(segment.estDuration, 0);
        sum += segment.estDuration;
    }
    EXPECT_NEAR(raced.estDuration(), sum, 1e-6);
}

TEST_F(SoloCourse, ForksInsideTheRacingPartOnly) {
    // Lap fork from 1000 to 1400 m; 3 laps: roll-out 800, finish 30,000.
    const Course raced = make("solo-10k", race(3));
    const MapLap::Shared lap = MapLap::of(MapLibrary::find("solo-10k"));
    // These stop the test if the fixture moves, since the starts expected below build on them.
    ASSERT_EQ(lap->forks().size(), 1u);
    ASSERT_EQ(lap->forks()[0].start, 1000);
    ASSERT_EQ(lap->forks()[0].mainLength, 400);
    std::vector<double> starts;
    for (const CourseFork& fork : raced.forks()) {
        starts.push_back(fork.start);
        EXPECT_EQ(fork.baseStart, fork.start);
        // Whole division gives the lap's index, counted from 0: the fork at 11,000 m is in lap 1.
        // With one fork a lap that is also its id.
        EXPECT_EQ(fork.id, static_cast<std::int64_t>(fork.start) / 10'000);
        EXPECT_FALSE(fork.tookAlt);
    }
    EXPECT_EQ(starts, (std::vector<double>{1000, 11'000, 21'000}))
        << "the fourth lap's lies beyond the finish";

    // A fork start must lie more than 1 m beyond the roll-out's 800 m.
    EXPECT_EQ(make("solo-fork-801", race(2)).forks().size(), 1u);
    // The 801 m fork lies exactly 1 m beyond and is left out, so only the second lap's at 10,801 m
    // remains. At 802 m the first lap's is kept too.
    EXPECT_EQ(make("solo-fork-802", race(2)).forks().size(), 2u);

    // A workout ride ends at its whole road: the sixth lap's fork ends at 51,400 m. The road is
    // (d + 1800) × 16 + 12,000 m, so these end it 0.5 m and 1.5 m beyond.
    EXPECT_EQ(make("solo-10k", workout(662.53125)).forks().size(), 5u) << "within 1 m of the finish";
    // (662.59375 + 1,800) × 16 + 12,000 = 51,401.5, so the fork ends 1.5 m before the finish and
    // stays. Both fractions are exact in binary, so rounding does not shift the half metre.
    EXPECT_EQ(make("solo-10k", workout(662.59375)).forks().size(), 6u);
}

TEST_F(SoloCourse, LengthCaps) {
    // 1,440 minutes on a 100 m lap of three segments would be 41,532 chunks: the ride is cut to the
    // whole minutes that fit in 40,000, and its subtitle says so.
    const Course many = make("solo-100", ride(1440));
    EXPECT_LE(many.segments().size(), 40'000u);
    // The cut goes by whole minutes, so the count lands a little under the limit: 1,386 minutes
    // are 1,332,560 m, or about 13,325 laps of three chunks, roughly 39,977 in all.
    EXPECT_GT(many.segments().size(), 39'900u);
    EXPECT_EQ(many.subtitle(), "Just ride · 1,386 min · laps of 0.1 km");
    EXPECT_NEAR(many.totalLength(), 1386 * 960 + 2000, 0.01);

    // This many laps times 5,000 m does not fit in 64 bits, so the count has to be limited before
    // it is multiplied as an integer.
    const auto huge = std::numeric_limits<std::int64_t>::max();
    for (const SoloPlan& plan : {ride(1'000'000'000), race(1'000'000'000), race(huge), workout(1e12)}) {
        const Course course = make("solo-5k", plan);
        EXPECT_LE(course.totalLength(), longestRoad + 0.001) << toRaw(plan.mode);
        EXPECT_GT(course.totalLength(), longestRoad - 10'000) << toRaw(plan.mode);
        EXPECT_EQ(course.request().solo, plan) << "the plan keeps its stored values";
    }
    // Subtitles name what the course holds, not what was asked: 276 laps of 5 km fit in the
    // longest road, and the road of a workout holds (1,384,400 − 2,000 − 5,000) / 16 − 1,800 s.
    const struct {
        // 277 laps would need 277 × 5,000 + 1,500 = 1,386,500 m, more than the 1,384,400 m
        // allowed. For the workout the sum gives 84,287.5 s, which is 1,404.8 minutes and shown as
        // 1,405.
        SoloPlan plan;
        const char* subtitle;
    } held[] = {
        {race(huge), "276 laps of 5.0 km"},
        {race(277), "276 laps of 5.0 km"},
        {race(276), "276 laps of 5.0 km"},
        {ride(1441), "Just ride · 1,440 min · laps of 5.0 km"},
        {ride(1'000'000'000), "Just ride · 1,440 min · laps of 5.0 km"},
        {ride(-5), "Just ride · 0 min · laps of 5.0 km"},
        {workout(84'287.5), "Workout · 1,405 min · Square"},
        {workout(86'400), "Workout · 1,405 min · Square"},
        {workout(1e12), "Workout · 1,405 min · Square"},
    };
    for (const auto& c : held)
        EXPECT_EQ(make("solo-5k", c.plan).subtitle(), c.subtitle);
    EXPECT_EQ(make("solo-5k", workout(84'000)).subtitle(), "Workout · 1,400 min · Square");
    // By the sum alone −1 minute would still leave 2,000 − 960 = 1,040 m, so negative minutes need
    // a case of their own, ahead of the sum.
    EXPECT_TRUE(make("solo-5k", ride(-1)).segments().empty()) << "a negative ride lays nothing";
    EXPECT_TRUE(make("solo-5k", ride(std::numeric_limits<std::int64_t>::min())).segments().empty());
}

// On a lap of 2,000 segments the course's 40,000 segments hold 20 laps: every subtitle names what
// is laid, a race keeps its cool-down whole, and a ride or workout holds the minutes it names.
TEST_F(SoloCourse, SubtitlesNameWhatTheSegmentCapLays) {
    const auto cooldown = [](const Course& course) {
        double metres = 0;
        for (const Segment& s : course.segments())
            metres += s.kind == SegmentKind::cooldown ? s.length : 0;
        return metres;
    };
    // Taken from the lap, not written as 6,200, because 2,000 added legs may be slightly off and
    // 19 or 20 laps multiply the difference.
    const double lap = MapLap::of(*MapLibrary::find("solo-legs"))->length();
    ASSERT_NEAR(lap, 6200, 1);

    // 19 laps and the 1.5 km cool-down fit in 40,000 segments; 20 laps would leave no room for it.
    for (const std::int64_t laps : {19, 20, 25, 1000}) {
        // 19 laps take 38,000 segments and 1,500 m of cool-down about 484 more (1,500 / 3.1). 20
        // laps would take all 40,000.
        const Course course = make("solo-legs", race(laps));
        SCOPED_TRACE(laps);
        EXPECT_EQ(course.subtitle(), "19 laps of 6.2 km");
        EXPECT_NEAR(course.totalLength(), 19 * lap + 1500, 0.01);
        EXPECT_NEAR(cooldown(course), 1500, 0.01);
        EXPECT_LE(course.segments().size(), 40'000u);
    }
    EXPECT_EQ(make("solo-legs", race(18)).subtitle(), "18 laps of 6.2 km");

    // The road of 20 laps holds (124,000 − 2,000) / 960 = 127 whole minutes.
    for (const std::int64_t minutes : {127, 128, 300, 1440}) {
        // 127 × 960 + 2,000 = 123,920 m fits in the 124,000 m; 128 minutes would need 124,880 m.
        const Course course = make("solo-legs", ride(minutes));
        SCOPED_TRACE(minutes);
        EXPECT_EQ(course.subtitle(), "Just ride · 127 min · laps of 6.2 km");
        EXPECT_NEAR(course.totalLength(), 127 * 960 + 2000, 0.01);
    }
    EXPECT_EQ(make("solo-legs", ride(126)).subtitle(), "Just ride · 126 min · laps of 6.2 km");

    // A workout holds (124,000 − 2,000 − 6,200) / 16 − 1,800 = 5,437.5 s of its own: 91 minutes.
    for (const double seconds : {6000.0, 21'600.0}) {
        const Course course = make("solo-legs", workout(seconds));
        EXPECT_EQ(course.subtitle(), "Workout · 91 min · Square") << seconds;
        // Unlike the ride, which is cut to whole minutes, the workout fills all 20 laps, hence
        // exactly 40,000 segments.
        EXPECT_NEAR(course.totalLength(), 20 * lap, 0.01);
        EXPECT_EQ(course.segments().size(), 40'000u);
    }
    EXPECT_EQ(make("solo-legs", workout(5400)).subtitle(), "Workout · 90 min · Square");
}

TEST_F(SoloCourse, TimedStopsAt400000Seconds) {
    // 40 W up 12 %: the floor of 0.5 m/s, 5,000 s a climb; 1,440 minutes is 277 laps.
    const Course course = make("solo-steep", ride(1440), 0);
    // At 0.5 m/s the 2,500 m climb takes 5,000 s, so the 400,000 s are used up after no more than
    // 80 climbs, long before the road ends.
    const auto& segments = course.segments();
    ASSERT_GT(segments.size(), 400u);
    double crossed = 0;
    std::size_t reached = 0;
    while (reached < segments.size() && crossed + segments[reached].estDuration <= 400'000) {
        crossed += segments[reached].estDuration;
        ++reached;
    }
    EXPECT_LT(reached, segments.size() / 2);
    // The first segment that does not fit may be a climb of about 5,000 s, so the sum can end that
    // much short of the limit.
    EXPECT_GT(crossed, 390'000);
    // The rest keep the first estimate at 40 W.
    for (std::size_t i = reached + 1; i < segments.size(); ++i) {
        // The loop starts one past reached, because the limit falls inside that segment and its
        // duration need not be the first estimate.
        const Segment& s = segments[i];
        // The course was made with a power of 0, so the product is 0 and 40 W applies whatever the
        // target.
        const double power = std::max(40.0, s.targetPct * 0);
        ASSERT_EQ(s.estDuration, s.length / std::max(0.5, Physics::steadySpeed(power, s.grade, mass))) << i;
    }
}

} // namespace
