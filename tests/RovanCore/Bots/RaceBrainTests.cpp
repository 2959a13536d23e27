/*
 * Drives RaceBrain with hand-built situations and checks the whole plan it returns: scale, floor,
 * cap and flags as well as the tactic. The helpers put the bot at 20000 m of a 40 km race with
 * riders around it; a test changes the inputs it cares about and mostly compares through
 * expectPlan. A brain keeps state between calls, such as the tactic it holds and when it last
 * looked, so tests of a single decision build a fresh brain while tests of timing feed one brain
 * rising times. Chance comes from the seed, so random tactics are searched for or counted.
 */
#include "RovanCore/Bots/RaceBrain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;
using Rider = RaceRead::Rider;
using Situation = RaceBrain::Situation;

namespace {

// aggression, patience, nerve, workRate, grudge, craft
const BotTraits middling(0.5, 0.5, 0.5, 0.5, 0.5, 0.5);

// The name becomes the rider's key, so reusing a name in a later situation means the same rider
// has moved. The fixed false is isPerson.
Rider rider(const std::string& name, double progress, double speed = 10, bool sprinting = false) {
    return Rider{voveravu::toBytes(name), progress, speed, false, sprinting};
}

// A road race half ridden, the bot at 10 m/s with half its reserve, nobody around.
Situation road(double t, std::vector<Rider> field = {}) {
    // Inputs not set here, such as wheelGap, grade and toLapLine, keep their defaults, so a test
    // must set those it depends on. At 20 km to go the finish sprint is out of play: the longest
    // launch tested stays under 0.98 x 800 + 180 = 964 m.
    Situation s;
    s.t = t;
    s.mode = RideMode::scratch;
    s.total = 40000;
    s.toFinish = 20000;
    s.reserve = 0.5;
    s.me = rider("me", 20000);
    s.field = std::move(field);
    return s;
}

// n riders at 10 m/s, 3 m apart, the first `secondsAhead` seconds (at 10 m/s) in front of the bot;
// negative values put the group behind.
std::vector<Rider> groupAt(const std::string& prefix, double secondsAhead, int n = 3) {
    std::vector<Rider> out;
    // The seconds measure the gap to the nearest rider of the group on either side. For 5 s and
    // three riders the front is 20000 + 50 + 6 = 20056 and the last rider 20050; for -3 s the
    // front is 19970 and the others trail to 19964.
    const double front = 20000 + 10 * secondsAhead + (secondsAhead < 0 ? 0 : 3 * (n - 1));
    for (int i = 0; i < n; ++i)
        out.push_back(rider(prefix + std::to_string(i), front - 3 * i));
    return out;
}

// The result need not run from front to back: some tests pass the group behind first.
std::vector<Rider> joined(std::vector<Rider> a, const std::vector<Rider>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bot third of five in a bunch, following a wheel 2 m ahead.
Situation inTheBunch(double t) {
    Situation s = road(t, {rider("a", 20010), rider("b", 20006), rider("c", 19995), rider("d", 19990)});
    // The wheel gap is an input of its own, not worked out from the field here, so a test that
    // changes who is ahead has to set it too.
    s.wheelGap = 2;
    return s;
}

// The bot at the head of a bunch of three.
Situation onTheFront(double t) {
    return road(t, {rider("b", 19997), rider("c", 19994)});
}

RacePlan plan(RaceTactic tactic, double scale, std::optional<double> floor, std::optional<double> cap,
              bool sitIn, bool outOfWheel) {
    return RacePlan{tactic, scale, floor, cap, sitIn, outOfWheel};
}

// Compares field by field rather than with ==, so a failure names the field that differs and sums
// such as 1.12 + 0.06 are not held to their last bit.
void expectPlan(const RacePlan& got, const RacePlan& want, const std::string& why) {
    EXPECT_EQ(got.tactic, want.tactic) << why << ": got " << title(got.tactic);
    EXPECT_DOUBLE_EQ(got.scale, want.scale) << why;
    EXPECT_EQ(got.floor.has_value(), want.floor.has_value()) << why;
    // An absent floor has already failed the check above; the guard only keeps it from being
    // dereferenced.
    if (got.floor && want.floor) {
        EXPECT_NEAR(*got.floor, *want.floor, 1e-12) << why;
    }
    EXPECT_EQ(got.cap, want.cap) << why;
    EXPECT_EQ(got.sitIn, want.sitIn) << why;
    EXPECT_EQ(got.outOfWheel, want.outOfWheel) << why;
}

// Doubles as the result for a bot in the wheels when nothing triggers, so cases that must not
// sprint, cover or otherwise react compare against it.
const RacePlan plainSitIn = plan(RaceTactic::sitIn, 1, {}, {}, true, false);
const RacePlan aloneTempo = plan(RaceTactic::tempo, 0.98, {}, {}, false, false);
const RacePlan sitUp = plan(RaceTactic::sitUp, 0.8, {}, 0.82, true, false);

} // namespace

TEST(RaceBrain, LaunchAndReactionFollowStyleAndCraft) {
    // Base launch distances in metres. With nerve 0.4 the factor is 0.8 + 0.45 x 0.4 = 0.98, so a
    // crafty sprinter opens at 225.4 m, and one with craft 0 anywhere from there to just under
    // 405.4 m.
    const std::vector<std::pair<BotStyle, double>> bases = {
        {BotStyle::climber, 220},  {BotStyle::sprinter, 230},     {BotStyle::rouleur, 520},
        {BotStyle::puncheur, 330}, {BotStyle::timeTrialist, 800}, {BotStyle::allRounder, 300},
        {BotStyle::pace, 0}};
    for (const auto& [style, base] : bases) {
        // A crafty rider leaves nothing to chance.
        const RaceBrain crafty(style, BotTraits(0.5, 0.5, 0.4, 0.5, 0.5, 1), 11);
        EXPECT_NEAR(crafty.launch(), 0.98 * base, 1e-9) << toRaw(style);
        EXPECT_DOUBLE_EQ(crafty.reaction(), 0.6);
        // A raw one opens up to 180 m early, by its seed.
        const RaceBrain raw(style, BotTraits(0.5, 0.5, 0.4, 0.5, 0.5, 0), 11);
        EXPECT_GE(raw.launch(), 0.98 * base) << toRaw(style);
        EXPECT_LT(raw.launch(), 0.98 * base + 180) << toRaw(style);
        EXPECT_DOUBLE_EQ(raw.reaction(), 4.1);
        EXPECT_EQ(raw.tactic(), RaceTactic::sitIn);
    }
    const BotTraits rawTraits(0.5, 0.5, 0.4, 0.5, 0.5, 0);
    // Counts seed pairs with different launches. Two of the ten may coincide, so the test does not
    // demand that every pair of seeds differ.
    int differing = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed)
        differing += RaceBrain(BotStyle::sprinter, rawTraits, seed).launch() !=
                     RaceBrain(BotStyle::sprinter, rawTraits, seed + 100).launch();
    EXPECT_GE(differing, 8) << "the seed draws the launch";
}

