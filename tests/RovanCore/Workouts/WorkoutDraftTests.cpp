/*
 * Checks the editable draft of a workout: blocks with a kind, a target and levels, and what
 * becomes of them. A draft is turned into steps by build, which takes the rider's FTP to change
 * watts into levels, and each block can also describe itself in a line of text or switch its
 * target. Stored drafts are written to JSON and read back, with defaults for missing block members
 * and a refusal of wrong ones. Many tests start from a fresh block and change only the fields they
 * are about.
 */
#include "RovanCore/Workouts/WorkoutDraft.hpp"

#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

using namespace rovancore;
using Block = WorkoutDraft::Block;
using Kind = Block::Kind;
using Target = Block::Target;
using Role = WorkoutStep::Role;

namespace {

// Replaces the blocks a new draft starts with, so a test sees only the steps of its own blocks.
WorkoutDraft draftOf(std::vector<Block> blocks, std::string name = "Draft") {
    WorkoutDraft draft;
    draft.name = std::move(name);
    draft.blocks = std::move(blocks);
    return draft;
}

std::vector<Role> roles(const Workout& workout) {
    std::vector<Role> out;
    for (const WorkoutStep& step : workout.steps())
        out.push_back(step.role);
    return out;
}

// Writes the target directly and not through setTarget, so no level is converted and the fresh
// values stay as they are.
Block block(Kind kind, Target target = Target::ftp) {
    Block b = Block::fresh(kind);
    b.target = target;
    return b;
}

WorkoutDraft readDraft(std::string_view json) {
    return WorkoutDraft::fromJSON(JSONValue::parse(json));
}

} // namespace

TEST(WorkoutDraft, KindsAndFreshBlocks) {
    struct Row {
        Kind kind;
        std::string_view id, title, symbol;
        std::vector<Target> targets;
        bool cadence;
        double seconds, pct, fromPct;
        std::int64_t reps;
        double on, off;
    };
    // One row per kind, in the order of Kind::allCases. Rows also hold the values a kind has no
    // use for, such as the reps of a warm-up, because a fresh block fills in all its fields.
    const std::vector<Row> rows{
        {Kind::warmup,
         "warmup",
         "Warm-up",
         "sunrise.fill",
         {Target::ftp},
         false,
         480,
         0.72,
         0.6,
         4,
         240,
         180},
        {Kind::steady,
         "steady",
         "Steady block",
         "equal.circle.fill",
         {Target::ftp, Target::watts, Target::heart},
         true,
         600,
         0.70,
         0.6,
         4,
         240,
         180},
        {Kind::intervals,
         "intervals",
         "Intervals",
         "square.stack.3d.up.fill",
         {Target::ftp, Target::watts, Target::heart},
         true,
         300,
         1.0,
         0.6,
         4,
         240,
         180},
        {Kind::sprints,
         "sprints",
         "Sprints",
         "bolt.fill",
         {Target::ftp, Target::watts},
         false,
         300,
         1.7,
         0.6,
         6,
         15,
         105},
        {Kind::ramp,
         "ramp",
         "Ramp",
         "chart.line.uptrend.xyaxis",
         {Target::ftp, Target::watts},
         true,
         300,
         1.0,
         0.7,
         4,
         240,
         180},
        {Kind::freeRide, "freeRide", "Free ride", "wind", {Target::ftp}, true, 600, 0.65, 0.6, 4, 240, 180},
        {Kind::cooldown,
         "cooldown",
         "Cool-down",
         "sunset.fill",
         {Target::ftp},
         false,
         300,
         0.6,
         0.6,
         4,
         240,
         180},
    };
    // The loop indexes both lists with i, so it must not start when the counts differ. A newly
    // added kind stops here until it has a row.
    ASSERT_EQ(rows.size(), Kind::allCases.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(Kind::allCases[i], row.kind);
        EXPECT_EQ(row.kind.id(), row.id);
        EXPECT_EQ(Kind::fromRaw(row.id), row.kind);
        EXPECT_EQ(row.kind.title(), row.title);
        EXPECT_EQ(row.kind.symbol(), row.symbol);
        const auto targets = Block::targets(row.kind);
        EXPECT_EQ(std::vector<Target>(targets.begin(), targets.end()), row.targets) << row.id;
        EXPECT_EQ(Block::takesCadence(row.kind), row.cadence) << row.id;
        const Block b = Block::fresh(row.kind);
        EXPECT_EQ(b.kind, row.kind);
        EXPECT_EQ(b.seconds, row.seconds) << row.id;
        EXPECT_EQ(b.pct, row.pct) << row.id;
        EXPECT_EQ(b.fromPct, row.fromPct) << row.id;
        EXPECT_EQ(b.reps, row.reps) << row.id;
        EXPECT_EQ(b.onSeconds, row.on) << row.id;
        EXPECT_EQ(b.offSeconds, row.off) << row.id;
        // These fields start out the same for each kind, so they are not in the table.
        EXPECT_EQ(std::tie(b.offPct, b.cadence, b.watts, b.fromWatts, b.heartZone, b.sets, b.setRestSeconds),
                  std::make_tuple(0.5, std::int64_t{0}, std::int64_t{200}, std::int64_t{150}, std::int64_t{2},
                                  std::int64_t{1}, 300.0));
        EXPECT_EQ(b.target, Target::ftp);
    }
    // Raw names are matched exactly: a step role such as rest is no block kind, and the case of
    // the letters counts.
    EXPECT_EQ(Kind::fromRaw("rest"), std::nullopt);
    EXPECT_EQ(Kind::fromRaw("Steady"), std::nullopt);
    const std::vector<std::pair<Target, std::string_view>> targets{
        {Target::ftp, "% FTP"}, {Target::watts, "Watts"}, {Target::heart, "Heart zone"}};
    // Checks the order of Target::allCases as well as the titles, and that an id leads back to its
    // target.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(Target::allCases[i], targets[i].first);
        EXPECT_EQ(targets[i].first.title(), targets[i].second);
        EXPECT_EQ(Target::fromRaw(targets[i].first.id()), targets[i].first);
    }
    EXPECT_EQ(Target::fromRaw("pct"), std::nullopt);
}

