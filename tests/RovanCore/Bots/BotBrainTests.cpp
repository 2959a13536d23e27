/*
 * Checks how a bot rider's brain turns a riding situation into watts. The situation gives an
 * intent, a multiple of threshold. A race plan, a wheel to hold, a running attack, cracking and a
 * small wobble then alter it, and the ride moves the energy reserve. The brain keeps reserve,
 * fatigue, cracked flag, attack and random state from one step to the next, so tests that ride one
 * brain several times depend on the order of their steps. Many tests set that state directly to
 * reach a rule without riding up to it.
 */
#include "RovanCore/Bots/BotBrain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace rovancore;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Sets only the grade; everything else keeps its default, so a case states just the fields its
// rule depends on.
BotSituation on(double grade) {
    BotSituation s;
    s.grade = grade;
    return s;
}

// Takes and returns a copy, so calls can be nested and a shared situation such as `sprint` can be
// reused without one case changing the next.
BotSituation racing(BotSituation s) {
    s.racing = true;
    return s;
}

BotSituation grouped(BotSituation s) {
    s.group = true;
    return s;
}

// Seed 0 and clock 0 put both wobble terms at sin(0): the power is the intent times threshold.
BotBrain still(BotStyle style, double ftp = 250) {
    return BotBrain(style, ftp, 0, 1);
}

// One step of length 1, so the reserve changes by as many joules as the watts differ from critical
// power. The default limit of 2000 is far above what a 250 W bot wants here, which leaves the rule
// under test to decide the result. The brain is passed by reference and carries its new state into
// the next call.
double ride(BotBrain& brain, const BotSituation& s, std::optional<RacePlan> plan = std::nullopt,
            std::optional<double> hold = std::nullopt, double followCap = 1.2, double limit = 2000) {
    return brain.power(s, 1, limit, plan, hold, followCap);
}

} // namespace