TEST(RaceBrain, RacesAgainstTheClockRideTempoByTheirLength) {
    // The base falls as total / speed grows: 7200 m at 10 m/s is 720 s and gives 1.08, 9000 m is
    // exactly 900 s and already gives 1.04, and 2700 s gives 1.0. The crawl would last 3000 s at
    // its real 1 m/s, but at the 5 m/s minimum it counts as 600 s and gets the short base.
    struct Case {
        const char* why;
        RideMode mode;
        double total, speed;
        bool cracked;
        double base;
    };
    // Middling traits add 0.03 x 0.5 - 0.02 x 0.5 to the base.
    const std::vector<Case> cases = {
        {"12 minutes", RideMode::timeTrial, 7200, 10, false, 1.08},
        {"20 minutes", RideMode::timeTrial, 12000, 10, false, 1.04},
        {"45 minutes", RideMode::timeTrial, 27000, 10, false, 1.0},
        {"exactly 15 minutes is no longer short", RideMode::timeTrial, 9000, 10, false, 1.04},
        {"a hill climb alike", RideMode::hillClimb, 12000, 10, false, 1.04},
        {"cracked still rides tempo", RideMode::timeTrial, 7200, 10, true, 1.08},
        {"a crawl is timed at 5 m/s", RideMode::hillClimb, 3000, 1, false, 1.08},
    };
    for (const Case& c : cases) {
        RaceBrain brain(BotStyle::timeTrialist, middling, 3);
        // A group 2 s ahead is there to be ignored: against the clock the bot neither bridges to
        // it nor sits in.
        Situation s = road(100, groupAt("g", 2));
        s.mode = c.mode;
        s.total = c.total;
        s.toFinish = 50; // inside the sprint launch: the clock still wins
        s.me.speed = c.speed;
        s.cracked = c.cracked;
        expectPlan(brain.plan(s), plan(RaceTactic::tempo, 1, c.base + 0.005, {}, false, false), c.why);
        EXPECT_EQ(brain.tactic(), RaceTactic::tempo) << c.why;
    }
}