TEST(WorkoutDraft, DefaultDraftBuilds) {
    const WorkoutDraft draft;
    EXPECT_EQ(draft.name, "My workout");
    // 480 s of warm-up, 4 × 240 + 3 × 180 = 1500 s of intervals and 300 s of cool-down make 2280
    // s.
    EXPECT_EQ(draft.duration(), 2280);
    const Workout workout = draft.build("mine", 250);
    EXPECT_EQ(workout.id(), "mine");
    EXPECT_EQ(workout.name(), "My workout");
    EXPECT_EQ(workout.origin(), Workout::Origin::built);
    EXPECT_EQ(workout.duration(), 2280);
    EXPECT_FALSE(workout.summary().empty()); // described
    // One warm-up step, four efforts with three rests between them, and one cool-down. No rest
    // follows the last effort.
    ASSERT_EQ(workout.steps().size(), 9u);
    const auto& s = workout.steps();
    // The warm-up climbs from 0.45 to its level, and the cool-down at the end falls from its level
    // to 0.4.
    EXPECT_EQ(std::tie(s[0].role, s[0].from, s[0].to, s[0].label),
              std::make_tuple(Role::warmup, 0.45, 0.72, std::string("Warm up")));
    // Efforts sit at the odd indexes 1 to 7, and the repetition counts from 1: index 7 is (7 + 1)
    // / 2 = 4.
    for (std::size_t i = 1; i <= 7; i += 2) {
        EXPECT_EQ(s[i].role, Role::work);
        EXPECT_EQ(s[i].label, "Threshold");
        EXPECT_EQ(s[i].cue, WorkoutStep::Cue::effort);
        EXPECT_EQ(s[i].set, 1);
        EXPECT_EQ(s[i].setCount, 1);
        EXPECT_EQ(s[i].rep, static_cast<std::int64_t>(i + 1) / 2);
        EXPECT_EQ(s[i].repCount, 4);
        EXPECT_EQ(s[i].free, std::nullopt);
    }
    for (std::size_t i = 2; i <= 6; i += 2)
        EXPECT_EQ(std::tie(s[i].role, s[i].seconds, s[i].from, s[i].label),
                  std::make_tuple(Role::rest, 180.0, 0.5, std::string("Easy")));
    EXPECT_EQ(std::tie(s[8].role, s[8].from, s[8].to, s[8].label),
              std::make_tuple(Role::cooldown, 0.6, 0.4, std::string("Cool down")));
}

