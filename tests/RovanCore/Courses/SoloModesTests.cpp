// The solo modes and race formats with their texts, and the solo plan: its lenient JSON form, its
// workout (custom, found by id, or the library's first), choosing a workout, the planned time and
// the steps ridden at the heart-rate cap.
#include "RovanCore/Courses/SoloModes.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/PythonJSON.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// One steady step at a constant 0.7 makes up the whole workout. The tests vary the id and the
// origin, since those decide how a plan stores and finds it.
Workout made(std::string id, Workout::Origin origin, double seconds = 600) {
    WorkoutStep step;
    step.role = WorkoutStep::Role::steady;
    step.seconds = seconds;
    step.from = step.to = 0.7;
    step.label = "Steady";
    return Workout(std::move(id), "Made", Workout::Focus::endurance, "", {step}, origin);
}

// A failed read is reported together with its text, and the default plan stands in for it, so the
// caller's later checks still run instead of reading an empty optional.
SoloPlan readPlan(const std::string& json) {
    const auto plan = SoloPlan::fromJSON(JSONValue::parse(json));
    EXPECT_TRUE(plan) << json;
    return plan.value_or(SoloPlan());
}

// Keeps the order in which the object holds its keys; the tests compare whole lists, so a key
// written in another place fails too.
std::vector<std::string> keys(const JSONValue& object) {
    std::vector<std::string> out;
    for (const auto& member : object.members())
        out.emplace_back(member.key());
    return out;
}

} // namespace

TEST(SoloModes, RawTextsSymbolsAndTitles) {
    struct Mode {
        SoloMode mode;
        const char* raw;
        const char* symbol;
        const char* title;
    } modes[] = {{SoloMode::justRide, "justRide", "bicycle", "Just ride"},
                 {SoloMode::race, "race", "flag.checkered", "Race"},
                 {SoloMode::workout, "workout", "waveform.path.ecg", "Workout"}};
    // Each mode goes to its raw text and back, so saved plans keep their meaning. The blurb need
    // only be present; its wording is free to change.
    for (const Mode& m : modes) {
        EXPECT_EQ(toRaw(m.mode), m.raw);
        EXPECT_EQ(soloModeFromRaw(m.raw), m.mode);
        EXPECT_EQ(symbol(m.mode), m.symbol);
        EXPECT_EQ(title(m.mode), m.title);
        EXPECT_FALSE(blurb(m.mode).empty());
    }
    struct Format {
        RaceFormat format;
        const char* raw;
        const char* symbol;
        const char* title;
        const char* blurb;
    } formats[] = {{RaceFormat::road, "road", "flag.checkered", "Road race", "First over the line wins."},
                   {RaceFormat::points, "points", "star.circle.fill", "Points race",
                    "Points at every sprint and summit, double at the finish. Most points wins."},
                   {RaceFormat::elimination, "elimination", "person.fill.xmark", "Elimination",
                    "The last rider over each checkpoint is out. The last two sprint for the line."}};
    for (const Format& f : formats) {
        EXPECT_EQ(f.format.rawValue(), f.raw);
        EXPECT_EQ(f.format.id(), f.raw);
        EXPECT_EQ(RaceFormat::fromRaw(f.raw), f.format);
        EXPECT_EQ(f.format.symbol(), f.symbol);
        EXPECT_EQ(f.format.title(), f.title);
        EXPECT_EQ(f.format.blurb(), f.blurb);
    }
    // The match is exact: another case or a trailing space is refused, and both readers are given
    // the same texts.
    for (const char* other : {"Road", "points ", "", "justride"}) {
        EXPECT_FALSE(RaceFormat::fromRaw(other)) << other;
        EXPECT_FALSE(soloModeFromRaw(other)) << other;
    }
    // Four places score, and each finish place is worth twice its banner place: 5 to 10, 3 to 6, 2
    // to 4 and 1 to 2. The format's blurb promises this doubling, so the two tables have to change
    // together.
    EXPECT_EQ(RaceFormat::bannerPoints, (std::array<std::int64_t, 4>{5, 3, 2, 1}));
    EXPECT_EQ(RaceFormat::finishPoints, (std::array<std::int64_t, 4>{10, 6, 4, 2}));
    EXPECT_EQ(SoloPlan::rideLengths, (std::array<std::int64_t, 8>{20, 30, 45, 60, 75, 90, 120, 180}));
}