TEST(RaceBrain, CrackedAndSprintsComeBeforeTheRaceIsRead) {
    struct Case {
        const char* why;
        BotStyle style;
        double aggression;
        std::function<void(Situation&)> set;
        RacePlan expected;
    };
    // A sprint floor is an effort times a style factor. At the finish 0.968 x 1.95 gives a
    // sprinter 1.8876 and 0.968 x 1.3 a rouleur 1.2584. On a banner the effort is 0.85, hence
    // 1.6575 and 1.105.
    const auto sprint = [](double floor) { return plan(RaceTactic::sprint, 1, floor, {}, false, true); };
    const auto nearFinish = [](double reserve) {
        return [reserve](Situation& s) {
            // 150 m lies inside the crafty sprinter's launch of 225.4 m, so the reserve alone
            // decides. At 400 m that sprinter still waits, while the rouleur, launching at 0.98 x
            // 520 = 509.6 m, is already going.
            s.toFinish = 150;
            s.reserve = reserve;
        };
    };
    const auto pointsBanner = [](RideMode mode, double reserve) {
        // The finish stays 20 km away, so a sprint in these cases can only come from the banner.
        return [mode, reserve](Situation& s) {
            s.mode = mode;
            s.onSprint = true;
            s.reserve = reserve;
        };
    };
    const std::vector<Case> cases = {
        {"cracked before the sprint", BotStyle::sprinter, 0.5,
         [](Situation& s) {
             // Without the cracked flag these 150 m and the default reserve of 0.5 would start a
             // sprint; the case pins which check comes first.
             s.toFinish = 150;
             s.cracked = true;
         },
         plan(RaceTactic::cracked, 1, {}, 0.86, true, false)},
        {"reserve 0.03 does not sprint", BotStyle::sprinter, 0.5, nearFinish(0.03), plainSitIn},
        {"reserve 0.05 sprints", BotStyle::sprinter, 0.5, nearFinish(0.05), sprint((0.92 + 0.048) * 1.95)},
        {"a rouleur's launch is further out", BotStyle::rouleur, 0.5, [](Situation& s) { s.toFinish = 400; },
         sprint((0.92 + 0.048) * 1.3)},
        {"a sprinter's is not", BotStyle::sprinter, 0.5, [](Situation& s) { s.toFinish = 400; }, plainSitIn},
        {"rouleur, aggression 0.5: no banner sprint", BotStyle::rouleur, 0.5,
         pointsBanner(RideMode::points, 0.5), plainSitIn},
        {"rouleur, aggression 0.7: banner sprint", BotStyle::rouleur, 0.7,
         pointsBanner(RideMode::points, 0.5), sprint(1.105)},
        {"sprinter on a crit banner", BotStyle::sprinter, 0, pointsBanner(RideMode::crit, 0.5),
         sprint(1.6575)},
        {"puncheur on a banner", BotStyle::puncheur, 0, pointsBanner(RideMode::points, 0.5), sprint(1.36)},
        {"reserve 0.45 keeps it for later", BotStyle::sprinter, 0, pointsBanner(RideMode::points, 0.45),
         plainSitIn},
        {"a scratch race scores no banners", BotStyle::sprinter, 0, pointsBanner(RideMode::scratch, 0.9),
         plainSitIn},
    };
    for (const Case& c : cases) {
        // Crafty, so the launch is the style's base times 0.8 + 0.45 x 0.4.
        RaceBrain brain(c.style, BotTraits(c.aggression, 0.5, 0.4, 0.5, 0.5, 1), 5);
        // The setter runs after the bunch is built, so whatever it leaves alone keeps the bunch's
        // values, including a reserve of 0.5.
        Situation s = inTheBunch(100);
        c.set(s);
        expectPlan(brain.plan(s), c.expected, c.why);
    }
}

TEST(RaceBrain, TheFirstTwentySecondsSitInEvenAtTheFront) {
    // One brain serves the whole test. The look at 20 s comes only 0.1 s after the one at 19.9 s
    // and still changes the plan, so the opening must not use up the brain's one look a second.
    RaceBrain brain(BotStyle::rouleur, middling, 9);
    for (double t : {0.0, 5.0, 19.9})
        expectPlan(brain.plan(onTheFront(t)), plan(RaceTactic::sitIn, 1, 1.1, {}, true, false), "start");
    // Then the head of the bunch takes its turn: 0.94 + 0.12 x 0.5, nobody ahead.
    expectPlan(brain.plan(onTheFront(20)), plan(RaceTactic::pull, 1, {}, {}, false, false),
               "after the start");
}

