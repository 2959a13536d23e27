/*
 * Checks how a race is scored from the line crossings its riders report. Each test builds entrants
 * with their crossings, passes them with an event and the current time to RaceScoring, and
 * compares order, points or elimination laps. Standings first drop riders who may not take part,
 * then rank the rest by the rules of the ride mode. Eliminations are worked out from the whole
 * crossing list on each call, so a late crossing can change an earlier result.
 */
#include "RovanCore/Multiplayer/RaceRules.hpp"

#include "RovanCore/Multiplayer/Events.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace rovancore;
using rovanwire::CrossingMsg;
using CrossingKind = CrossingMsg::Kind;

namespace {

// All crossings share one race number, so tests differ only in kind, index, lap and time.
CrossingMsg crossing(CrossingKind kind, std::int64_t index, std::int64_t lap, double time) {
    return CrossingMsg{.race = 1, .kind = kind, .index = index, .lap = lap, .time = time};
}
CrossingMsg lapLine(std::int64_t lap, double time) {
    return crossing(CrossingKind::lap, 0, lap, time);
}
CrossingMsg sprint(std::int64_t index, std::int64_t lap, double time) {
    return crossing(CrossingKind::sprint, index, lap, time);
}
CrossingMsg kom(std::int64_t index, std::int64_t lap, double time) {
    return crossing(CrossingKind::kom, index, lap, time);
}
CrossingMsg finish(double time) {
    return crossing(CrossingKind::finish, 0, 0, time);
}

// Entrants made here count as genuine; tests that need another kind clear the flag afterwards.
Entrant rider(std::string id, double progress = 0, std::vector<CrossingMsg> crossings = {},
              std::string category = "") {
    Entrant e;
    e.id = std::move(id);
    e.name = "Name " + e.id;
    e.flag = "GB";
    e.category = std::move(category);
    e.progress = progress;
    e.crossings = std::move(crossings);
    return e;
}

// Without a category the race is open to all.
EventSpec event(RideMode mode, std::int64_t laps = 3, std::optional<RiderCategory> category = {}) {
    EventSpec spec(mode, "harbour-crit", laps, 1'800'000'000);
    spec.category = category;
    return spec;
}

std::vector<std::string> ids(const std::vector<Standing>& standings) {
    std::vector<std::string> out;
    for (const auto& s : standings)
        out.push_back(s.id);
    return out;
}

// Keeps the order of the standings, so the first number belongs to the leader.
std::vector<std::int64_t> points(const std::vector<Standing>& standings) {
    std::vector<std::int64_t> out;
    for (const auto& s : standings)
        out.push_back(s.points);
    return out;
}

using Out = std::map<std::string, std::int64_t>;

} // namespace

TEST(RaceScoring, PointTablesDifferFromTheSoloFormats) {
    EXPECT_EQ(RaceScoring::sprintPoints, (std::array<std::int64_t, 4>{5, 3, 2, 1}));
    // The array lengths also set how many places are paid: four at a banner and six at the finish.
    EXPECT_EQ(RaceScoring::finishPoints, (std::array<std::int64_t, 6>{10, 6, 4, 3, 2, 1}));
}

TEST(RaceScoring, EmptyFieldGivesNothing) {
    EXPECT_TRUE(RaceScoring::standings(event(RideMode::elimination), {}, 1000).empty());
    EXPECT_TRUE(RaceScoring::eliminations(event(RideMode::elimination), {}, 1000).empty());
}

TEST(RaceScoring, CategoryRaceKeepsRidersWhoMayRideIt) {
    std::vector<Entrant> field;
    for (const char* letter : {"A", "B", "C", "D", "", "x", "c"})
        field.push_back(rider(std::string("cat-") + letter, 0, {}, letter));
    Entrant fake = rider("not-genuine", 0, {}, "D");
    fake.genuine = false;
    field.push_back(fake);

    // Riders may enter a race above their own category but not below it, so D may ride in C. All
    // have equal progress, which leaves the id to order them, and capital letters sort before
    // small ones.
    EXPECT_EQ(ids(RaceScoring::standings(event(RideMode::scratch, 3, RiderCategory::c), field, 0)),
              (std::vector<std::string>{"cat-", "cat-C", "cat-D", "cat-c", "cat-x"}))
        << "A and B ride above C; an empty, unknown or lower-case letter is no "
           "category";
    EXPECT_EQ(RaceScoring::standings(event(RideMode::scratch), field, 0).size(), 7u)
        << "an open race keeps everyone genuine";
    // Nobody rides above A, so only the rider who is not genuine is left out.
    EXPECT_EQ(RaceScoring::standings(event(RideMode::scratch, 3, RiderCategory::a), field, 0).size(), 7u);
    EXPECT_EQ(ids(RaceScoring::standings(event(RideMode::scratch, 3, RiderCategory::d), field, 0)),
              (std::vector<std::string>{"cat-", "cat-D", "cat-c", "cat-x"}));
}

TEST(RaceScoring, ScratchRaceOrdersByFinishThenProgressThenId) {
    const std::vector<Entrant> field{
        rider("late", 9000, {finish(500)}),
        rider("ahead", 20000, {sprint(0, 1, 10)}), // more progress, not finished; banners score nothing
        rider("b-level", 5000),
        rider("a-level", 5000),
        rider("early", 9000, {finish(480), finish(470)}), // the first finish in the list counts
    };
    const auto standings = RaceScoring::standings(event(RideMode::scratch), field, 600);
    // Finishing outranks progress: "late" at 9000 stays ahead of "ahead" at 20000. "early" is
    // timed at 480, its first listed finish, even though 470 is smaller.
    EXPECT_EQ(ids(standings), (std::vector<std::string>{"early", "late", "ahead", "a-level", "b-level"}));
    EXPECT_EQ(points(standings), (std::vector<std::int64_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(standings[0].time, 480);
    EXPECT_FALSE(standings[2].time);
    for (std::size_t i = 0; i < standings.size(); ++i)
        EXPECT_EQ(standings[i].position, static_cast<std::int64_t>(i) + 1);
}

TEST(RaceScoring, StandingCopiesTheEntrant) {
    Entrant e = rider("me", 1234.5, {finish(99)}, "B");
    e.isYou = true;
    e.isBot = true;
    e.gender = RiderGender::woman;
    e.ageBand = AgeBand::forties;
    e.host = "AB12";
    // A points race is used so that the points field is filled too: the only finisher takes the 10
    // for first place.
    const auto standings = RaceScoring::standings(event(RideMode::points), {e}, 100);
    ASSERT_EQ(standings.size(), 1u);
    // Comparing whole structs also checks the members not named here, which must keep their
    // defaults, such as no elimination lap.
    const Standing expected{.id = "me",
                            .name = "Name me",
                            .flag = "GB",
                            .category = "B",
                            .isYou = true,
                            .isBot = true,
                            .position = 1,
                            .points = 10,
                            .time = 99,
                            .progress = 1234.5,
                            .gender = RiderGender::woman,
                            .ageBand = AgeBand::forties,
                            .host = "AB12"};
    EXPECT_EQ(standings[0], expected);
}

TEST(RaceScoring, PointsRaceLeadsOnPointsThenFinishTime) {
    const std::vector<Entrant> field{
        rider("winner", 9000, {finish(100)}),                                      // 10
        rider("sprinter", 9000, {sprint(0, 1, 5), sprint(0, 2, 50), finish(101)}), // 5 + 5 + 6
        rider("tie-late", 9000, {kom(0, 1, 8), finish(104)}),                      // 5 + 3 = 8
        rider("tie-early", 9000, {sprint(0, 1, 6), finish(102)}),                  // 3 + 4 = 7
    };
    auto standings = RaceScoring::standings(event(RideMode::points), field, 200);
    EXPECT_EQ(ids(standings), (std::vector<std::string>{"sprinter", "winner", "tie-late", "tie-early"}));
    EXPECT_EQ(points(standings), (std::vector<std::int64_t>{16, 10, 8, 7}));

    // Crossings are added to a copy, and the crit mode must score it by the same rules as the
    // points mode.
    auto tied = field;
    tied[3].crossings.push_back(kom(1, 3, 30)); // +5: 12, now ahead of the winner's 10
    tied[2].crossings.push_back(kom(1, 3, 31)); // +3: 11
    standings = RaceScoring::standings(event(RideMode::crit), tied, 200);
    EXPECT_EQ(ids(standings), (std::vector<std::string>{"sprinter", "tie-early", "tie-late", "winner"}));

    // The total is now 5 + 3 + 3 + 5 = 16. The sprinter finished at 101 against 104, so it keeps
    // the lead.
    tied[2].crossings.push_back(sprint(7, 3, 40)); // +5: 16, level with the sprinter
    standings = RaceScoring::standings(event(RideMode::crit), tied, 200);
    EXPECT_EQ(ids(standings)[0], "sprinter") << "equal points: the earlier finish";
    EXPECT_EQ(standings[1].points, 16);
}

TEST(RaceScoring, BannerPointsPerKeyWithEarliestTimeAndIdTieBreak) {
    const std::vector<Entrant> field{
        rider("b", 0, {sprint(1, 1, 10.0)}),
        rider("a", 0, {sprint(1, 1, 10.0)}),                     // level with b: the smaller id first
        rider("c", 0, {sprint(1, 1, 12.0), sprint(1, 1, 9.0)}),  // crosses twice: earliest time, once
        rider("d", 0, {sprint(1, 1, 11.0), sprint(1, 2, 30.0)}), // lap 2 is a banner of its own
        rider("e", 0, {sprint(1, 1, 13.0)}),                     // fifth over: nothing
    };
    // On lap 1 the order over the banner is c at 9, a and b at 10, d at 11 and e at 13. If c's two
    // passages both counted, it would take two of the four paid places and push d out of the
    // points.
    const auto standings = RaceScoring::standings(event(RideMode::points), field, 100);
    std::map<std::string, std::int64_t> got;
    for (const auto& s : standings)
        got[s.id] = s.points;
    EXPECT_EQ(got,
              (std::map<std::string, std::int64_t>{{"a", 3}, {"b", 2}, {"c", 5}, {"d", 1 + 5}, {"e", 0}}));

    // A faster rider heard last still places; a rider pushed off the places comes back with an
    // earlier passage heard later.
    const std::vector<Entrant> late{
        rider("r1", 0, {kom(0, 4, 20)}), rider("r2", 0, {kom(0, 4, 21)}),
        rider("r3", 0, {kom(0, 4, 22)}), rider("r4", 0, {kom(0, 4, 23), kom(0, 4, 15)}),
        rider("r5", 0, {kom(0, 4, 10)}),
    };
    // The best times are r5 10, r4 15, r1 20, r2 21 and r3 22. r4's earlier passage lifts it from
    // last to second and leaves r3 as the fifth, with nothing.
    got.clear();
    for (const auto& s : RaceScoring::standings(event(RideMode::points), late, 100))
        got[s.id] = s.points;
    EXPECT_EQ(got,
              (std::map<std::string, std::int64_t>{{"r1", 2}, {"r2", 1}, {"r3", 0}, {"r4", 3}, {"r5", 5}}));
}

TEST(RaceScoring, FinishPointsGoToTheFirstSix) {
    std::vector<Entrant> field;
    for (int i = 0; i < 7; ++i)
        field.push_back(rider("r" + std::to_string(i), 0, {finish(100.0 + i)}));
    EXPECT_EQ(points(RaceScoring::standings(event(RideMode::points), field, 200)),
              (std::vector<std::int64_t>{10, 6, 4, 3, 2, 1, 0}));
    // With fewer finishers than paid places, the remaining points are simply not given.
    field.resize(3);
    EXPECT_EQ(points(RaceScoring::standings(event(RideMode::points), field, 200)),
              (std::vector<std::int64_t>{10, 6, 4}));
}

TEST(RaceScoring, EliminationsByLap) {
    const auto elimination = [](std::int64_t laps) { return event(RideMode::elimination, laps); };
    // Puts every rider over the same lap line one second apart, so the highest number is the
    // slowest. Ids start at 100 to keep the same length, which makes text order match number
    // order.
    const auto allAcross = [](int riders, std::int64_t lap, double first) {
        std::vector<Entrant> field;
        for (int i = 0; i < riders; ++i)
            field.push_back(rider("r" + std::to_string(100 + i), 0, {lapLine(lap, first + i)}));
        return field;
    };

    EXPECT_TRUE(RaceScoring::eliminations(elimination(1), allAcross(5, 1, 100), 1000).empty())
        << "one lap ends at the finish";
    EXPECT_TRUE(RaceScoring::eliminations(event(RideMode::scratch, 5), allAcross(5, 1, 100), 1000).empty());
    // The clock stands at the last crossing, so this decision does not depend on any waiting time:
    // nobody is missing.
    EXPECT_EQ(RaceScoring::eliminations(elimination(3), allAcross(5, 1, 100), 104), (Out{{"r104", 1}}))
        << "all five across: the last one is out at once";
    EXPECT_EQ(RaceScoring::eliminations(elimination(3), allAcross(25, 1, 100), 124),
              (Out{{"r124", 1}, {"r123", 1}}))
        << "25 still in: a quota of 2";

    auto tie = allAcross(5, 1, 100);
    // r103 crosses at 103 and is not part of the tie; only r102 and r104 share the slowest time.
    tie[2].crossings[0].time = 104; // r102 crosses level with r104
    EXPECT_EQ(RaceScoring::eliminations(elimination(3), tie, 104), (Out{{"r102", 1}}))
        << "equal times: the smaller id goes first";

    EXPECT_TRUE(RaceScoring::eliminations(elimination(3), {rider("alone", 0, {lapLine(1, 5)})}, 100).empty())
        << "one rider left is never eliminated";
}

TEST(RaceScoring, EliminationWaitsForStragglers) {
    // 13 riders; lap 1 takes out r22, so 12 are in lap 2, of whom 9 cross it from t = 200.
    std::vector<Entrant> field;
    // The riders are r10 to r22. r19, r20 and r21 survive lap 1 but have no lap-2 crossing, and
    // r22 is already out, so its absence on lap 2 does not matter.
    for (int i = 0; i < 13; ++i) {
        std::vector<CrossingMsg> crossings{lapLine(1, 100.0 + i)};
        if (i < 9) crossings.push_back(lapLine(2, 200.0 + i));
        crossings.push_back(lapLine(3, 300.0 + i)); // never looked at while lap 2 is open
        field.push_back(rider("r" + std::to_string(10 + i), 0, crossings));
    }
    const auto spec = event(RideMode::elimination, 5);
    // Laps are settled in order, so the lap-3 crossings already in the list must not eliminate
    // anyone yet.
    EXPECT_EQ(RaceScoring::eliminations(spec, field, 230), (Out{{"r22", 1}}))
        << "30 s after the first lap-2 crossing: lap 2 is still open";
    // Closing lap 2 lets lap 3 be judged in the same call. All nine riders left have crossed it,
    // so r18, the slowest at 308, goes at once.
    EXPECT_EQ(RaceScoring::eliminations(spec, field, 261),
              (Out{{"r22", 1}, {"r19", 2}, {"r20", 2}, {"r21", 2}, {"r18", 3}}))
        << "61 s on, all three missing riders go on lap 2, over the quota of 1";

    // r20's lap-2 crossing arrives late: it is a crosser now, and the slowest crosser goes instead.
    field[10].crossings.push_back(lapLine(2, 250));
    // r19 and r21 are still missing and go on lap 2. r20 moves on to lap 3, where its 310 is the
    // slowest time among ten riders.
    EXPECT_EQ(RaceScoring::eliminations(spec, field, 261).at("r20"), 3)
        << "recomputed from the crossings: r20 now survives lap 2";
}

TEST(RaceScoring, EliminatedRidersRankBehindRidersStillIn) {
    std::vector<Entrant> field;
    // Lap 1 takes out "e1", lap 2 "e2"; "in-a" and "in-b" go on, "in-b" with less progress.
    field.push_back(rider("e2", 8000, {lapLine(1, 100), lapLine(2, 210)}));
    field.push_back(rider("in-b", 6000, {lapLine(1, 101), lapLine(2, 200)}));
    field.push_back(rider("e1", 9000, {lapLine(1, 150)}));
    field.push_back(rider("in-a", 7000, {lapLine(1, 102), lapLine(2, 201)}));
    // On lap 1 the slowest is e1 at 150, and on lap 2 it is e2 at 210. Nobody has crossed lap 3,
    // so the two riders left stay in.
    const auto standings = RaceScoring::standings(event(RideMode::elimination, 4), field, 300);
    // Riders still in are ordered by progress. Those out are ordered by how long they lasted, so
    // e1 comes last despite having the most progress, 9000.
    EXPECT_EQ(ids(standings), (std::vector<std::string>{"in-a", "in-b", "e2", "e1"}));
    EXPECT_FALSE(standings[0].eliminatedOnLap);
    EXPECT_EQ(standings[2].eliminatedOnLap, 2);
    EXPECT_EQ(standings[3].eliminatedOnLap, 1);
}

TEST(RaceScoring, StandingsEliminateOnlyAmongTheKeptField) {
    std::vector<Entrant> field;
    for (int i = 0; i < 3; ++i)
        field.push_back(rider("r" + std::to_string(i), 0, {lapLine(1, 100.0 + i)}, "C"));
    Entrant slow = rider("impostor", 0, {lapLine(1, 500)});
    slow.genuine = false;
    field.push_back(slow);
    field.push_back(rider("too-strong", 0, {}, "A")); // never crosses, but not in a C race

    // At 102 the three kept riders have all crossed, so lap 1 closes. Had the filter run after the
    // eliminations, "too-strong" would still be awaited, or "impostor" at 500 would be the slowest
    // in place of r2.
    const auto standings =
        RaceScoring::standings(event(RideMode::elimination, 3, RiderCategory::c), field, 102);
    ASSERT_EQ(standings.size(), 3u);
    EXPECT_EQ(standings[2].id, "r2");
    EXPECT_EQ(standings[2].eliminatedOnLap, 1) << "lap 1 decided without the left-out riders";
}

TEST(RaceScoring, TimesThatAreNotNumbersSortLast) {
    // NaN compares false with every number, so a plain less-than would give sorting no consistent
    // order. A finish at NaN still counts as a finish: that rider follows the timed finishers but
    // precedes those who have not finished, and NaN progress ranks below real progress.
    const std::vector<Entrant> field{
        rider("nan", NAN, {finish(NAN), sprint(0, 1, NAN)}),
        rider("slow", 10, {finish(300), sprint(0, 1, 50)}),
        rider("fast", 20, {finish(200), sprint(0, 1, 60)}),
        rider("none", NAN),
        rider("some", 5),
    };
    const auto standings = RaceScoring::standings(event(RideMode::scratch), field, 400);
    EXPECT_EQ(ids(standings), (std::vector<std::string>{"fast", "slow", "nan", "some", "none"}));
    const auto scored = RaceScoring::standings(event(RideMode::points), field, 400);
    EXPECT_EQ(ids(scored), (std::vector<std::string>{"fast", "slow", "nan", "some", "none"}));
    // The NaN passages rank third at both lines and are still paid, 4 for the finish and 2 for the
    // sprint. "slow" wins the sprint at 50 against 60, but its 11 points stay behind the 13 of
    // "fast".
    EXPECT_EQ(points(scored), (std::vector<std::int64_t>{10 + 3, 6 + 5, 4 + 2, 0, 0}));
}