// Intent depends on style and situation alone, with no brain needed. In most rows a style's figure
// for the terrain is multiplied by 0.9 in a race, 0.76 alone or 0.72 in a group: a rouleur
// descending in a group gets 0.7 * 0.72 = 0.504. Pace bots, group workouts and finishing kicks
// give their figure unscaled.
TEST(BotBrain, IntentTable) {
    BotSituation sprint = on(0);
    sprint.onSprint = true;
    BotSituation longClimb = on(6);
    longClimb.climbLength = 2000;
    // Halfway through the first kilometre, so the sprinter has lost half of the full 0.12: 0.95 -
    // 0.06 = 0.89 before the riding-alone factor.
    longClimb.climbDone = 500;
    BotSituation pastTheTop = longClimb;
    // At 1500 m the loss stays at 0.12 instead of growing to 0.18, giving 0.83.
    pastTheTop.climbDone = 1500;
    BotSituation shortClimb = on(6);
    shortClimb.climbLength = 600;
    BotSituation punch = on(10);
    punch.climbLength = 800;
    BotSituation bigPunch = punch;
    // Same grade as `punch`, so length alone takes the puncheur from 1.35 * 0.9 = 1.215 at 800 m
    // to 0.9 at 1200 m.
    bigPunch.climbLength = 1200;
    BotSituation halfRolled = on(4);
    halfRolled.climbDone = 750;
    BotSituation workout = grouped(on(8));
    workout.workoutPct = 0.65;
    // Sets the race flag together with the distance because a kick needs both. Rows built with
    // `racing` alone leave the distance at its default, which must not set off a kick.
    const auto finish = [](BotSituation s, double metres) {
        s.racing = true;
        s.toFinish = metres;
        return s;
    };

    struct Case {
        const char* why;
        BotStyle style;
        BotSituation s;
        double want;
    };
    // The kick distances are exclusive: a climber at exactly 300 m still rides at 0.9 * 0.9 =
    // 0.81, and several other styles are placed one metre inside their own distance. The sprint
    // rows show that the sprinter's base figure changes too, 1.9 in a race (1.71 / 0.9) but 1.45
    // otherwise (1.102 / 0.76).
    const std::vector<Case> cases{
        {"pace up", BotStyle::pace, on(4), 1.08},
        {"pace down", BotStyle::pace, on(-4), 0.55},
        {"pace at 3 is flat", BotStyle::pace, on(3), 1.0},
        {"pace ignores races and workouts", BotStyle::pace, finish(workout, 100), 1.08},
        {"group workout", BotStyle::climber, workout, 0.65},
        {"workout only in a group", BotStyle::climber,
         [&] {
             auto s = workout;
             // The workout share stays set; without the group it must be ignored, leaving the
             // climber's own (1 + 0.28) * 0.76.
             s.group = false;
             return s;
         }(),
         (1 + 0.035 * 8) * 0.76},
        {"climber up", BotStyle::climber, racing(on(5)), (1 + 0.035 * 5) * 0.9},
        {"climber's grade stops at 9", BotStyle::climber, racing(on(14)), (1 + 0.035 * 9) * 0.9},
        {"climber down", BotStyle::climber, on(-3), 0.5 * 0.76},
        {"grade 2 is flat", BotStyle::climber, on(2), 0.9 * 0.76},
        {"sprinter on sprint, race", BotStyle::sprinter, racing(sprint), 1.71},
        {"sprinter on sprint, alone", BotStyle::sprinter, sprint, 1.102},
        {"sprinter on sprint, group", BotStyle::sprinter, grouped(sprint), 1.044},
        {"sprinter fading on a long climb", BotStyle::sprinter, longClimb, (0.95 - 0.12 * 0.5) * 0.76},
        {"sprinter past a kilometre", BotStyle::sprinter, pastTheTop, 0.83 * 0.76},
        {"sprinter on a short rise", BotStyle::sprinter, shortClimb, 1.02 * 0.76},
        {"sprinter flat", BotStyle::sprinter, on(0), 0.97 * 0.76},
        {"rouleur tiring uphill", BotStyle::rouleur, racing(halfRolled), (0.96 - 0.06) * 0.9},
        {"rouleur flat", BotStyle::rouleur, on(1), 1.08 * 0.76},
        {"rouleur down", BotStyle::rouleur, grouped(on(-5)), 0.7 * 0.72},
        {"puncheur short steep", BotStyle::puncheur, racing(punch), (1.15 + 0.025 * 8) * 0.9},
        {"puncheur long climb", BotStyle::puncheur, racing(bigPunch), 1.0 * 0.9},
        {"time-trialist up", BotStyle::timeTrialist, on(3), 1.02 * 0.76},
        {"time-trialist down", BotStyle::timeTrialist, on(-3), 0.8 * 0.76},
        {"all-rounder up", BotStyle::allRounder, on(3), 1.05 * 0.76},
        {"all-rounder down", BotStyle::allRounder, on(-3), 0.6 * 0.76},
        {"climber kick", BotStyle::climber, finish(on(0), 250), 1.3},
        {"climber, 300 m is no kick", BotStyle::climber, finish(on(0), 300), 0.81},
        {"sprinter kick", BotStyle::sprinter, finish(on(0), 349), 1.9},
        {"rouleur kick", BotStyle::rouleur, finish(on(0), 799), 1.2},
        {"puncheur kick", BotStyle::puncheur, finish(on(0), 499), 1.55},
        {"time-trialist kick", BotStyle::timeTrialist, finish(on(0), 999), 1.08},
        {"all-rounder kick", BotStyle::allRounder, finish(on(0), 399), 1.45},
        {"no kick outside a race", BotStyle::climber,
         [&] {
             auto s = finish(on(0), 100);
             // At 100 m a climber would kick in a race, so clearing this one flag must bring back
             // the ordinary flat figure.
             s.racing = false;
             return s;
         }(),
         0.9 * 0.76},
    };
    // The reason text is printed on failure, since the line number is the same for every row.
    for (const Case& c : cases)
        EXPECT_NEAR(BotBrain::intent(c.style, c.s), c.want, 1e-12) << c.why;
}

// Construction puts a floor under its inputs and derives the rest from them. Critical power is
// threshold times form with its own floor, the reserve starts full, and a pace bot's form is 1
// whatever is passed in.
TEST(BotBrain, CreatingABrain) {
    const BotBrain weak(BotStyle::allRounder, 50, 0, 0.5);
    EXPECT_EQ(weak.ftp, 60);
    EXPECT_EQ(weak.wbal.cp, 50); // 60 W at half form, held at 50
    EXPECT_EQ(weak.wbal.capacity, 20000);
    EXPECT_EQ(weak.wbal.balance, 20000);
    EXPECT_EQ(BotBrain(BotStyle::pace, 250, 7, 1.02).form, 1);
    EXPECT_EQ(BotBrain(BotStyle::climber, 250, 7, 1.02).form, 1.02);
    // The seed's remainder by 1000 picks the phase: 1250 leaves 250, a quarter of a full turn.
    EXPECT_NEAR(BotBrain(BotStyle::climber, 250, 1250, 1).phase, 0.25 * 2 * std::numbers::pi, 1e-15);
    // Not a number counts as the floor, so nothing downstream turns NaN.
    EXPECT_EQ(BotBrain(BotStyle::climber, notANumber, 0, 1).ftp, 60);
    // Infinity falls to the floor of 60 as well, rather than being treated as a very strong rider.
    EXPECT_EQ(BotBrain(BotStyle::climber, infinity, 0, 1).ftp, 60);
    EXPECT_EQ(BotBrain(BotStyle::climber, 250, 0, notANumber).form, 1);
}