TEST(RaceBrain, AloneItBridgesRidesAwayOrWaits) {
    struct Case {
        const char* why;
        std::vector<Rider> field;
        double reserve;
        RacePlan expected;
    };
    // These floors come to 1.18 for the bridge and 1.005 for the breakaway with middling traits.
    const RacePlan bridge = plan(RaceTactic::bridge, 1, 1.12 + 0.06, {}, false, true);
    const RacePlan breakaway = plan(RaceTactic::breakaway, 1, 0.98 + 0.025, {}, false, false);
    // Neighbouring rows differ in one input to pin a boundary. With nobody ahead and a group 3 s
    // back, reserve 0.2 sits up and 0.4 rides away; the same 0.2 rides away once the group is 10 s
    // back, because only one within 4 s is worth waiting for.
    const std::vector<Case> cases = {
        {"5 s behind a group, reserve 0.5", groupAt("f", 5), 0.5, bridge},
        {"5 s behind, reserve 0.3, a group 20 s back: the one ahead is near",
         joined(groupAt("f", 5), groupAt("b", -20)), 0.3, aloneTempo},
        {"20 s behind, a group 10 s back, reserve 0.3", joined(groupAt("f", 20), groupAt("b", -10)), 0.3,
         sitUp},
        {"10 s behind, a group 10 s back: the one ahead is within 15 s",
         joined(groupAt("f", 10), groupAt("b", -10)), 0.5, aloneTempo},
        {"30 s behind, nobody back", groupAt("f", 30), 0.5, aloneTempo},
        {"in front, a group 3 s back, reserve 0.2", groupAt("b", -3), 0.2, sitUp},
        {"in front, a group 3 s back, reserve 0.4", groupAt("b", -3), 0.4, breakaway},
        {"in front by more than 4 s, reserve 0.2", groupAt("b", -10), 0.2, breakaway},
        {"in front, a group 30 s back, reserve 0.2", groupAt("b", -30), 0.2, breakaway},
        {"nobody at all", {}, 0.5, aloneTempo},
    };
    for (const Case& c : cases) {
        // A fresh brain per case, since a bridge or breakaway held from the case before would hide
        // the new decision.
        RaceBrain brain(BotStyle::allRounder, middling, 4);
        Situation s = road(100, c.field);
        s.reserve = c.reserve;
        expectPlan(brain.plan(s), c.expected, c.why);
    }
    // The break pushes harder as the finish nears: 2500 m out is half the 5 km ramp.
    RaceBrain brain(BotStyle::allRounder, middling, 4);
    Situation late = road(100, groupAt("b", -10));
    // The ramp adds 0.75 x 0.14 x 0.5 = 0.0525 to 1.005, so the expected floor is 1.0575.
    late.toFinish = 2500;
    expectPlan(brain.plan(late), plan(RaceTactic::breakaway, 1, 1.005 + 0.75 * 0.14 * 0.5, {}, false, false),
               "2.5 km out");
}

TEST(RaceBrain, ThinksAtMostOncePerSecond) {
    RaceBrain brain(BotStyle::rouleur, middling, 2);
    expectPlan(brain.plan(inTheBunch(30)), plainSitIn, "in the wheels");
    expectPlan(brain.plan(inTheBunch(30.5)), plainSitIn, "same situation, same plan");
    // At the front half a second later it would pull, but has not thought again yet.
    expectPlan(brain.plan(onTheFront(30.9)), plainSitIn, "not yet");
    // Exactly one second after the look at 30 s counts as due. The calls at 30.5 and 30.9 only
    // repeated the plan and did not push the next look back.
    EXPECT_EQ(brain.plan(onTheFront(31)).tactic, RaceTactic::pull);
}

