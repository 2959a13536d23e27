// Courses made from requests: warm-up and cool-down times, the seed, intensity, names, forks on a
// design with splits, and courses fitted onto the laps of designs true to scale.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseForks.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Courses/CourseRecipesPython.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace rovancore;
using SK = Segment::Kind;
using Leg = RouteDesign::Leg;

namespace {

using rovantest::hexFloat;

// Both values go into each course made here. A segment's length is its steady speed at targetPct
// times ftp, for this mass, times its duration, so lengths of two courses compare only when both
// were made with the same pair.
constexpr double ftp = 250;
constexpr double mass = 84;

// A square marked true to scale at a scale too small to give a lap: its lap is as long as its legs.
RouteDesign trueScale(std::string id, std::vector<Leg> legs,
                      std::vector<RouteDesign::SplitDesign> splits = {}) {
    RouteDesign d = rovantest::square(std::move(id), std::move(legs));
    d.metresPerUnit = 1e-9;
    d.splits = std::move(splits);
    return d;
}

// MapLibrary is shared by the whole process, so each test clears the downloaded designs before
// adding its own and clears them again at the end. Requests name a design by its id, so the
// designs must be in the library before a course is made.
class Generator : public ::testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
        RouteDesign plain = rovantest::square("gen-plain", {Leg::flat(10'000, 0)});
        RouteDesign forked = rovantest::square("gen-split", {Leg::flat(10'000, 0)});
        forked.splits = {rovantest::split(0.3, 0.45), rovantest::split(0.6, 0.75)};
        // The true-scale lap has a flat, a climb and a descent of 1000 m each, so a flat course of
        // an hour put onto it must be cut up and take on other grades.
        MapLibrary::addDownloaded(
            {plain, forked,
             trueScale("gen-true", {Leg::flat(1000, 0), Leg::up(1000, 3), Leg::down(1000, 3)})},
            std::nullopt, std::nullopt);
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    // The default map has no splits and is not true to scale, so a test meets forks or fitted laps
    // only when it asks for another map.
    static CourseRequest request(CourseType type, std::int64_t minutes = 60, std::string map = "gen-plain") {
        CourseRequest r;
        r.type = type;
        r.durationMin = minutes;
        r.mapID = std::move(map);
        return r;
    }
    static double timeOf(const Course& course, SK kind) {
        double sum = 0;
        for (const Segment& s : course.segments())
            if (s.kind == kind) sum += s.estDuration;
        return sum;
    }
    static double timeOf(const Course& course) {
        double sum = 0;
        for (const Segment& s : course.segments())
            sum += s.estDuration;
        return sum;
    }
};

TEST_F(Generator, WarmUpCoolDownAndMainTimes) {
    // W, C and T are seconds of warm-up, cool-down and main part. 30 minutes give 1800 - 300 - 180
    // = 1320, and 40 minutes take the longer pair, 2400 - 780 = 1620. 5 minutes would leave
    // nothing, yet the main part still gets 420 s and the course lasts 900 s. The huge request is
    // held to one day, 86400 s.
    struct Case {
        std::int64_t minutes;
        double W, C, T;
    };
    for (const Case& c : {Case{30, 300, 180, 1320}, Case{40, 480, 300, 1620}, Case{5, 300, 180, 420},
                          Case{1'000'000'000'000, 480, 300, 86400 - 780}}) {
        SCOPED_TRACE(c.minutes);
        const CourseRequest r = request(CourseType::recovery, c.minutes);
        const Course course = CourseGenerator::make(r, ftp, mass);
        EXPECT_NEAR(timeOf(course, SK::warmup), c.W, 1e-6);
        EXPECT_NEAR(timeOf(course, SK::cooldown), c.C, 1e-6);
        EXPECT_NEAR(timeOf(course) - c.W - c.C, c.T, 1e-6);
        EXPECT_EQ(course.request(), r); // the duration as asked
        // The roll-out is level at 0.5 of ftp, 125 W for this rider, and the last segment eases to
        // 0.45.
        const Segment& first = course.segments().front();
        EXPECT_EQ(first.grade, 0);
        EXPECT_EQ(first.targetPct, 0.5);
        EXPECT_EQ(first.label, "Neutral roll-out");
        EXPECT_EQ(course.segments().back().label, "Cool-down");
        EXPECT_EQ(course.segments().back().targetPct, 0.45);
    }
}

TEST_F(Generator, SameRequestSameCourseAndStylesSeedIt) {
    CourseRequest r = request(CourseType::flat, 45, "gen-split");
    const Course a = CourseGenerator::make(r, ftp, mass);
    const Course b = CourseGenerator::make(r, ftp, mass);
    // Segments, forks and name must follow from the request alone; only the id is new with each
    // call.
    EXPECT_EQ(a.segments(), b.segments());
    EXPECT_EQ(a.forks(), b.forks());
    EXPECT_EQ(a.name(), b.name());
    EXPECT_EQ(a.subtitle(), "Flat · tempo surges");
    EXPECT_NE(a.id(), b.id());
    // The flat recipe takes no interval style, so the segments can differ here only because the
    // style feeds the seed of the draws.
    r.intervalStyle = IntervalStyle::vo2;
    EXPECT_NE(CourseGenerator::make(r, ftp, mass).segments(), a.segments());
}

TEST_F(Generator, IntensityCapsAndIntervals) {
    CourseRequest flat = request(CourseType::flat, 90);
    flat.intensity = Intensity::hard;
    const Course hardFlat = CourseGenerator::make(flat, ftp, mass);
    for (const Segment& s : hardFlat.segments())
        EXPECT_LE(s.targetPct, 1.25);

    // Interval workouts are not held to the 1.25 of the flat course: a hard sprint reaches 1.4 *
    // 1.04 = 1.456. The expected value is written as the same product so that exact equality
    // holds.
    CourseRequest sprints = request(CourseType::intervals, 60);
    sprints.intervalStyle = IntervalStyle::sprints;
    sprints.intensity = Intensity::hard;
    const Course course = CourseGenerator::make(sprints, ftp, mass);
    double most = 0;
    for (const Segment& s : course.segments())
        most = std::max(most, s.targetPct);
    EXPECT_EQ(most, 1.4 * 1.04);
    EXPECT_EQ(course.name(), "Rocket Fuel");

    // Recovery courses ignore the intensity: the lists must match in length and in each target.
    std::vector<std::vector<double>> targets;
    for (const Intensity intensity : allIntensities) {
        CourseRequest r = request(CourseType::recovery);
        r.intensity = intensity;
        std::vector<double> t;
        const Course recovery = CourseGenerator::make(r, ftp, mass);
        for (const Segment& s : recovery.segments())
            t.push_back(s.targetPct);
        targets.push_back(std::move(t));
    }
    EXPECT_EQ(targets[0], targets[1]);
    EXPECT_EQ(targets[0], targets[2]);
}

TEST_F(Generator, SoloPlansOnLapsAreGenerated) {
    CourseRequest r = request(CourseType::recovery);
    // With isLap set the solo plan is passed over and the usual recovery course comes out. With it
    // cleared, the same plan leads to a different subtitle.
    r.solo = SoloPlan{};
    r.isLap = true;
    EXPECT_EQ(CourseGenerator::make(r, ftp, mass).subtitle(), "Coffee ride · easy, chatty");
    r.isLap = false;
    EXPECT_NE(CourseGenerator::make(r, ftp, mass).subtitle(), "Coffee ride · easy, chatty");
}

TEST_F(Generator, ForksOnlyForTheirTypes) {
    for (const CourseType type : allCourseTypes) {
        SCOPED_TRACE(toRaw(type));
        const Course course = CourseGenerator::make(request(type, 120, "gen-split"), ftp, mass);
        // The same design with two splits serves all the types, so an empty fork list is due to
        // the type and not to the map.
        if (!CourseForks::forkTypes().contains(type)) {
            EXPECT_TRUE(course.forks().empty());
            continue;
        }
        // Without this the loop below would pass on an empty list. Ids count up from 0 in list
        // order, so an id is also the fork's index.
        ASSERT_FALSE(course.forks().empty());
        for (std::size_t k = 0; k < course.forks().size(); ++k)
            EXPECT_EQ(course.forks()[k].id, static_cast<std::int64_t>(k));
    }
}

TEST_F(Generator, FitsOntoTrueScaleLaps) {
    const CourseRequest r = request(CourseType::flat, 60, "gen-true");
    const Course course = CourseGenerator::make(r, ftp, mass);
    // The same type and minutes on the map without scale give the reference course. Fitting cuts
    // pieces and changes grades, but the name, the whole length and the whole time must stay as
    // they are here.
    const Course plain = CourseGenerator::make(request(CourseType::flat, 60), ftp, mass);
    EXPECT_EQ(course.name(), plain.name());
    EXPECT_NEAR(course.totalLength(), plain.totalLength(), 1e-6);
    EXPECT_NEAR(timeOf(course), timeOf(plain), 1e-6);
    const MapLap::Shared lap = MapLap::of(r.design());
    const double L = lap->length();
    ASSERT_NEAR(L, 3000, 1);
    const std::vector<double>& lapStarts = lap->course().starts();
    bool flatBecameClimb = false;
    for (std::size_t k = 0; k < course.segments().size(); ++k) {
        const Segment& s = course.segments()[k];
        // The remainder is the place within the lap: a piece starting at 7200 m on a 3000 m lap
        // lies at 1200 m, on the climb.
        const double u = std::fmod(course.starts()[k], L);
        // Every piece lies on one lap segment and takes its grade.
        const auto next = std::upper_bound(lapStarts.begin() + 1, lapStarts.end(), u + 1e-3);
        // The search starts at the second lap segment, so next is never the first and the step
        // back by one stays in range. The added 1e-3 m puts a piece that starts a rounding error
        // before an edge, say at 999.9999 for an edge at 1000, onto the segment after it.
        const Segment& under =
            lap->course().segments()[static_cast<std::size_t>(next - lapStarts.begin()) - 1];
        const double grade = under.grade;
        EXPECT_EQ(s.grade, grade) << k;
        // A piece may end at the lap segment's edge but not cross it; on the last segment the edge
        // is the end of the lap.
        EXPECT_LE(u + s.length, (next == lapStarts.end() ? L : *next) + 1e-3) << k;
        if (s.kind != SK::flat && s.kind != SK::climb && s.kind != SK::descent) continue; // other kinds stay
        EXPECT_EQ(s.kind, grade > 0 ? SK::climb : grade < 0 ? SK::descent : SK::flat) << k;
        // Shows that some piece did land on the climb, so the kind check above was put to use.
        flatBecameClimb = flatBecameClimb || (s.kind == SK::climb);
    }
    EXPECT_TRUE(flatBecameClimb);
    // A warm-up piece on the climb stays a warm-up.
    EXPECT_EQ(course.segments().front().kind, SK::warmup);
    EXPECT_TRUE(course.road());
}

// The lap text and the fork ids of a course that reaches into its fourth lap.
TEST_F(Generator, LapsTextAndForkIds) {
    const CourseRequest base = request(CourseType::flat, 120);
    // Fitting keeps the whole length, so a lap of this total divided by the wanted laps makes the
    // course cover that many.
    const double total = CourseGenerator::make(base, ftp, mass).totalLength();
    struct Case {
        double laps;
        const char* text;
    };
    // The count is rounded to one decimal before the wording is chosen: 1.04 becomes 1.0 and reads
    // as a single lap, 1.06 becomes 1.1 and takes the plural.
    for (const Case& c :
         {Case{1.0, "1 lap"}, Case{1.04, "1 lap"}, Case{1.06, "1.1 laps"}, Case{3.9, "3.9 laps"}}) {
        SCOPED_TRACE(c.laps);
        const std::string id = "gen-laps-" + std::to_string(c.laps);
        MapLibrary::addDownloaded({trueScale(id, {Leg::flat(total / c.laps, 0)},
                                             {rovantest::split(0.5, 0.55), rovantest::split(0.6, 0.65)})},
                                  std::nullopt, std::nullopt);
        CourseRequest r = base;
        r.mapID = id;
        // The length is read back from the lap, as the subtitle gives the kilometres of one lap
        // and not of the course.
        const double L = MapLap::of(r.design())->length();
        const Course course = CourseGenerator::make(r, ftp, mass);
        EXPECT_EQ(course.subtitle(), "Flat · tempo surges · " + std::string(c.text) + " of " +
                                         voveravu::fixedText(L / 1000, 1) + " km");
        if (c.laps != 3.9) continue;
        std::vector<std::int64_t> ids;
        for (const CourseFork& f : course.forks()) {
            ids.push_back(f.id);
            // A fork must leave after the race start and rejoin before the finish, each with more
            // than 1 m to spare, so none reaches into the warm-up or cool-down.
            EXPECT_GT(f.start, course.raceStart() + 1);
            EXPECT_GT(course.raceFinish() - 1, f.start + f.mainLength);
            for (const Segment& s : f.altSegments)
                EXPECT_GT(s.targetPct, 0.3);
        }
        // Two splits on each of four laps give eight forks, numbered on from lap to lap. The last
        // lap is ridden to 0.9 and the cool-down takes 300 of 7200 s, so the splits ending at 0.55
        // and 0.65 still fit before it.
        EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    }
}

// The script's fields are parted by spaces, so a label has to be one word to be read back with one
// extraction.
std::string underscored(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// Whole courses without forks, as an independent reading in python lays out their blocks, names
// and subtitles, number for number.
TEST_F(Generator, CoursesAgreeWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    struct Run {
        CourseRequest request;
        std::string line;
    };
    std::vector<Run> runs;
    std::string input;
    for (const CourseType type : allCourseTypes) {
        if (type == CourseType::intervals) continue;
        for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{7}, ~std::uint64_t{0}})
            for (const std::int64_t minutes : {std::int64_t{5}, std::int64_t{40}, std::int64_t{95}})
                for (const Intensity intensity : allIntensities) {
                    CourseRequest r = request(type, minutes);
                    r.seed = seed;
                    r.intensity = intensity;
                    // The style varies with the seed, as it is part of what the draws depend on;
                    // seed 0 takes the first one.
                    r.intervalStyle = allIntervalStyles[seed % allIntervalStyles.size()];
                    std::string line = "course " + std::string(toRaw(type)) + " " +
                                       std::string(toRaw(r.intervalStyle)) + " " +
                                       std::string(toRaw(intensity)) + " " + std::to_string(seed) + " " +
                                       std::to_string(minutes) + "\n";
                    // All requests go to the script in one run. The answers carry no request of
                    // their own, so runs must keep the order of the input.
                    input += line;
                    runs.push_back({r, line});
                }
    }
    const auto output = rovantest::courseRecipes(input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.line);
        const Course course = CourseGenerator::make(run.request, ftp, mass);
        std::string line;
        // Both sides are read in step: a line for each segment, then name, subtitle and end. A
        // missing line or a wrong kind stops the test, since the later lines would no longer match
        // their segments.
        for (const Segment& s : course.segments()) {
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream fields(line);
            std::string kind, d, g, p, label;
            fields >> kind >> d >> g >> p >> label;
            ASSERT_EQ(kind, toRaw(s.kind)) << line;
            // Numbers are read as text because strtod takes hex floats. Comparing the printed
            // forms asks for the same value to the last bit, and tells 0 from -0.
            EXPECT_EQ(hexFloat(s.estDuration), hexFloat(std::strtod(d.c_str(), nullptr)));
            EXPECT_EQ(hexFloat(s.grade), hexFloat(std::strtod(g.c_str(), nullptr)));
            EXPECT_EQ(hexFloat(s.targetPct), hexFloat(std::strtod(p.c_str(), nullptr)));
            EXPECT_EQ(s.label ? underscored(*s.label) : "-", label);
        }
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "name " + underscored(course.name()));
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "subtitle " + underscored(course.subtitle()));
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line, "end") << "python laid out more blocks";
    }
}

} // namespace