// Form is a pure function of bot id and day, so one known value pins the hash. The loop then
// checks the half-open range 0.97 to 1.03 and that form is not the same on each day.
TEST(BotBrain, DayForm) {
    // From python3: FNV-1a of "abc|form|20000" from the game's start value, low 47 bits.
    EXPECT_DOUBLE_EQ(BotBrain::dayForm("abc", 20000), 0.97969);
    bool differs = false;
    for (std::int64_t day = 0; day < 200; ++day) {
        const double f = BotBrain::dayForm("0123abcd", day);
        EXPECT_GE(f, 0.97);
        EXPECT_LT(f, 1.03);
        differs = differs || f != BotBrain::dayForm("0123abcd", 0);
    }
    EXPECT_TRUE(differs);
}

// Pace bots ride intent times threshold and nothing else: 1.08 * 250 = 270 W uphill, 0.55 * 250 =
// 137.5 W downhill. Seed 99 gives a phase other than zero, so the exact comparison would also
// catch a wobble.
TEST(BotBrain, PaceBotsHoldTheirWatts) {
    struct Case {
        double ftp, grade, limit, want;
    };
    for (const Case& c : std::vector<Case>{{250, 4, 1000, 270},
                                           {250, -4, 1000, 137.5},
                                           {250, 0, 10, 40},   // a limit below 40 W is raised to 40 W
                                           {60, -4, 1000, 33}, // ... but the want itself may be lower
                                           {250, 0, 200, 200}}) {
        BotBrain brain(BotStyle::pace, c.ftp, 99, 1);
        // The wheel asks for 1000 W and the follow cap is generous, yet neither may change the
        // result.
        EXPECT_DOUBLE_EQ(brain.power(racing(on(c.grade)), 1, c.limit, std::nullopt, 1000.0, 1.5), c.want)
            << c.ftp << " W at " << c.grade << " %";
    }
    // No plan, wheel, fatigue or cracking, but the reserve still moves.
    BotBrain brain(BotStyle::pace, 250, 99, 1);
    // At 1 % another style wanting more than threshold would crack. With 270 W against a critical
    // power of 250, one second must take exactly 20 J from the 200 J left.
    brain.wbal.balance = 0.01 * brain.wbal.capacity;
    RacePlan plan;
    plan.cap = 0.5;
    EXPECT_DOUBLE_EQ(brain.power(racing(on(4)), 1, 1000, plan, std::nullopt, 1), 270);
    EXPECT_FALSE(brain.cracked);
    EXPECT_EQ(brain.spent, 0);
    EXPECT_DOUBLE_EQ(brain.wbal.balance, 0.01 * 20000 - 20);
}

// A plan scales the intent, then raises it to the floor, then lowers it to the cap, so the cap
// wins: 0.81 becomes 1.1 and ends at 0.7. Among these tactics only tempo leaves the rider's own
// finishing kick in place.
TEST(BotBrain, PlansShapeTheEffort) {
    BotSituation closing = racing(on(0));
    closing.toFinish = 250; // a climber kicks here of itself
    struct Case {
        const char* why;
        RacePlan plan;
        double want; // multiple of threshold
    };
    const auto plan = [](RaceTactic tactic, double scale, std::optional<double> floor,
                         std::optional<double> cap) {
        RacePlan p;
        p.tactic = tactic;
        p.scale = scale;
        p.floor = floor;
        p.cap = cap;
        return p;
    };
    for (const Case& c : std::vector<Case>{
             {"no kick under a plan", plan(RaceTactic::sitIn, 1, {}, {}), 0.81},
             {"tempo keeps the kick", plan(RaceTactic::tempo, 1, {}, {}), 1.3},
             {"scaled", plan(RaceTactic::pull, 1.2, {}, {}), 0.81 * 1.2},
             {"raised to the floor", plan(RaceTactic::chase, 1, 1.1, {}), 1.1},
             {"cap over floor", plan(RaceTactic::chase, 1, 1.1, 0.7), 0.7},
             {"capped", plan(RaceTactic::sitUp, 1, {}, 0.5), 0.5},
         }) {
        BotBrain brain = still(BotStyle::climber);
        // An attack that would otherwise run until 1000 at 1.5 times threshold; riding under a
        // plan must both ignore and end it.
        brain.attack = BotBrain::Attack{1000, 1.5};
        EXPECT_NEAR(ride(brain, closing, c.plan), c.want * 250, 1e-9) << c.why;
        EXPECT_FALSE(brain.attacking()) << c.why;
    }
}