TEST(RaceBrain, ARidersMoveIsAnsweredAtMostOncePer25Seconds) {
    // Certain to answer: 0.1 + 0.3 + 0.25, a grudge of 0.5 against the mover, 0.15 late in the race.
    RaceBrain brain(BotStyle::allRounder, BotTraits(1, 0.5, 0.5, 0.5, 1, 1), 8);
    // The mark makes the answer certain: the other terms add up to 0.1 + 0.3 + 0.25 + 0.15 = 0.8,
    // and the grudge lifts that to 1.3, so no draw can refuse.
    brain.marked.insert(voveravu::toBytes(std::string("m")));
    // The times below rest on this value: a move noticed at 100 s is due an answer at 100.6 s, so
    // the call at 100.7 s must show it even though a full second has not passed.
    ASSERT_DOUBLE_EQ(brain.reaction(), 0.6);
    const auto bunch = [](double t, double moverProgress, double moverSpeed) {
        Situation s = inTheBunch(t);
        // Close enough to the finish to count as late in the race, yet far outside the sprint
        // launch.
        s.toFinish = 5000;
        s.field.push_back(rider("m", moverProgress, moverSpeed));
        return s;
    };
    const RacePlan cover = plan(RaceTactic::cover, 1, 1.25, {}, false, true);

    expectPlan(brain.plan(bunch(100, 20008, 12)), plainSitIn, "noticed; the answer waits its reaction");
    expectPlan(brain.plan(bunch(100.7, 20012, 12)), cover, "answered");
    expectPlan(brain.plan(bunch(101, 20003, 10)), plainSitIn, "caught: the cover ends");

    // The same rider goes again 20 s after it was noticed: let go.
    expectPlan(brain.plan(bunch(120, 20008, 12)), plainSitIn, "20 s on");
    expectPlan(brain.plan(bunch(120.7, 20012, 12)), plainSitIn, "20 s on, no answer");
    expectPlan(brain.plan(bunch(121.6, 20020, 10)), plainSitIn, "20 s on, still none");
    // 30 s after: considered afresh.
    expectPlan(brain.plan(bunch(130, 20008, 12)), plainSitIn, "30 s on");
    // This move starts only 10 s after the one that was let go at 120 s. It is answered because
    // the 25 s run from the move noticed at 100 s; an ignored move does not restart them.
    expectPlan(brain.plan(bunch(130.7, 20012, 12)), cover, "30 s on, answered");
    // A mover that has dropped back by the answer is not chased.
    RaceBrain other(BotStyle::allRounder, BotTraits(1, 0.5, 0.5, 0.5, 1, 1), 8);
    other.marked = brain.marked;
    // The plan is thrown away, but the call is needed: it makes this brain notice the move, so
    // that the next one comes to the answer.
    other.plan(bunch(100, 20008, 12));
    // At 20004 m the mover is exactly 4 m ahead and back at the bot's 10 m/s, which is not enough
    // to go after.
    expectPlan(other.plan(bunch(100.7, 20004, 10)), plainSitIn, "no longer 4 m ahead");
}

TEST(RaceBrain, HeldTacticsRunUntilTheirEnd) {
    const BotTraits traits(0.5, 0.5, 0.5, 0.5, 0.5, 0.5);
    // A pull of 4 + 46 x 0.5 = 27 s, then 6 s easing.
    {
        // The same brain is followed through a whole turn: pulling from 30 s, swinging off at 30 +
        // 27 = 57 s, free again at 57 + 6 = 63 s. The calls at 56.9 and 62.9 s show that neither
        // phase ends early.
        RaceBrain brain(BotStyle::rouleur, traits, 1);
        expectPlan(brain.plan(onTheFront(30)), plan(RaceTactic::pull, 1, {}, {}, false, false), "pull");
        expectPlan(brain.plan(onTheFront(56.9)), plan(RaceTactic::pull, 1, {}, {}, false, false), "held");
        const RacePlan easing = plan(RaceTactic::swingOff, 0.82, {}, 0.9, false, true);
        expectPlan(brain.plan(onTheFront(57)), easing, "full turn");
        expectPlan(brain.plan(onTheFront(62.9)), easing, "still easing at the front");
        EXPECT_EQ(brain.plan(onTheFront(63)).tactic, RaceTactic::pull) << "a fresh turn";
    }
    // Someone comes through: the pull ends early.
    {
        RaceBrain brain(BotStyle::rouleur, traits, 1);
        brain.plan(onTheFront(30));
        // Only 10 s of the 27 s turn have passed, so it is the rider now 3 m ahead that ends the
        // pull, not the clock.
        Situation passed = road(40, {rider("b", 20003), rider("c", 19994)});
        passed.wheelGap = 3;
        expectPlan(brain.plan(passed), plainSitIn, "passed");
        EXPECT_EQ(brain.tactic(), RaceTactic::sitIn);
    }
    // A pull towards a group ahead starts at 0.9 of the turn and goes on at the full turn.
    {
        RaceBrain brain(BotStyle::rouleur, BotTraits(0.5, 0.5, 0.5, 0.3, 0.5, 0.5), 1);
        const auto chasing = [](double t) {
            return road(t, joined(groupAt("b", -0.3, 2), groupAt("f", 200)));
        };
        // A work rate of 0.3 gives a full turn of 0.976, so the pull opens at 0.976 x 0.9 = 0.8784
        // and rises to 0.976 at the next look.
        const double turn = 0.94 + 0.12 * 0.3;
        expectPlan(brain.plan(chasing(30)), plan(RaceTactic::pull, turn * 0.9, {}, {}, false, false),
                   "start");
        expectPlan(brain.plan(chasing(31)), plan(RaceTactic::pull, turn, {}, {}, false, false), "carried on");
    }
    // The first situation starts a tactic and the second, one second later, shows whether it is
    // held or what replaces it. The pairs sit close to the ending conditions: a bridge lasts at
    // reserve 0.2 and burns out at 0.19; a group 10 m behind has caught the bot, one 20 m behind
    // has not.
    struct Case {
        const char* why;
        Situation first, then;
        RaceTactic started, after;
    };
    const auto withReserve = [](Situation s, double reserve) {
        s.reserve = reserve;
        return s;
    };
    const std::vector<Case> cases = {
        {"a bridge across", road(100, groupAt("f", 5)), road(101, groupAt("f", 1)), RaceTactic::bridge,
         RaceTactic::sitIn},
        {"a bridge that burns out", road(100, groupAt("f", 5)), withReserve(road(101, groupAt("f", 4)), 0.19),
         RaceTactic::bridge, RaceTactic::tempo},
        {"a bridge still going", road(100, groupAt("f", 5)), withReserve(road(101, groupAt("f", 4)), 0.2),
         RaceTactic::bridge, RaceTactic::bridge},
        {"sitting up until caught", withReserve(road(100, groupAt("b", -3)), 0.2),
         withReserve(road(101, groupAt("b", -1)), 0.2), RaceTactic::sitUp, RaceTactic::pull},
        {"sitting up, still alone", withReserve(road(100, groupAt("b", -3)), 0.2),
         withReserve(road(101, groupAt("b", -2)), 0.2), RaceTactic::sitUp, RaceTactic::sitUp},
        {"a break with a rider along, the group 10 s back", withReserve(road(100, groupAt("b", -3)), 0.4),
         road(101, joined({rider("x", 19997)}, groupAt("b", -10))), RaceTactic::breakaway,
         RaceTactic::breakaway},
        {"a break with a rider along, the group 3 s back", withReserve(road(100, groupAt("b", -3)), 0.4),
         road(101, joined({rider("x", 19997)}, groupAt("b", -2.5))), RaceTactic::breakaway, RaceTactic::pull},
    };
    for (const Case& c : cases) {
        RaceBrain brain(BotStyle::allRounder, traits, 6);
        EXPECT_EQ(brain.plan(c.first).tactic, c.started) << c.why;
        EXPECT_EQ(brain.plan(c.then).tactic, c.after) << c.why << ": got " << title(brain.tactic());
    }
}

