// Stored-property defaults of Workouts's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Rider/WorkoutGantry.hpp"
#include "RovanCore/Workouts/CoachHints.hpp"
#include "RovanCore/Workouts/ErgStartGuard.hpp"
#include "RovanCore/Workouts/VirtualGears.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutCatalog.hpp"
#include "RovanCore/Workouts/WorkoutCoach.hpp"
#include "RovanCore/Workouts/WorkoutDraft.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovancore;

TEST(Defaults, Workouts) {
    // Origin, note and finish are not passed, so the checks below see what the constructor fills
    // in.
    const Workout workout("w", "W", Workout::Focus::mixed, "", {});
    EXPECT_EQ(workout.origin(), Workout::Origin::library);
    EXPECT_EQ(workout.note(), std::nullopt);
    EXPECT_EQ(workout.finish(), std::nullopt);

    const Workout::Alternates alternates;
    EXPECT_FALSE(alternates.easier || alternates.harder || alternates.longer || alternates.shorter);

    const WorkoutStep step;
    EXPECT_EQ(step.cue, WorkoutStep::Cue::steady);
    // These test for presence, not value: an optional cadence that held 0 would count as true and
    // fail here.
    EXPECT_FALSE(step.cadence || step.calls || step.free || step.heartZone || step.rep || step.repCount ||
                 step.set || step.setCount || step.work);

    const WorkoutCoach::Call call;
    EXPECT_EQ(call.detail, std::nullopt);
    EXPECT_EQ(call.spoken, std::nullopt);

    const WorkoutCoach::Cue cue;
    EXPECT_EQ(cue.step, 0);
    EXPECT_EQ(cue.source, WorkoutCoach::Cue::Source::script);

    // The initialiser stops before order, which therefore takes its own default.
    const WorkoutFile::Entry entry{workout, {}};
    EXPECT_EQ(entry.order, std::nullopt);

    const WorkoutCatalog::Folder folder;
    EXPECT_TRUE(folder.entries.empty());
    EXPECT_TRUE(folder.problems.empty());
    const WorkoutCatalog::Bundled bundled;
    EXPECT_EQ(bundled.rampTest, std::nullopt);
    EXPECT_TRUE(bundled.library.empty());
    EXPECT_TRUE(bundled.problems.empty());

    using Kind = WorkoutDraft::Block::Kind;
    const WorkoutDraft draft;
    EXPECT_EQ(draft.name, "My workout");
    // Must stop the test on failure, since the lines below index three blocks.
    ASSERT_EQ(draft.blocks.size(), 3u);
    EXPECT_EQ(draft.blocks[0].kind, Kind::warmup);
    EXPECT_EQ(draft.blocks[1].kind, Kind::intervals);
    EXPECT_EQ(draft.blocks[2].kind, Kind::cooldown);
    const WorkoutDraft::Block a(Kind::steady), b(Kind::steady);
    EXPECT_NE(a.id, b.id); // a new random identifier each
    // Once the id is copied the two blocks compare equal, so the id was the only difference that
    // equality saw between two new blocks of one kind.
    WorkoutDraft::Block sameId = b;
    sameId.id = a.id;
    EXPECT_EQ(sameId, a);
    // The tied fields and the expected values pair up by position, so a field added to one list
    // needs its value at the same place in the other.
    EXPECT_EQ(std::tie(a.seconds, a.pct, a.fromPct, a.onSeconds, a.offSeconds, a.offPct, a.setRestSeconds),
              std::make_tuple(300.0, 0.7, 0.6, 240.0, 180.0, 0.5, 300.0));
    // The block starts with watts and a heart zone although its target is FTP. Its cadence starts
    // at 0, where that of a WorkoutStep is unset.
    EXPECT_EQ(std::tie(a.reps, a.cadence, a.watts, a.fromWatts, a.heartZone, a.sets),
              std::make_tuple(std::int64_t{4}, std::int64_t{0}, std::int64_t{200}, std::int64_t{150},
                              std::int64_t{2}, std::int64_t{1}));
    EXPECT_EQ(a.target, WorkoutDraft::Block::Target::ftp);
}

TEST(Defaults, LiveCoaching) {
    // A workout without steps is enough, as no reading is passed in: the checks see the state
    // before the first update.
    const CoachHints hints{WorkoutCoach(Workout("w", "W", Workout::Focus::mixed, "", {}))};
    // A hint keeps its distance from the last one and from the last thing said. At -1000 both lie
    // so far before the ride that they hold nothing back at its start.
    EXPECT_EQ(hints.lastHint(), -1000);
    EXPECT_EQ(hints.lastSaid(), -1000);
    // Steps are numbered from 0, so -1 matches none of them.
    EXPECT_EQ(hints.step(), -1);
    EXPECT_TRUE(hints.announced().empty());
    for (const CoachHints::Kind kind : CoachHints::allCases) {
        EXPECT_EQ(hints.countInStep(kind), 0);
        EXPECT_EQ(hints.lastByKind(kind), std::nullopt);
        EXPECT_EQ(hints.since(kind), std::nullopt);
    }
    EXPECT_EQ(hints.lastClock(), std::nullopt);
    EXPECT_EQ(hints.smooth(), std::nullopt);

    const ErgStartGuard guard;
    EXPECT_EQ(guard.resumedAt(), std::nullopt);
    EXPECT_EQ(guard.under(), std::nullopt);
    EXPECT_FALSE(guard.stopped());

    // Both are compared with the number, not with each other, so changing the constant and the
    // default together still shows here.
    EXPECT_EQ(VirtualGears{}.gear, 11);
    EXPECT_EQ(VirtualGears::start, 11);

    const WorkoutGantry gantry;
    // Minus infinity lies below every finite time, 0 included, so no moment of the ride counts as
    // done yet.
    EXPECT_EQ(gantry.doneUpTo(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(gantry.last(), std::nullopt);
    EXPECT_EQ(gantry.shown(), std::nullopt);
    EXPECT_EQ(gantry.speed(), std::nullopt);
    // Unlike the unset values above, this one starts as a plain 0.
    EXPECT_EQ(gantry.latest(), 0);
}