// The wheel's demand replaces the rouleur's own 1.08 * 0.9 = 0.972 in both directions: 280 W
// raises it to 1.12, and 20 W lowers it, but only to 0.45. The upper bound is the follow cap, a
// plan's cap, or 1.02 when the reserve is low.
TEST(BotBrain, HoldingAWheel) {
    RacePlan capped;
    capped.cap = 1.1;
    struct Case {
        const char* why;
        double reserve, hold;
        std::optional<RacePlan> plan;
        double want; // multiple of threshold
    };
    for (const Case& c : std::vector<Case>{
             {"what the wheel needs", 0.8, 280, std::nullopt, 280.0 / 250},
             {"never below 0.45", 0.8, 20, std::nullopt, 0.45},
             {"up to followCap", 0.8, 1000, std::nullopt, 1.3},
             {"the plan's cap", 0.8, 1000, capped, 1.1},
             {"low reserve: 1.02 whatever followCap says", 0.2, 1000, std::nullopt, 1.02},
         }) {
        BotBrain brain = still(BotStyle::rouleur);
        brain.wbal.balance = c.reserve * brain.wbal.capacity;
        EXPECT_NEAR(ride(brain, racing(on(0)), c.plan, c.hold, 1.3), c.want * 250, 1e-9) << c.why;
    }
}

TEST(BotBrain, TimeTrialistsBarelyWobble) {
    for (const auto& [style, amplitude] : std::vector<std::pair<BotStyle, double>>{
             {BotStyle::timeTrialist, 0.015}, {BotStyle::allRounder, 0.05}}) {
        BotBrain brain(style, 250, 4242, 1);
        // Starting values outside the possible range, so the first sample replaces both.
        double low = 10, high = 0;
        for (double t = 0; t < 2000; t += 0.5) {
            BotSituation s = on(0);
            s.t = t;
            const double share = ride(brain, s) / (BotBrain::intent(style, s) * brain.threshold());
            low = std::min(low, share);
            high = std::max(high, share);
        }
        EXPECT_GE(low, 1 - 1.4 * amplitude - 1e-12);
        EXPECT_LE(high, 1 + 1.4 * amplitude + 1e-12);
        EXPECT_GT(high - low, amplitude); // it does wobble
    }
}

// A bot cracks when its reserve is nearly empty and it wants more than threshold. It is then held
// to 0.88 of threshold, 220 W here, until the reserve has climbed back above 35 %.
TEST(BotBrain, CrackingAndRecovering) {
    BotSituation sprint = racing(on(0));
    sprint.onSprint = true; // 1.71 times threshold wanted
    BotBrain brain = still(BotStyle::sprinter);
    brain.wbal.balance = 0.04 * brain.wbal.capacity;
    brain.attack = BotBrain::Attack{1e9, 2};
    RacePlan pushing;
    // Doubles an already high want, and an attack is set as well, to show that the cracked limit
    // overrides them.
    pushing.scale = 2;
    EXPECT_DOUBLE_EQ(ride(brain, sprint, pushing), 0.88 * 250);
    EXPECT_TRUE(brain.cracked);

    // Capped while the reserve is at or below 35 %, then free from the step after.
    for (const auto& [reserve, cap, crackedAfter] : std::vector<std::tuple<double, bool, bool>>{
             {0.30, true, true}, {0.35, true, true}, {0.36, true, false}, {0.36, false, false}}) {
        brain.wbal.balance = reserve * brain.wbal.capacity;
        const double p = ride(brain, sprint);
        EXPECT_EQ(p <= 0.88 * 250 + 1e-9, cap) << reserve;
        EXPECT_EQ(brain.cracked, crackedAfter) << reserve;
    }

    // An empty reserve with an easy want does not crack.
    BotBrain easy = still(BotStyle::allRounder);
    easy.wbal.balance = 0;
    EXPECT_NEAR(ride(easy, racing(on(0))), 0.9 * 250, 1e-9);
    EXPECT_FALSE(easy.cracked);
    // A wheel that needs more than threshold cracks a bot on empty too.
    easy.wbal.balance = 0.01 * easy.wbal.capacity;
    EXPECT_DOUBLE_EQ(ride(easy, racing(on(0)), std::nullopt, 300.0), 0.88 * 250);
    EXPECT_TRUE(easy.cracked);
}