TEST(RaceBrain, AnAttackLastsWhileTheReserveHolds) {
    // nerve 0.5: the attack ends below a reserve of 0.05 + 0.45 x 0.5 = 0.275.
    const auto climb = [](double t, double reserve) {
        // A grade of 7 over 2000 m suits a climber, so attacks are likely here but still drawn by
        // chance.
        Situation s = inTheBunch(t);
        s.grade = 7;
        s.climbLength = 2000;
        s.reserve = reserve;
        return s;
    };
    RaceBrain brain(BotStyle::climber, BotTraits(1, 0, 0.5, 0.5, 0.5, 0.5), 21);
    std::optional<double> attackedAt;
    // The moment of the attack depends on the seed, so the loop looks once a second until it
    // comes. The later checks are counted from that moment, not from a fixed time.
    for (double t = 46; t < 2000 && !attackedAt; t += 1)
        if (brain.plan(climb(t, 0.9)).tactic == RaceTactic::attack) attackedAt = t;
    ASSERT_TRUE(attackedAt) << "an aggressive climber on a long climb attacks";
    const double t = *attackedAt;
    expectPlan(brain.plan(climb(t + 1, 0.3)), plan(RaceTactic::attack, 1, 1.35 + 0.05, {}, false, true),
               "held");
    // 0.3 was above the limit of 0.275 and kept the attack going; 0.27 is just below it and ends
    // it.
    EXPECT_EQ(brain.plan(climb(t + 2, 0.27)).tactic, RaceTactic::sitIn) << "spent";
    // Never again within 60 s of the last, however long it looks.
    for (double u = t + 3; u <= t + 60; u += 1)
        EXPECT_NE(brain.plan(climb(u, 0.9)).tactic, RaceTactic::attack) << u - t << " s after";
}

