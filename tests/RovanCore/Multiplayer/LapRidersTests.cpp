#include "RovanCore/Multiplayer/LapRider.hpp"
#include "RovanCore/Multiplayer/PacePartner.hpp"
#include "RovanCore/Multiplayer/RideLeader.hpp"
#include "RovanCore/Multiplayer/ScriptedTrace.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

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

double kph(double metresPerSecond) {
    return std::round(metresPerSecond * 3.6 * 100) / 100;
}

class LapRiders : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

} // namespace

// Riders held at one power reach the speed where the power meets the resistance; the figures were
// solved apart from our code (a bisection of 0.97 P / v against air, rolling and gravity).
TEST_F(LapRiders, SteadySpeedsOnKnownRoads) {
    const auto flat = MapLap::uncached(square("flat", {Leg::flat(10'000, 0)}));
    const auto hills = MapLap::uncached(square("hills", {Leg::up(5000, 6), Leg::down(5000, 6)}));
    struct Case {
        const char* why;
        const MapLap& lap;
        double grade, power, from, readAt, kph;
    };
    const std::vector<Case> cases = {
        {"the group-ride leader's 172.5 W", *flat, 0, 172.5, 0, 5000, 32.03},
        {"250 W on the flat", *flat, 0, 250, 0, 5000, 36.77},
        {"100 W on the flat", *flat, 0, 100, 0, 5000, 25.93},
        {"300 W up 6 %", *hills, 6, 300, 0, 2500, 18.17},
        {"coasting down 6 %", *hills, 6, 0, 5500, 9500, 55.19},
    };
    for (const Case& c : cases) {
        LapRider r;
        r.s = c.from;
        r.speed = 0.5;
        for (int i = 0; i < 100'000 && r.s < c.readAt; ++i)
            r.step(c.lap, c.power, 84, 0.1, 1, 1);
        ASSERT_GE(r.s, c.readAt) << c.why;
        ASSERT_EQ(r.lap, 0) << c.why;
        EXPECT_NEAR(std::fabs(r.grade(c.lap)), c.grade, 1e-9) << c.why;
        EXPECT_EQ(kph(r.speed), c.kph) << c.why;
    }

    // The trace of the same rider, read once it has settled from its rolling start.
    const ScriptedTrace trace =
        ScriptedTrace::build(*flat, 10'000, 84, [](double, double, double) { return 172.5; });
    EXPECT_EQ(kph(trace.at(trace.duration() - 30).speed), 32.03);
    EXPECT_LT(trace.at(1).speed, 3) << "it starts at 0.5 m/s";
}

TEST_F(LapRiders, StepsAtTheEdges) {
    const auto flat = MapLap::uncached(square("flat", {Leg::flat(10'000, 0)}));
    LapRider still;
    EXPECT_FALSE(still.step(*flat, 0, 84, 0.1, 1, 1));
    EXPECT_EQ(still.speed, 0) << "held at 0, not sent backwards";
    EXPECT_EQ(still.distance, 0);
    EXPECT_EQ(still.s, 0);

    const auto steep = MapLap::uncached(square("steep", {Leg::down(5000, 20), Leg::up(5000, 20)}));
    LapRider falling;
    falling.s = 1000;
    for (int i = 0; i < 600; ++i)
        falling.step(*steep, 1000, 84, 0.1, 1, 1);
    EXPECT_EQ(falling.speed, Physics::maxSpeed);

    // The speed scale credits the distance as well as the move; the lane is the caller's.
    LapRider scaled;
    scaled.speed = 10;
    scaled.lane = 3;
    scaled.step(*flat, 250, 84, 1, 1, 0.5);
    EXPECT_DOUBLE_EQ(scaled.distance, 0.5 * scaled.speed);
    EXPECT_DOUBLE_EQ(scaled.s, scaled.distance);
    EXPECT_EQ(scaled.lane, 3);

    // Crossing the line wraps s and counts the lap.
    LapRider finishing;
    finishing.s = flat->length() - 1;
    finishing.speed = 10;
    EXPECT_TRUE(finishing.step(*flat, 250, 84, 1, 1, 1));
    EXPECT_EQ(finishing.lap, 1);
    EXPECT_NEAR(finishing.s, finishing.distance - 1, 1e-9);
    EXPECT_NEAR(finishing.progress(*flat), flat->length() + finishing.s, 1e-9);
}

TEST_F(LapRiders, ForksTakenRejoinedAndPassed) {
    const auto lap = MapLap::uncached(forked("forked"));
    ASSERT_EQ(lap->forks().size(), 1u);
    const CourseFork& fork = lap->forks()[0];
    const double rejoin = fork.start + fork.mainLength;

    // One 1 s step at about 10 m/s from each place.
    struct Case {
        const char* why;
        std::int64_t line;
        double s;
        std::set<std::int64_t> alt;
        std::int64_t expectedLine;
        double expectedFrom; // where the move is measured from on the line it ends on
    };
    const std::vector<Case> cases = {
        {"passes the fork start into the alternative", -1, fork.start - 5, {0}, 0, -5},
        {"stands on the fork start: stays on the main road", -1, fork.start, {0}, -1, fork.start},
        {"no alternative wanted", -1, fork.start - 5, {}, -1, fork.start - 5},
        {"rides on along the alternative", 0, 100, {0}, 0, 100},
        {"rejoins with the overshoot", 0, fork.altLength - 5, {0}, -1, rejoin - 5},
        {"a line naming no fork rides the main road", 7, 2000, {0}, -1, 2000},
    };
    for (const Case& c : cases) {
        LapRider r{c.line, c.s, 0, 10, 0, c.alt, 0};
        EXPECT_FALSE(r.step(*lap, 250, 84, 1, 1, 1)) << c.why;
        EXPECT_EQ(r.line, c.expectedLine) << c.why;
        EXPECT_NEAR(r.s, c.expectedFrom + r.distance, 1e-9) << c.why;
    }

    // Halfway along the alternative is halfway along the main road it replaces.
    const LapRider midway{0, fork.altLength / 2, 2, 0, 0, {0}, 0};
    EXPECT_DOUBLE_EQ(midway.lapPosition(*lap), fork.start + fork.mainLength / 2);
    EXPECT_DOUBLE_EQ(midway.progress(*lap), 2 * lap->length() + fork.start + fork.mainLength / 2);
    EXPECT_EQ(midway.grade(*lap), 0);
}

TEST_F(LapRiders, BranchEndCarriedOverTheLapLine) {
    // A fork rejoining 100 m before the lap line; a long step from near the branch's end carries
    // the rider over the line.
    RouteDesign d = forked("late-fork");
    d.splits[0].u0 = 0.8;
    d.splits[0].u1 = 0.99;
    const auto lap = MapLap::uncached(d);
    ASSERT_EQ(lap->forks().size(), 1u);
    const CourseFork& fork = lap->forks()[0];
    const double toLine = lap->length() - (fork.start + fork.mainLength);
    LapRider r{0, fork.altLength - 5, 4, 10, 0, {0}, 0};
    EXPECT_TRUE(r.step(*lap, 250, 84, 1, 1, (toLine + 50) / 10));
    EXPECT_EQ(r.line, -1);
    EXPECT_EQ(r.lap, 5);
    EXPECT_NEAR(r.s, r.distance - 5 - toLine, 1e-9);
}

TEST_F(LapRiders, ReadingATrace) {
    const ScriptedTrace trace({0, 2, 3, 5});
    using Reading = ScriptedTrace::Reading;
    struct Case {
        double t;
        Reading expected;
    };
    const std::vector<Case> cases = {
        {-1, {0, 0}},    {0, {0, 0}},  {NAN, {0, 0}}, {1, {5, 5}},   {2, {10, 10}},
        {2.5, {15, 10}}, {4, {25, 5}}, {5, {30, 0}},  {99, {30, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trace.at(c.t), c.expected) << c.t;
    EXPECT_EQ(trace.duration(), 5);
    EXPECT_EQ(trace.distance(), 30);
    EXPECT_EQ(ScriptedTrace({0}).at(1), (Reading{0, 0})) << "one entry";
    EXPECT_EQ(ScriptedTrace().at(1), (Reading{0, 0}));
    EXPECT_EQ(ScriptedTrace().duration(), 0);
    EXPECT_EQ(ScriptedTrace().distance(), 0);
}

TEST_F(LapRiders, BuildingATrace) {
    const auto flat = MapLap::uncached(square("flat", {Leg::flat(10'000, 0)}));
    const auto steady = [](double, double, double) { return 250.0; };
    EXPECT_EQ(ScriptedTrace::build(*flat, 0, 84, steady).times, std::vector<double>{0});
    EXPECT_EQ(ScriptedTrace::build(*flat, -5, 84, steady).times, std::vector<double>{0});

    // Round and round the lap, one entry per 10 m, every entry later than the one before.
    const ScriptedTrace laps = ScriptedTrace::build(*flat, 25'005, 84, steady);
    ASSERT_EQ(laps.times.size(), 2501u);
    EXPECT_EQ(laps.distance(), 25'000);
    for (std::size_t k = 1; k < laps.times.size(); ++k)
        ASSERT_GT(laps.times[k], laps.times[k - 1]) << k;
    // Once settled, 10 m take 10 / v seconds at the steady speed.
    const double v = Physics::steadySpeed(250, 0, 84);
    EXPECT_NEAR(laps.times[2000] - laps.times[1999], 10 / v, 1e-6);

    // The power sees the metres ridden, the place on the lap and the grade there.
    double lastRidden = -1, lastPlace = 0;
    bool wrapped = false;
    ScriptedTrace::build(*flat, 12'000, 84, [&](double ridden, double place, double grade) {
        EXPECT_GE(ridden, lastRidden);
        EXPECT_EQ(grade, 0);
        EXPECT_NEAR(place, std::fmod(ridden, flat->length()), 1e-9);
        wrapped = wrapped || place < lastPlace;
        lastRidden = ridden;
        lastPlace = place;
        return 250.0;
    });
    EXPECT_TRUE(wrapped);

    // A rider with no power stalls: the trace ends at six hours with the marks it reached.
    const ScriptedTrace stalled =
        ScriptedTrace::build(*flat, 1000, 84, [](double, double, double) { return 0.0; });
    EXPECT_EQ(stalled.times, std::vector<double>{0});
}

TEST_F(LapRiders, GroupRideLeader) {
    const std::string map = "harbour-crit";
    ASSERT_TRUE(MapLibrary::find(map));
    const EventSpec scratch(RideMode::scratch, map, 5, 1'767'225'600);
    EXPECT_FALSE(RideLeader::trace(scratch));
    EXPECT_FALSE(RideLeader::trace(EventSpec(RideMode::groupRide, "nowhere", 0, 1'767'225'600, 60)));

    struct Case {
        RideMode mode;
        std::int64_t minutes;
        double metres;
    };
    for (const Case& c : std::vector<Case>{{RideMode::groupRide, 20, 21'600},
                                           {RideMode::groupRide, 45, 32'400},
                                           {RideMode::groupWorkout, 0, 21'600}}) {
        const auto trace = RideLeader::trace(EventSpec(c.mode, map, 0, 1'767'225'600, c.minutes));
        ASSERT_TRUE(trace) << c.minutes;
        EXPECT_EQ(trace->distance(), c.metres) << c.minutes;
        EXPECT_EQ(trace->step, 10);
    }
}

TEST_F(LapRiders, PacePartnersOfARoute) {
    const RouteDesign design = square("pace-flat", {Leg::flat(10'000, 0)});
    const auto partners = PacePartner::all(design);
    ASSERT_EQ(partners.size(), 4u);
    const std::vector<double> wkg{1.8, 2.4, 3.0, 3.6};
    std::set<std::string> names;
    for (std::size_t i = 0; i < partners.size(); ++i) {
        const PacePartner& p = partners[i];
        EXPECT_EQ(p.id, "pace-pace-flat-" + p.botID);
        EXPECT_EQ(p.mapID, "pace-flat");
        EXPECT_EQ(p.wkg, wkg[i]);
        EXPECT_FALSE(p.botID.empty());
        for (const char c : p.botID)
            EXPECT_TRUE(c >= 'a' && c <= 'z') << p.botID;
        names.insert(p.name);
    }
    EXPECT_EQ(names.size(), 4u);

    // The cached trace is of one flying lap: it begins at speed, and lasts the lap at the
    // partner's steady speed.
    const auto lap = MapLap::uncached(design);
    const PacePartner& tempo = partners[2];
    const auto trace = tempo.lapTrace(*lap);
    EXPECT_EQ(trace.get(), tempo.lapTrace(*lap).get()) << "built once";
    ASSERT_FALSE(trace->times.empty());
    EXPECT_EQ(trace->times.front(), 0);
    EXPECT_EQ(trace->distance(), lap->length());
    const double v = Physics::steadySpeed(3.0 * 75, 0, 84);
    EXPECT_NEAR(trace->duration(), lap->length() / v, 0.01);
    EXPECT_NEAR(trace->at(0.5).speed, v, 0.01);
}

TEST_F(LapRiders, PacePartnersFollowTheClock) {
    const RouteDesign design =
        square("pace-hills", {Leg::up(3000, 4), Leg::down(3000, 4), Leg::flat(2000, 0)});
    const auto lap = MapLap::uncached(design);
    const auto partners = PacePartner::all(design);

    // Built at once on several threads, every thread sees the same positions.
    constexpr double noon = 1'767'268'800;
    std::vector<std::vector<PacePartner::Position>> seen(4);
    std::vector<std::thread> threads;
    for (auto& out : seen)
        threads.emplace_back([&] {
            for (const PacePartner& p : partners)
                out.push_back(p.position(*lap, noon));
        });
    for (auto& t : threads)
        t.join();
    for (const auto& out : seen)
        EXPECT_EQ(out, seen.front());

    for (const PacePartner& p : partners) {
        const auto here = p.position(*lap, noon);
        EXPECT_EQ(here, p.position(*lap, noon));
        EXPECT_GE(here.s, 0);
        EXPECT_LE(here.s, lap->length() - 0.01);
        EXPECT_GT(here.speed, 0);
        // A lap's time later the partner is at the same place, one lap on.
        const auto later = p.position(*lap, noon + p.lapTrace(*lap)->duration());
        EXPECT_EQ(later.lap, here.lap + 1);
        EXPECT_NEAR(later.s, here.s, 1e-3);
        // A second later it has moved on by about its speed.
        const auto next = p.position(*lap, noon + 1);
        EXPECT_NEAR(std::fmod(next.s - here.s + lap->length(), lap->length()), here.speed, 0.5);
    }
    // Each partner has its own place on the lap.
    std::set<double> places;
    for (const PacePartner& p : partners)
        places.insert(p.position(*lap, noon).s);
    EXPECT_EQ(places.size(), partners.size());
}

TEST_F(LapRiders, PacePartnersOnLapsTooLongToFly) {
    constexpr double noon = 1'767'268'800;
    // 1.8 W/kg rides under 170 km in six hours: of two 90 km laps it rides only part of the second,
    // and rides that part round and round.
    const RouteDesign long90 = square("pace-long", {Leg::flat(90'000, 0)});
    const auto lap90 = MapLap::uncached(long90);
    const PacePartner slowest = PacePartner::all(long90).front();
    const auto part = slowest.lapTrace(*lap90);
    ASSERT_FALSE(part->times.empty());
    EXPECT_LT(part->distance(), lap90->length());
    const auto here = slowest.position(*lap90, noon);
    EXPECT_GE(here.s, 0);
    EXPECT_LT(here.s, part->distance() + 10);
    EXPECT_GT(here.speed, 0);

    // Up an 8 % climb of 40 km it never reaches the second lap: it waits at the lap line.
    const RouteDesign climb = square("pace-climb", {Leg::up(40'000, 8), Leg::down(40'000, 8)});
    const auto climbLap = MapLap::uncached(climb);
    const PacePartner stuck = PacePartner::all(climb).front();
    EXPECT_TRUE(stuck.lapTrace(*climbLap)->times.empty());
    EXPECT_EQ(stuck.position(*climbLap, noon), (PacePartner::Position{0, 1'767'268'800, 0}));
}