// One table over the plan: read from JSON, then perhaps changed; the plan that gives, the workout
// it rides and its planned seconds.
TEST(SoloPlan, Table) {
    const Workout& first = Workout::library().front();
    const auto ss30 = Workout::find("ss-30");
    // Stops the test here if the workout is gone, since the table below reads its duration through
    // the optional.
    ASSERT_TRUE(ss30);
    // Its 1234 seconds match no other length in the table, so a planned time taken from this
    // workout by mistake would show.
    const Workout imported = made("mine", Workout::Origin::imported, 1234);
    const Workout test = made("ramp-x", Workout::Origin::test);

    // The custom workout is held, but workoutID keeps its default, so the plan rides the workout
    // of that id. A custom one is ridden only when the ids match.
    SoloPlan withCustom;
    withCustom.custom = imported;
    SoloPlan raced;
    raced.mode = SoloMode::race;
    SoloPlan chosenLibrary;
    chosenLibrary.workoutID = first.id();
    // Choosing a test workout stores its id alone: no copy is kept in custom, and the cap and bias
    // fall back to their defaults.
    SoloPlan chosenTest;
    chosenTest.workoutID = "ramp-x";
    // An imported workout isn't in the library, so the plan has to carry it whole along with its
    // id, or it couldn't be found again.
    SoloPlan chosenImported;
    chosenImported.workoutID = "mine";
    chosenImported.custom = imported;

    struct Case {
        const char* what;
        std::string json;
        // An optional change made after reading; most cases leave it empty.
        std::function<void(SoloPlan&)> then;
        SoloPlan expected;
        std::string rides; // chosenWorkout's id
        // Has no value for a race, which ends by distance or laps and not by the clock.
        std::optional<double> planned;
    } cases[] = {
        {"empty object", "{}", {}, SoloPlan(), "ss-30", 2700},
        {"unknown mode", R"({"mode":"tour"})", {}, SoloPlan(), "ss-30", 2700},
        {"bias above",
         R"({"workoutBias":0.5})",
         {},
         [] {
             // A bias beyond the limits is pulled to the nearest one: 0.5 becomes 0.2 here, and -1
             // becomes -0.2 in the next case.
             SoloPlan p;
             p.workoutBias = 0.2;
             return p;
         }(),
         "ss-30",
         2700},
        {"bias below",
         R"({"workoutBias":-1})",
         {},
         [] {
             SoloPlan p;
             p.workoutBias = -0.2;
             return p;
         }(),
         "ss-30",
         2700},
        {"null cap", R"({"hrCap":null})", {}, SoloPlan(), "ss-30", 2700},
        {"custom under another id",
         R"({"custom":)" + JSONEmit::orderedCompact(imported.toJSON()) + "}",
         {},
         withCustom,
         "ss-30",
         2700},
        {"unknown id",
         R"({"workoutID":"no-such-workout","mode":"workout"})",
         {},
         [] {
             // The unknown id stays in the plan as it was read. Only the lookup falls back to the
             // library's first workout, whose duration then becomes the planned time.
             SoloPlan p;
             p.workoutID = "no-such-workout";
             p.mode = SoloMode::workout;
             return p;
         }(),
         first.id(),
         first.duration()},
        {"workout mode",
         R"({"mode":"workout"})",
         {},
         [] {
             // In workout mode the planned time is the workout's own duration, and the ride's
             // minutes no longer count.
             SoloPlan p;
             p.mode = SoloMode::workout;
             return p;
         }(),
         "ss-30",
         ss30->duration()},
        {"race", R"({"mode":"race"})", {}, raced, "ss-30", std::nullopt},
        {"choose library", R"({"hrCap":150,"workoutBias":0.1})",
         [&](SoloPlan& p) {
             // Filled beforehand to show that choosing a library workout clears it; the expected
             // plan holds no custom one.
             p.custom = imported;
             p.choose(first);
         },
         [&] {
             // The cap and bias read from JSON outlast the choice of a library workout, unlike
             // that of a test. The mode is untouched as well, so the planned time is still the
             // default 45 minutes, 2700 seconds.
             SoloPlan p = chosenLibrary;
             p.hrCap = 150;
             p.workoutBias = 0.1;
             return p;
         }(),
         first.id(), 2700},
        {"choose test", R"({"hrCap":150,"workoutBias":0.1})", [&](SoloPlan& p) { p.choose(test); },
         chosenTest, first.id(), 2700},
        {"choose imported", "{}", [&](SoloPlan& p) { p.choose(imported); }, chosenImported, "mine", 2700},
        {"planned huge ride",
         R"({"rideMinutes":9223372036854775807})",
         {},
         [] {
             // The largest minute count times 60 overflows a 64-bit integer, so the seconds have
             // to be worked out in floating point, as the expected value is.
             SoloPlan p;
             p.rideMinutes = std::numeric_limits<std::int64_t>::max();
             return p;
         }(),
         "ss-30",
         9223372036854775807.0 * 60},
    };
    for (const Case& c : cases) {
        SoloPlan plan = readPlan(c.json);
        // Calling an empty std::function throws, so cases without a change are passed over.
        if (c.then) c.then(plan);
        EXPECT_EQ(plan, c.expected) << c.what;
        EXPECT_EQ(plan.chosenWorkout().id(), c.rides) << c.what;
        EXPECT_EQ(plan.plannedSeconds(), c.planned) << c.what;
        // chosenWorkout gives a workout in each mode, as a fallback or a preview; workout gives
        // one only when the plan really rides it.
        EXPECT_EQ(plan.workout().has_value(), plan.mode == SoloMode::workout) << c.what;
        // Every plan reads back from what it writes, under the same hash.
        const auto again = SoloPlan::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(plan.toJSON())));
        EXPECT_EQ(again, plan) << c.what;
        EXPECT_EQ(std::hash<SoloPlan>{}(*again), std::hash<SoloPlan>{}(plan)) << c.what;
    }
    // A null cap is read as no cap and then left out, so the key isn't written back as null.
    EXPECT_EQ(keys(readPlan(R"({"hrCap":null})").toJSON()),
              (std::vector<std::string>{"mode", "rideMinutes", "raceLaps", "raceFormat", "powerUps",
                                        "workoutID", "company", "workoutBias", "freeSprints"}))
        << "no \"custom\" or \"hrCap\" when they hold nothing";
    // The whole workout is compared and not just its id, which the table has already checked.
    EXPECT_EQ(chosenImported.chosenWorkout(), imported) << "the custom workout itself";
}