TEST(RaceBrain, AttacksFollowStyleAndRoad) {
    // Attacks by eager riders of a style in 1500 s of the same bunch on one road, over a few seeds.
    const auto attacks = [](BotStyle style, double aggression, double grade, double climbLength,
                            double reserve, double toFinish) {
        int n = 0;
        for (std::uint64_t seed = 0; seed < 4; ++seed) {
            RaceBrain brain(style, BotTraits(aggression, 0.5, 0.5, 0.5, 0.5, 0.5), seed);
            // Each seed gives 1454 looks a second apart, enough for a small chance per look to
            // show up as a count.
            for (double t = 46; t < 1500; t += 1) {
                Situation s = inTheBunch(t);
                s.grade = grade;
                s.climbLength = climbLength;
                s.reserve = reserve;
                s.toFinish = toFinish;
                if (brain.plan(s).tactic != RaceTactic::attack) continue;
                ++n;
                // Spent at once, so the next look is free.
                s.reserve = 0;
                // The extra call half a second later ends the held attack, so the count is of
                // attacks started, not of seconds spent attacking. The situation is rebuilt on the
                // next pass, so the empty reserve does not carry over.
                s.t += 0.5;
                brain.plan(s);
            }
        }
        return n;
    };
    // A pace bot's traits are drawn with no aggression.
    EXPECT_EQ(attacks(BotStyle::pace, 0, 0, 0, 0.9, 20000), 0) << "a pace bot never attacks";
    EXPECT_EQ(attacks(BotStyle::climber, 1, 7, 2000, 0.55, 20000), 0) << "reserve must exceed 0.55";
    EXPECT_EQ(attacks(BotStyle::climber, 1, 7, 2000, 0.9, 600), 0) << "too near the finish";
    const int climberUp = attacks(BotStyle::climber, 1, 7, 2000, 0.9, 20000);
    // The factor of 3 leaves room for the luck of the draws. Because the comparison is strict, it
    // also demands at least one attack on the favoured road when the other count is 0.
    EXPECT_GT(climberUp, 3 * attacks(BotStyle::climber, 1, 0, 0, 0.9, 20000)) << "climbers go on long climbs";
    EXPECT_GT(climberUp, 3 * attacks(BotStyle::climber, 1, 7, 400, 0.9, 20000)) << "not on short ones";
    EXPECT_GT(attacks(BotStyle::puncheur, 1, 7, 800, 0.9, 20000),
              3 * attacks(BotStyle::puncheur, 1, 7, 3000, 0.9, 20000))
        << "puncheurs go on short rises";
    EXPECT_GT(attacks(BotStyle::rouleur, 1, 0, 0, 0.9, 20000),
              3 * attacks(BotStyle::rouleur, 1, 7, 2000, 0.9, 20000))
        << "rouleurs go on the flat";
}

TEST(RaceBrain, AGroupChasesTheOneAheadAndGivesUp) {
    // The bot leads a bunch of three, 30 s behind a group, late in the race.
    const auto behindGroup = [](double t, double secondsAhead) {
        // The two riders behind sit at 19997 and 19994 m, which makes the bot the head of a group
        // and not a lone rider who would think of bridging.
        Situation s = road(t, joined(groupAt("b", -0.3, 2), groupAt("f", secondsAhead)));
        s.toFinish = 4000;
        return s;
    };
    // Returns the first chase found in 570 looks, or nothing. With aggression 0 and the same seed
    // for both calls, the work rate is the only thing that differs.
    const auto firstChase = [&](double workRate) -> std::optional<RacePlan> {
        RaceBrain brain(BotStyle::rouleur, BotTraits(0, 0.5, 0.5, workRate, 0.5, 0.5), 13);
        for (double t = 30; t < 600; t += 1) {
            const RacePlan p = brain.plan(behindGroup(t, 30));
            if (p.tactic == RaceTactic::chase) return p;
        }
        return std::nullopt;
    };
    EXPECT_FALSE(firstChase(0.3)) << "a shirker never organises a chase";
    const auto chase = firstChase(1);
    ASSERT_TRUE(chase);
    // The scale is 1.12 times the turn for work rate 1, 0.94 + 0.12 = 1.06, which makes 1.1872.
    expectPlan(*chase, plan(RaceTactic::chase, 1.12 * 1.06, {}, {}, false, false), "chasing");

    // A chase held while the gap is under 150 s, dropped beyond it.
    RaceBrain brain(BotStyle::rouleur, BotTraits(0, 0.5, 0.5, 1, 0.5, 0.5), 13);
    double t = 30;
    // The loop has no limit of its own. It ends because this brain has the seed and traits of
    // firstChase(1) and sees the same situations, and the assertion above has shown that a chase
    // comes. Afterwards t is the time the chase began.
    while (brain.plan(behindGroup(t, 30)).tactic != RaceTactic::chase)
        t += 1;
    EXPECT_EQ(brain.plan(behindGroup(t + 1, 140)).tactic, RaceTactic::chase);
    EXPECT_EQ(brain.plan(behindGroup(t + 2, 160)).tactic, RaceTactic::pull) << "out of reach";
}