// Fatigue adds up the reserve drained during races and lowers threshold. Outside a race the
// reserve still drains: 1.102 * 250 = 275.5 W takes 25.5 J each step, yet `spent` stays at zero.
TEST(BotBrain, FatigueCountsOnlyInRaces) {
    BotSituation hard = on(0);
    hard.onSprint = true;
    BotBrain brain = still(BotStyle::sprinter);
    for (int i = 0; i < 30; ++i)
        ride(brain, hard);
    EXPECT_LT(brain.wbal.balance, brain.wbal.capacity);
    EXPECT_EQ(brain.spent, 0);

    const double before = brain.wbal.balance;
    ride(brain, racing(hard));
    EXPECT_DOUBLE_EQ(brain.spent, before - brain.wbal.balance);
    // Refilling adds nothing.
    const double spent = brain.spent;
    ride(brain, racing(on(-6)));
    EXPECT_EQ(brain.spent, spent);

    // The loss of threshold stops at 15 % however much was spent; five full reserves cost 7.5 %.
    brain.spent = 100 * brain.wbal.capacity;
    EXPECT_DOUBLE_EQ(brain.threshold(), 0.85 * 250);
    brain.spent = 5 * brain.wbal.capacity;
    EXPECT_DOUBLE_EQ(brain.threshold(), (1 - 0.075) * 250);

    brain.cracked = true;
    brain.attack = BotBrain::Attack{50, 1.3};
    // A new race clears fatigue, cracking and the attack, but the next look and the reserve must
    // carry over, so both get values that a reset would visibly change.
    brain.nextLook = 77;
    const double balance = brain.wbal.balance;
    brain.newRace();
    EXPECT_EQ(brain.spent, 0);
    EXPECT_FALSE(brain.cracked);
    EXPECT_FALSE(brain.attacking());
    EXPECT_EQ(brain.nextLook, 77);
    EXPECT_EQ(brain.wbal.balance, balance);
}

TEST(BotBrain, AttacksComeFromTheBotsOwnDraws) {
    const BotSituation climb = [] {
        BotSituation s = racing(on(6));
        s.climbLength = 900;
        return s;
    }();
    struct Case {
        BotStyle style;
        double chance, factor, shortest, longest;
    };
    for (const Case& c : std::vector<Case>{{BotStyle::climber, 0.35, 1.35, 20, 40},
                                           {BotStyle::puncheur, 0.5, 1.55, 12, 25},
                                           {BotStyle::sprinter, 0, 0, 0, 0},
                                           {BotStyle::timeTrialist, 0, 0, 0, 0}}) {
        int count = 0;
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            BotBrain brain(c.style, 250, seed, 1);
            // Has to be copied before the ride, which advances the brain's own generator.
            SeededRNG probe = brain.rng;
            const double u = probe.uniformClosed(0, 1);
            const double v = probe.uniformClosed(0, 1);
            BotSituation s = climb;
            s.t = 5;
            const double p = ride(brain, s);
            EXPECT_EQ(brain.nextLook, 25);
            const bool attacks = u < c.chance;
            // Must be an ASSERT: the lines below dereference `attack`, which is empty if the brain
            // disagrees with the prediction.
            ASSERT_EQ(brain.attacking(), attacks) << seed;
            if (!attacks) {
                // The draw is made whatever the style.
                SeededRNG once(seed);
                once.uniformClosed(0, 1);
                // Equal states prove that exactly one number was drawn and that construction used
                // none. An extra or skipped draw would shift the bot's later decisions.
                EXPECT_EQ(brain.rng.state(), once.state());
                continue;
            }
            ++count;
            EXPECT_DOUBLE_EQ(brain.attack->factor, c.factor);
            EXPECT_DOUBLE_EQ(brain.attack->until, 5 + c.shortest + (c.longest - c.shortest) * v);
            // Only a lower bound, because these seeds give a phase and the wobble moves the exact
            // watts.
            EXPECT_GT(p, 0.9 * c.factor * 250);
        }
        // With 60 seeds, styles that can attack must do so at least once, so the checks above
        // cannot pass by never being reached.
        EXPECT_EQ(count > 0, c.chance > 0);
    }
}