TEST(WorkoutDraft, IntervalShapes) {
    Block sets = block(Kind::intervals);
    sets.sets = 2;
    sets.reps = 3;
    sets.onSeconds = 120;
    sets.offSeconds = 60;
    sets.setRestSeconds = 300;
    // Each set is work, rest, work, rest, work. The set rest joins the two, so there are 5 + 1 + 5
    // = 11 steps.
    const Workout two = draftOf({sets}).build("x", 250);
    EXPECT_EQ(roles(two),
              (std::vector<Role>{Role::work, Role::rest, Role::work, Role::rest, Role::work, Role::rest,
                                 Role::work, Role::rest, Role::work, Role::rest, Role::work}));
    // Index 5 is the rest between the sets and lasts 300 s, not the 60 s used inside a set. Index
    // 6 then opens set 2.
    EXPECT_EQ(two.steps()[5].seconds, 300);
    EXPECT_EQ(two.steps()[6].set, 2);
    EXPECT_EQ(two.steps()[6].setCount, 2);
    EXPECT_EQ(two.steps()[10].rep, 3);
    // 2 × (360 + 120) + 300 = 1260 s. The block works out its length without building steps, so
    // the two sums must be kept in agreement.
    EXPECT_EQ(sets.duration(), 2 * (3 * 120 + 2 * 60) + 300);
    EXPECT_EQ(two.duration(), sets.duration());

    // Rests of zero length are left out altogether, so six efforts follow each other directly.
    Block noRest = sets;
    noRest.offSeconds = 0;
    noRest.setRestSeconds = 0;
    EXPECT_EQ(roles(draftOf({noRest}).build("x", 250)), std::vector<Role>(6, Role::work));
    EXPECT_EQ(noRest.duration(), 6 * 120);

    // A count below one is treated as one: a single effort of 240 s with no rest after it.
    for (const std::int64_t reps : {0, -3}) {
        Block one = block(Kind::intervals);
        one.reps = reps;
        EXPECT_EQ(roles(draftOf({one}).build("x", 250)), std::vector<Role>{Role::work}) << reps;
        EXPECT_EQ(one.duration(), 240) << reps;
    }

    // Sprints of 30 s or less are free; the group counter runs on across blocks.
    Block sprints = block(Kind::sprints);
    sprints.reps = 2;
    sprints.onSeconds = 30;
    Block longer = sprints;
    longer.onSeconds = 31;
    const Workout both = draftOf({sprints, longer}).build("x", 250);
    // Each block gives sprint, rest, sprint. Nothing is put between the blocks, so the second one
    // starts at index 3.
    ASSERT_EQ(both.steps().size(), 6u);
    EXPECT_EQ(both.steps()[0].free, true);
    EXPECT_EQ(both.steps()[0].label, "Sprint");
    EXPECT_EQ(both.steps()[0].cue, WorkoutStep::Cue::sprint);
    EXPECT_EQ(both.steps()[1].role, Role::rest);
    EXPECT_EQ(both.steps()[3].free, std::nullopt);
    EXPECT_EQ(both.steps()[0].set, 1);
    // Each block has one set, yet the second block's efforts are set 2 of 2, as the count covers
    // the whole workout.
    EXPECT_EQ(both.steps()[3].set, 2);
    EXPECT_EQ(both.steps()[3].setCount, 2);
}