TEST(RaceBrain, TheLastThreeFightNearTheEliminationLine) {
    struct Case {
        const char* why;
        int ridersBehind;
        std::optional<double> toLapLine;
        int lapsLeft;
        double reserve;
        bool defends;
    };
    // The first row defends, and each refusal changes one condition of it: place, distance to the
    // lap line, laps left or reserve. Two riders behind still leave the bot in the last three;
    // three behind do not.
    const std::vector<Case> cases = {
        {"last", 0, 300, 2, 0.5, true},
        {"third from last", 2, 300, 2, 0.5, true},
        {"fourth from last", 3, 300, 2, 0.5, false},
        {"line 450 m away", 0, 450, 2, 0.5, false},
        {"no lap line given", 0, std::nullopt, 2, 0.5, false},
        {"final lap", 0, 300, 0, 0.5, false},
        {"no reserve left", 0, 300, 2, 0.08, false},
    };
    for (const Case& c : cases) {
        RaceBrain brain(BotStyle::allRounder, middling, 17);
        // The four riders ahead stand at 20005 to 20014 m, near enough to share the bot's bunch,
        // and those added behind start 2 m back.
        Situation s = road(100, groupAt("f", 0.5, 4));
        for (int i = 0; i < c.ridersBehind; ++i)
            s.field.push_back(rider("b" + std::to_string(i), 19998 - 2 * i));
        s.mode = RideMode::elimination;
        s.toLapLine = c.toLapLine;
        s.lapsLeft = c.lapsLeft;
        s.reserve = c.reserve;
        s.wheelGap = 3;
        // A case that does not defend checks only that defend is absent; which other tactic the
        // brain picks is not this test's business.
        const RacePlan got = brain.plan(s);
        if (c.defends)
            expectPlan(got, plan(RaceTactic::defend, 1, 1.275, {}, false, true), c.why);
        else
            EXPECT_NE(got.tactic, RaceTactic::defend) << c.why;
    }
}

TEST(RaceBrain, TheSameSeedRidesTheSameRace) {
    // A bunch that stretches, splits and comes back, with the bot's reserve rising and falling.
    const auto at = [](double t) {
        // The situation depends on t alone, so the three brains see identical input and can differ
        // only through their seeds.
        Situation s = road(t);
        s.me.progress = 9.5 * t;
        s.me.speed = 9.5 + std::sin(t / 37);
        // At the last step the bot has covered 37995.25 m, so at least 2 km remain and the finish
        // sprint stays out of the script; sprinting can come only from the banners, 15 s in every
        // 300.
        s.toFinish = s.total - s.me.progress;
        s.reserve = 0.5 + 0.45 * std::sin(t / 53);
        s.grade = 6 * std::sin(t / 90);
        s.climbLength = 1200;
        s.mode = RideMode::points;
        s.onSprint = std::fmod(t, 300) < 15;
        for (int i = 0; i < 12; ++i) {
            // Each rider swings 40 m about a fixed offset from the bot. The speed below is the
            // exact rate of change of that progress, 40 / 25 = 1.6 m/s at most either side of 9.5,
            // so speed and position agree.
            const double phase = t / 25 + i;
            s.field.push_back(rider("r" + std::to_string(i), 9.5 * t + 40 * std::sin(phase) + 3 * (6 - i),
                                    9.5 + 1.6 * std::cos(phase), i == 3 && std::fmod(t, 300) < 10));
        }
        return s;
    };
    const BotTraits traits(0.8, 0.4, 0.6, 0.7, 0.9, 0.3);
    RaceBrain one(BotStyle::puncheur, traits, 0xC0FFEE), two(BotStyle::puncheur, traits, 0xC0FFEE),
        other(BotStyle::puncheur, traits, 0xC0FFEF);
    // The same rider is marked in all three, so a grudge cannot be what sets the third brain
    // apart.
    one.marked = two.marked = other.marked = {voveravu::toBytes(std::string("r5"))};
    int differences = 0;
    std::vector<RaceTactic> seen;
    for (double t = 0; t < 4000; t += 0.5) {
        const Situation s = at(t);
        const RacePlan a = one.plan(s);
        ASSERT_EQ(a, two.plan(s)) << "at " << t;
        // The third brain is asked at every step, whether or not it already differs, because its
        // later plans depend on having seen the whole race.
        differences += a != other.plan(s);
        if (std::find(seen.begin(), seen.end(), a.tactic) == seen.end()) seen.push_back(a.tactic);
    }
    EXPECT_GT(differences, 0) << "another seed rides otherwise";
    EXPECT_GE(seen.size(), 6u) << "the script exercises many tactics";
}