// An unchanged generator state shows that no look took place, which is more telling than the
// absence of an attack, since a look may also decide against one.
TEST(BotBrain, AttacksAreConsideredSparingly) {
    BotBrain brain(BotStyle::allRounder, 250, 3, 1);
    BotSituation s = racing(on(0));
    s.t = 0;
    ride(brain, s);
    EXPECT_EQ(brain.nextLook, 20);
    // The first look may have started an attack; dropping it leaves the later steps to test the
    // timing of looks alone.
    brain.attack.reset();
    const auto state = brain.rng.state();
    s.t = 19.9;
    ride(brain, s);
    EXPECT_EQ(brain.rng.state(), state) << "looked again within 20 s";

    // Past the next look at 20, so from here only the reserve or the cracked flag can hold a look
    // back.
    s.t = 25;
    brain.wbal.balance = 0.5 * brain.wbal.capacity;
    ride(brain, s);
    EXPECT_EQ(brain.rng.state(), state) << "looked with half the reserve gone";
    brain.cracked = true;
    brain.wbal.balance = 0.3 * brain.wbal.capacity;
    ride(brain, s);
    EXPECT_EQ(brain.rng.state(), state) << "looked while cracked";

    brain.cracked = false;
    brain.wbal.balance = brain.wbal.capacity;
    // The clock is still 25. The refused looks must not have moved `nextLook`, or this one would
    // be held back too; a look that does happen sets it to 25 + 20 = 45.
    ride(brain, s);
    EXPECT_NE(brain.rng.state(), state);
    EXPECT_EQ(brain.nextLook, 45);
}

TEST(BotBrain, RunningAttacksHoldAndEnd) {
    BotBrain brain = still(BotStyle::rouleur);
    brain.nextLook = 1e9; // no new looks
    brain.attack = BotBrain::Attack{30, 1.4};
    BotSituation s = racing(on(0));
    s.t = 0;
    // The factor applies to threshold, not to intent: 350 W, where multiplying the rouleur's 0.972
    // as well would give 340.2 W.
    EXPECT_NEAR(ride(brain, s), 1.4 * 250, 1e-9);
    // The end time itself is already outside the attack.
    s.t = 30;
    ride(brain, s);
    EXPECT_FALSE(brain.attacking());

    // An end this far off rules out the clock as the reason the attack stops.
    brain.attack = BotBrain::Attack{1e9, 1.4};
    ride(brain, on(0)); // a ride outside a race ends it
    EXPECT_FALSE(brain.attacking());
}

// Bad numbers in any one input must not reach the watts or the stored state. The endless step is
// paired with a pace bot on the flat, which rides at exactly its critical power of 250 W: zero
// difference times infinity would be not a number.
TEST(BotBrain, WattsAreAlwaysFinite) {
    struct Case {
        const char* why;
        BotStyle style;
        double t, dt, limit;
        std::optional<double> hold;
    };
    for (const Case& c : std::vector<Case>{
             {"limit not a number", BotStyle::climber, 0, 1, notANumber, std::nullopt},
             {"pace, limit not a number", BotStyle::pace, 0, 1, notANumber, std::nullopt},
             {"wheel not a number", BotStyle::rouleur, 0, 1, 2000, notANumber},
             {"clock not a number", BotStyle::rouleur, notANumber, 1, 2000, std::nullopt},
             {"unbounded wheel and limit", BotStyle::sprinter, 0, 1, infinity, infinity},
             {"step not a number", BotStyle::sprinter, 0, notANumber, 2000, std::nullopt},
             {"endless step", BotStyle::pace, 0, infinity, 2000, std::nullopt},
         }) {
        BotBrain brain(c.style, 250, 11, 1);
        BotSituation s = racing(on(0));
        s.t = c.t;
        // Repeated because a bad value stored in the first step might only show in the watts of
        // the next.
        for (int i = 0; i < 3; ++i) {
            const double p = brain.power(s, c.dt, c.limit, std::nullopt, c.hold, 1.2);
            EXPECT_TRUE(std::isfinite(p)) << c.why;
            EXPECT_GE(p, 0) << c.why;
        }
        EXPECT_TRUE(std::isfinite(brain.wbal.balance)) << c.why;
        EXPECT_TRUE(std::isfinite(brain.spent)) << c.why;
    }
}