TEST(WorkoutDraft, TargetsLevelsAndCadence) {
    Block watts = block(Kind::steady, Target::watts);
    watts.watts = 300;
    // 300 W at an FTP of 250 is a level of 1.2.
    const WorkoutStep vo2 = draftOf({watts}).build("x", 250).steps()[0];
    EXPECT_DOUBLE_EQ(vo2.from, 1.2);
    EXPECT_EQ(vo2.label, "VO\u2082");
    // An FTP of 0 must not lead to an infinite level. The result is held at the upper limit of
    // 3.0.
    EXPECT_EQ(draftOf({watts}).build("x", 0).steps()[0].from, 3.0);
    EXPECT_EQ(watts.level(0), 3.0);

    // Zone 3 stands for a level of 0.82. The numbers 9 and 0 fall back to 0.65, but the step still
    // carries the zone number exactly as the block holds it.
    for (const auto& [zone, level] :
         std::vector<std::pair<std::int64_t, double>>{{3, 0.82}, {9, 0.65}, {0, 0.65}}) {
        Block heart = block(Kind::steady, Target::heart);
        heart.heartZone = zone;
        const WorkoutStep step = draftOf({heart}).build("x", 250).steps()[0];
        EXPECT_EQ(step.from, level) << zone;
        EXPECT_EQ(step.heartZone, zone) << zone;
    }
    Block heartSets = block(Kind::intervals, Target::heart);
    heartSets.heartZone = 4;
    const Workout zoned = draftOf({heartSets}).build("x", 250);
    EXPECT_EQ(zoned.steps()[0].heartZone, 4);
    EXPECT_EQ(zoned.steps()[1].heartZone, std::nullopt); // easy steps carry nothing

    // Easy steps take offPct as it is; levels are clamped, the heart table's is not.
    Block low = block(Kind::intervals);
    low.pct = 0.1;
    low.offPct = 0.05;
    const Workout clamped = draftOf({low}).build("x", 250);
    // The effort's 0.1 is raised to the lower limit of 0.2, while the rest keeps its 0.05.
    EXPECT_EQ(clamped.steps()[0].from, 0.2);
    EXPECT_EQ(clamped.steps()[1].from, 0.05);

    // Cadence on kinds that take it only.
    for (const Kind kind : Kind::allCases) {
        // The block holds 90 whatever its kind. Both the built step and the summary have to leave
        // it out where the kind takes no cadence, so the two are checked against the same rule.
        Block b = block(kind);
        b.cadence = 90;
        const Workout w = draftOf({b}).build("x", 250);
        const bool carried = w.steps()[0].cadence == 90;
        EXPECT_EQ(carried, Block::takesCadence(kind)) << kind.id();
        EXPECT_EQ(b.summary(250).ends_with(" \u00b7 90 rpm"), Block::takesCadence(kind)) << kind.id();
    }

    // A ramp goes from its start level to its end level; a free ride is free.
    const Workout ramp = draftOf({block(Kind::ramp), block(Kind::freeRide)}).build("x", 250);
    EXPECT_EQ(std::tie(ramp.steps()[0].role, ramp.steps()[0].from, ramp.steps()[0].to, ramp.steps()[0].label),
              std::make_tuple(Role::steady, 0.7, 1.0, std::string("Ramp")));
    EXPECT_EQ(ramp.steps()[1].free, true);
    EXPECT_EQ(ramp.steps()[1].label, "Free ride");
}

TEST(WorkoutDraft, SetTarget) {
    Block steady = block(Kind::steady);
    steady.pct = 0.88;
    // 0.88 × 250 = 220 W. Switching converts the start level too, even though a steady block does
    // not use it.
    steady.setTarget(Target::watts, 250);
    EXPECT_EQ(steady.target, Target::watts);
    EXPECT_EQ(steady.watts, 220);
    EXPECT_EQ(steady.fromWatts, 150); // 0.6 × 250
    // 220 / 250 leads back to 0.88, so this value survives the round trip.
    steady.setTarget(Target::ftp, 250);
    EXPECT_EQ(steady.pct, 0.88);

    Block odd = block(Kind::steady);
    odd.pct = 0.873;
    odd.setTarget(Target::watts, 250); // 218.25 W to the nearest 5
    EXPECT_EQ(odd.watts, 220);
    odd.watts = 217;
    // 217 / 250 = 0.868, kept to the nearest hundredth as 0.87. Switching back and forth can
    // therefore shift a level: this block began at 0.873.
    odd.setTarget(Target::ftp, 250);
    EXPECT_EQ(odd.pct, 0.87);
    odd.setTarget(Target::watts, 0.5); // the FTP as it is, not at least 1
    // 0.87 × 0.5 is 0.435 W, and the nearest multiple of 5 is 0.
    EXPECT_EQ(odd.watts, 0);

    // The change from zone 2 to zone 3 lies between 0.735 and 0.74. Levels far outside the range
    // end in the outer zones, 1 and 5.
    for (const auto& [pct, zone] :
         std::vector<std::pair<double, std::int64_t>>{{0.74, 3}, {0.735, 2}, {0.2, 1}, {3.0, 5}, {0.9, 4}}) {
        Block b = block(Kind::steady);
        b.pct = pct;
        b.setTarget(Target::heart, 250);
        EXPECT_EQ(b.heartZone, zone) << pct;
    }

    // None of these kinds offers a heart target, so the request is ignored and no field changes,
    // not even the target.
    for (const Kind kind : {Kind::ramp, Kind::sprints, Kind::warmup, Kind::freeRide, Kind::cooldown}) {
        Block b = block(kind);
        const Block before = b;
        b.setTarget(Target::heart, 250);
        EXPECT_EQ(b, before) << kind.id();
    }
    // Choosing the target already set does nothing. Otherwise 333 W would be rounded to a multiple
    // of 5.
    Block same = block(Kind::steady, Target::watts);
    same.watts = 333;
    const Block before = same;
    same.setTarget(Target::watts, 250);
    EXPECT_EQ(same, before);
}