TEST(SoloPlan, HoldsHeartRate) {
    using Role = WorkoutStep::Role;
    // An unset free counts as false: rest holds the cap in both cases and lets go only when free
    // is true. Work doesn't hold it even when free is plainly false.
    struct Case {
        Role role;
        std::optional<bool> free;
        bool holds;
    } cases[] = {
        {Role::ramp, std::nullopt, false},  {Role::work, std::nullopt, false}, {Role::work, false, false},
        {Role::rest, std::nullopt, true},   {Role::rest, false, true},         {Role::rest, true, false},
        {Role::warmup, std::nullopt, true}, {Role::steady, true, false},       {Role::cooldown, false, true},
    };
    for (const Case& c : cases) {
        WorkoutStep step;
        step.role = c.role;
        step.free = c.free;
        EXPECT_EQ(SoloPlan::holdsHeartRate(step), c.holds) << toRaw(c.role);
    }
}

TEST(SoloPlan, LenientKeysAndHash) {
    // A key of the wrong kind keeps its default, and spoils no other key.
    for (const char* json :
         {R"({"mode":3})", R"({"rideMinutes":"45"})", R"({"rideMinutes":4.5})", R"({"rideMinutes":1e30})",
          R"({"raceLaps":true})", R"({"raceFormat":"Road"})", R"({"powerUps":1})", R"({"workoutID":7})",
          R"({"custom":{"id":3}})", R"({"custom":[]})", R"({"company":"yes"})", R"({"workoutBias":"0.1"})",
          R"({"freeSprints":null})", R"({"hrCap":150.5})", R"({"hrCap":"150"})", R"({"extra":{"a":1}})"}) {
        // One bad key leaves the whole plan at its defaults. 4.5 and 150.5 aren't whole numbers,
        // 1e30 is beyond 64 bits, and a custom workout that can't be read is dropped instead of
        // failing the plan.
        EXPECT_EQ(readPlan(json), SoloPlan()) << json;
        // The good key spliced in must differ from the bad one, or the object would hold the same
        // key twice. So the case with a bad raceLaps gets rideMinutes instead.
        const bool laps = std::string_view(json).find("raceLaps") != std::string_view::npos;
        // Position 1 is just after the opening brace: {"mode":3} becomes {"raceLaps":5,"mode":3},
        // and the 5 must still be read.
        const std::string spoilt =
            std::string(json).insert(1, laps ? R"("rideMinutes":5,)" : R"("raceLaps":5,)");
        EXPECT_EQ(laps ? readPlan(spoilt).rideMinutes : readPlan(spoilt).raceLaps, 5) << spoilt;
    }
    // Leniency ends at the outer value: anything but an object gives no plan at all, where a bad
    // key inside one only falls back.
    EXPECT_FALSE(SoloPlan::fromJSON(JSONValue::parse("[]")));
    EXPECT_FALSE(SoloPlan::fromJSON(JSONValue::parse("null")));

    // Names each key of the plan once, so the written form below shows them all. The custom
    // workout shares its id with workoutID, and its empty list of steps is accepted.
    const SoloPlan full = readPlan(R"({"mode":"race","rideMinutes":-5,"raceLaps":0,"raceFormat":"elimination",
        "powerUps":false,"workoutID":"w","company":false,"workoutBias":0.15,"freeSprints":false,"hrCap":160,
        "custom":{"id":"w","name":"W","steps":[]}})");
    EXPECT_EQ(full.mode, SoloMode::race);
    // Unlike the bias, the minutes and laps aren't brought into a range on reading: -5 and 0 come
    // through as they are.
    EXPECT_EQ(full.rideMinutes, -5) << "stored values are kept";
    EXPECT_EQ(full.raceLaps, 0);
    EXPECT_EQ(full.raceFormat, RaceFormat::elimination);
    EXPECT_FALSE(full.powerUps || full.company || full.freeSprints);
    EXPECT_EQ(full.workoutBias, 0.15);
    EXPECT_EQ(full.hrCap, 160);
    ASSERT_TRUE(full.custom);
    EXPECT_EQ(full.custom->id(), "w");
    // The full order of the keys. The two optional ones have fixed places, custom after workoutID
    // and hrCap at the end, so leaving one out doesn't move the rest.
    EXPECT_EQ(keys(full.toJSON()), (std::vector<std::string>{"mode", "rideMinutes", "raceLaps", "raceFormat",
                                                             "powerUps", "workoutID", "custom", "company",
                                                             "workoutBias", "freeSprints", "hrCap"}));

    // The written form as python's json reads it.
    if (rovantest::hasProgram(rovantest::python)) {
        // A reader independent of this library confirms that the output is plain JSON and that
        // 0.15 is written without stray digits. Where python isn't installed, this part is passed
        // over.
        const auto output = rovantest::runWithInput(
            rovantest::python +
                " -c 'import json,sys; d=json.load(sys.stdin); "
                "print(d[\"raceFormat\"], d[\"workoutBias\"], d[\"hrCap\"], d[\"custom\"][\"id\"])'",
            JSONEmit::orderedCompact(full.toJSON()));
        ASSERT_TRUE(output);
        EXPECT_EQ(*output, "elimination 0.15 160 w\n");
    }

    // Equal plans hash alike: -0 as 0, a custom workout by value.
    SoloPlan a, b;
    // b keeps its default bias, and -0.0 has to equal it and hash the same.
    a.workoutBias = -0.0;
    a.custom = made("x", Workout::Origin::built);
    // Built separately from the same values, so the match can only come from comparing contents.
    b.custom = made("x", Workout::Origin::built);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SoloPlan>{}(a), std::hash<SoloPlan>{}(b));
    // Id, name and steps are the same; the origin alone makes the workouts, and with them the
    // plans, unequal.
    b.custom = made("x", Workout::Origin::imported);
    EXPECT_NE(a, b);
    b.custom.reset();
    EXPECT_NE(a, b);
    SoloPlan c = a;
    // A cap of 0 isn't the same as no cap. A hash that took an absent cap as 0 would give both
    // plans the same value.
    c.hrCap = 0;
    EXPECT_NE(c, a);
    EXPECT_NE(std::hash<SoloPlan>{}(c), std::hash<SoloPlan>{}(a)) << "a presence flag before the value";
}