TEST(WorkoutDraft, SummariesInEnglish) {
    Block sets = block(Kind::intervals);
    sets.sets = 2;
    sets.cadence = 95;
    Block watts = block(Kind::ramp, Target::watts);
    watts.watts = 300;
    watts.fromWatts = 180;
    Block heart = block(Kind::steady, Target::heart);
    Block rpm = block(Kind::steady);
    rpm.cadence = 90;
    // A single set is not mentioned, and neither is a cadence of 0. Short efforts read as seconds
    // while 105 s becomes 1:45, and watts appear as entered, without being converted through the
    // FTP of 250.
    const std::vector<std::pair<Block, std::string>> cases{
        {block(Kind::warmup), "8:00 up to 72%"},
        {block(Kind::intervals), "4 × 4:00 at 100%, 3:00 easy"},
        {sets, "2 sets of 4 × 4:00 at 100%, 3:00 easy · 95 rpm"},
        {block(Kind::sprints), "6 × 15 s flat out, 1:45 easy"},
        {block(Kind::ramp), "5:00 from 70% to 100%"},
        {block(Kind::freeRide), "10:00 ridden free"},
        {block(Kind::cooldown), "5:00 down from 60%"},
        {block(Kind::steady), "10:00 at 70%"},
        {watts, "5:00 from 180 W to 300 W"},
        {heart, "10:00 at heart zone 2"},
        {rpm, "10:00 at 70% · 90 rpm"},
    };
    for (const auto& [b, text] : cases)
        EXPECT_EQ(b.summary(250), text);

    // Values a stored draft may hold show numbers, never undefined behaviour.
    Block huge = block(Kind::sprints);
    // A NaN time shows as 0 s, and the largest count is printed in full with its separators.
    huge.onSeconds = std::numeric_limits<double>::quiet_NaN();
    huge.reps = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(huge.summary(250), "9,223,372,036,854,775,807 × 0 s flat out, 1:45 easy");
    Block wild = block(Kind::steady);
    wild.pct = 1e300;
    // Converting a double beyond the 64-bit range to an integer is undefined in C++, so the
    // percentage is held at the largest value first. NaN becomes 0 for the same reason.
    EXPECT_EQ(wild.levelText(250), "9223372036854775807%");
    wild.pct = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(wild.levelText(250), "0%");
}

TEST(WorkoutDraft, NamesAndTheStepLimit) {
    EXPECT_EQ(draftOf({}, "").build("x", 250).name(), "My workout");
    // Only an empty name is replaced. Spaces count as a name and stay untrimmed.
    EXPECT_EQ(draftOf({}, "  ").build("x", 250).name(), "  ");
    EXPECT_TRUE(draftOf({}, "").build("x", 250).steps().empty());

    Block many = block(Kind::intervals);
    // Sets times reps is 10^24, far beyond 64 bits, so build has to stop at the limit while adding
    // steps and cannot rely on a total worked out beforehand.
    many.reps = 1'000'000'000'000;
    many.sets = 1'000'000'000'000;
    const Workout capped = draftOf({many, block(Kind::cooldown)}).build("x", 250);
    EXPECT_EQ(capped.steps().size(), static_cast<std::size_t>(WorkoutFile::mostSteps));
    // The last step is a rest, so the cut falls inside the intervals and the cool-down is never
    // reached.
    EXPECT_EQ(capped.steps().back().role, Role::rest);
}

TEST(WorkoutDraft, StoredForm) {
    const WorkoutDraft draft;
    const std::string json = JSONEmit::orderedCompact(draft.toJSON());
    const WorkoutDraft back = readDraft(json);
    // Ids take part in equality, so the round trip has to keep them and may not hand out new ones.
    EXPECT_EQ(back, draft);
    EXPECT_EQ(back.hash(), draft.hash());

    // python3's json and uuid read what we write: sixteen members a block, ids in upper case.
    if (rovantest::hasProgram(rovantest::python)) {
        // An independent reader checks the form. Python prints a UUID in lower case, which is why
        // it is raised before the comparison.
        const auto checked = rovantest::runWithInput(
            rovantest::python +
                " -c \"import json, sys, uuid; d = json.load(sys.stdin); "
                "print(d['name'], all(len(b) == 16 and str(uuid.UUID(b['id'])).upper() == b['id'] "
                "for b in d['blocks']), [b['kind'] for b in d['blocks']])\"",
            json);
        ASSERT_TRUE(checked);
        EXPECT_EQ(*checked, "My workout True ['warmup', 'intervals', 'cooldown']\n");
    }

    // An absent id and a null id are both accepted, and each block gets a new id of its own.
    const WorkoutDraft minimal =
        readDraft(R"({"name": "N", "blocks": [{"kind": "steady"}, {"kind": "steady", "id": null}]})");
    ASSERT_EQ(minimal.blocks.size(), 2u);
    const Block& steady = minimal.blocks[0];
    // Missing members take the reader's own defaults, not those of Block::fresh: 300 s here, while
    // a fresh steady block lasts 600 s.
    EXPECT_EQ(std::tie(steady.seconds, steady.pct, steady.target),
              std::make_tuple(300.0, 0.7, Target(Target::ftp)));
    EXPECT_NE(minimal.blocks[0].id, minimal.blocks[1].id);
    // With the id copied over the blocks are equal, which shows that the id was the only
    // difference. It counts in the hash too.
    Block sameButId = minimal.blocks[0];
    sameButId.id = minimal.blocks[1].id;
    EXPECT_EQ(sameButId, minimal.blocks[1]);
    EXPECT_NE(minimal.blocks[0], minimal.blocks[1]);
    EXPECT_NE(minimal.blocks[0].hash(), minimal.blocks[1].hash());

    // Reading is lenient in three ways here: a lower-case id is taken and shown in upper case, 3.0
    // passes as the whole number 3, and an unknown member is ignored.
    const WorkoutDraft lower = readDraft(
        R"({"name": "N", "blocks": [{"kind": "ramp", "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "reps": 3.0, "extra": 1}]})");
    EXPECT_EQ(lower.blocks[0].id.text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(lower.blocks[0].reps, 3);

    // Each text is valid JSON, so the refusal comes from decoding and not from parsing. The large
    // reps value is 2^63, one more than a signed 64-bit integer holds. One bad block refuses the
    // whole draft, and name and blocks are both required: unlike an id, the name may not be null.
    const std::vector<std::string> refused{
        R"({"name": "N", "blocks": [{"kind": "rest"}]})",
        R"({"name": "N", "blocks": [{"seconds": 60}]})",
        R"({"name": "N", "blocks": [{"kind": "steady", "target": "pace"}]})",
        R"({"name": "N", "blocks": [{"kind": "steady", "seconds": "60"}]})",
        R"({"name": "N", "blocks": [{"kind": "steady", "reps": 2.5}]})",
        R"({"name": "N", "blocks": [{"kind": "steady", "reps": 9223372036854775808}]})",
        R"({"name": "N", "blocks": [{"kind": "steady", "id": "not-a-uuid"}]})",
        R"({"name": "N", "blocks": [{"kind": "steady", "id": 7}]})",
        R"({"name": "N", "blocks": [{"kind": "steady"}, {"kind": 1}]})",
        R"({"blocks": []})",
        R"({"name": "N"})",
        R"({"name": null, "blocks": []})",
        R"([])",
    };
    for (const std::string& text : refused)
        EXPECT_THROW(readDraft(text), MapDecodeError) << text;
}
