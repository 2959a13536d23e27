/*
 * Checks the saved choices for a ride: the course request with its solo plan, the opponents, the
 * difficulty and the scenery. Reading starts from the defaults, so an absent or null key keeps its
 * default, and an old opponent list is upgraded on the way in. The parts differ in how they treat
 * bad values: an unreadable plan or scenery falls back, while a bad difficulty, opponent list or
 * course type throws an error that carries its path. Writing is checked by reading the text back
 * and, where available, through python3.
 */
#include "RovanCore/Rider/RideSetup.hpp"

#include "RovanCore/Rider/BotProfile.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

namespace {

// The texts passed in are well-formed JSON, so a failure comes from the setup reader and not from
// the parser.
RideSetup readSetup(const std::string& json) {
    return RideSetup::fromJSON(JSONValue::parse(json));
}

} // namespace

TEST(RideSetup, DefaultsAndDifficulties) {
    const RideSetup setup;
    // Stops the test if the plan is absent, since the next lines dereference the optional.
    ASSERT_TRUE(setup.request.solo);
    EXPECT_EQ(*setup.request.solo, SoloPlan{});
    EXPECT_EQ(setup.request.solo->workoutID, "ss-30");
    EXPECT_EQ(setup.request.solo->rideMinutes, 45);
    // With the plan removed the request equals a default CourseRequest, so the plan is the one
    // thing a new setup adds to it.
    CourseRequest bare = setup.request;
    bare.solo.reset();
    EXPECT_EQ(bare, CourseRequest{});
    EXPECT_EQ(setup.difficulty, Difficulty::matched);
    EXPECT_EQ(setup.scenery, SceneryChoice{});

    const auto roster = BotProfile::roster();
    // The sizes must agree before the loop indexes both lists. The loop then checks order as well
    // as membership.
    ASSERT_EQ(setup.opponentIDs.size(), roster.size());
    for (std::size_t i = 0; i < roster.size(); ++i)
        EXPECT_EQ(setup.opponentIDs[i], roster[i].id);
    EXPECT_EQ(RideSetup::everyone(), setup.opponentIDs);

    const std::tuple<Difficulty, const char*, double, const char*> levels[] = {
        {Difficulty::chill, "chill", 0.92, "Chill"},
        {Difficulty::matched, "matched", 0.98, "Matched"},
        {Difficulty::spicy, "spicy", 1.03, "Spicy"},
        {Difficulty::brutal, "brutal", 1.08, "Brutal"},
    };
    // The rows are in the order of allDifficulties, so this loop also pins that order, along with
    // the raw names in both directions.
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        const auto& [level, raw, factor, name] = levels[i];
        EXPECT_EQ(allDifficulties[i], level);
        EXPECT_EQ(toRaw(level), raw);
        EXPECT_EQ(difficultyFromRaw(raw), level);
        EXPECT_EQ(scale(level), factor);
        EXPECT_EQ(title(level), name);
    }
    EXPECT_EQ(blurb(Difficulty::spicy), "You'll need a few taps of Harder");
    // "Brutal" is the title; the raw name is "brutal", and the match is case-sensitive.
    EXPECT_EQ(difficultyFromRaw("Brutal"), std::nullopt);
}

TEST(RideSetup, ReadingAndUpgrades) {
    EXPECT_EQ(readSetup("{}"), RideSetup());
    EXPECT_EQ(readSetup(R"({"request": null, "opponentIDs": null, "difficulty": null, "scenery": null})"),
              RideSetup());

    // The old default list, exactly, becomes the whole roster; any other list stays.
    EXPECT_EQ(readSetup(R"({"opponentIDs": ["mara", "sven", "rocco", "camille"]})").opponentIDs,
              RideSetup::everyone());
    // Near misses of the old default: reordered, one short, one too many, and empty. An empty list
    // is a choice of no opponents and must not turn into the whole roster.
    const std::vector<std::vector<std::string>> kept = {
        {"sven", "mara", "rocco", "camille"},
        {"mara", "sven", "rocco"},
        {"mara", "sven", "rocco", "camille", "mara"},
        {},
    };
    for (const auto& list : kept) {
        const std::string json = "{\"opponentIDs\": " + JSONEmit::orderedCompact(JSONValue::strs(list)) + "}";
        EXPECT_EQ(readSetup(json).opponentIDs, list) << json;
    }

    // A request without a plan, or with one its reader cannot read, gets the default plan.
    for (const char* json :
         {R"({"request": {"type": "flat"}})", R"({"request": {"type": "flat", "solo": 5}})",
          R"({"request": {"type": "flat", "solo": null}})"}) {
        const RideSetup setup = readSetup(json);
        // Losing the plan doesn't cost the rest of the request: the course type read beside it
        // stays.
        EXPECT_EQ(setup.request.type, CourseType::flat) << json;
        ASSERT_TRUE(setup.request.solo) << json;
        EXPECT_EQ(*setup.request.solo, SoloPlan{}) << json;
        EXPECT_EQ(setup.request.solo->workoutID, "ss-30") << json;
    }
    // A readable plan is kept as read.
    const RideSetup raced = readSetup(
        R"({"request": {"solo": {"mode": "race", "raceLaps": 3, "raceFormat": "points", "hrCap": 160}}})");
    ASSERT_TRUE(raced.request.solo);
    // Only the four values in the JSON are set on top of the defaults, so equality also shows that
    // keys absent from the plan kept theirs.
    SoloPlan plan;
    plan.mode = SoloMode::race;
    plan.raceLaps = 3;
    plan.raceFormat = RaceFormat::points;
    plan.hrCap = 160;
    EXPECT_EQ(*raced.request.solo, plan);

    // The scenery never fails the read.
    for (const char* json : {R"({"scenery": 5})", R"({"scenery": {"world": "mars"}})",
                             R"({"scenery": {"world": "moon", "time": "day", "weather": "rain"}})"})
        EXPECT_EQ(readSetup(json).scenery, SceneryChoice{}) << json;
    // Scenery is kept or dropped as a whole: the unknown world "moon" above also discards its
    // valid day and rain. Here the three names are known, so they are kept, and the extra key x is
    // ignored.
    EXPECT_EQ(
        readSetup(R"({"scenery": {"world": "mars", "time": "night", "weather": "rain"}, "x": 1})").scenery,
        (SceneryChoice{WorldChoice::mars, TimeChoice::night, WeatherChoice::rain}));
    EXPECT_EQ(readSetup(R"({"difficulty": "brutal"})").difficulty, Difficulty::brutal);

    // Each row pairs a text with the path its error must carry. List positions count from zero, so
    // the 7 in second place is opponentIDs[1], and nested keys are joined with a dot, as in
    // request.type.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"difficulty": "insane"})", "difficulty"},
        {R"({"difficulty": 2})", "difficulty"},
        {R"({"opponentIDs": "mara"})", "opponentIDs"},
        {R"({"opponentIDs": ["mara", 7]})", "opponentIDs[1]"},
        {R"({"request": []})", "request"},
        {R"({"request": {"type": "steep"}})", "request.type"},
    };
    for (const auto& [json, at] : bad) {
        try {
            readSetup(json);
            // Without this line a text that was wrongly accepted would leave the try block and
            // pass unnoticed.
            ADD_FAILURE() << json << " was read";
        } catch (const MapDecodeError& error) {
            EXPECT_EQ(error.path, at) << json;
        }
    }
    // Null stands for a default only under a key; as the whole document it is an error.
    for (const char* notAnObject : {"[]", "null", "1"})
        EXPECT_THROW(readSetup(notAnObject), MapDecodeError) << notAnObject;
}

TEST(RideSetup, StoredForm) {
    const JSONValue written = RideSetup().toJSON();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(readSetup(JSONEmit::orderedCompact(written)), RideSetup());

    RideSetup setup;
    setup.request.type = CourseType::crit;
    // The largest unsigned 64-bit value, 2^64 − 1. It doesn't fit a signed integer, and a double
    // would round it up to 2^64, so it shows that the seed is kept as an exact integer.
    setup.request.seed = 18'446'744'073'709'551'615u;
    setup.opponentIDs = {"b", "a"};
    setup.difficulty = Difficulty::chill;
    setup.scenery.time = TimeChoice::sunset;
    // The plan can be dereferenced without a check because a new setup comes with one.
    setup.request.solo->mode = SoloMode::workout;
    setup.request.solo->workoutBias = -0.05;
    setup.request.solo->hrCap = 150;
    const std::string text = JSONEmit::orderedCompact(setup.toJSON());
    EXPECT_EQ(readSetup(text), setup);

    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    // Python keeps key order when it loads an object and holds integers of any size, so the
    // printed line shows the stored order and the exact seed. The scenery values print as world,
    // time and weather; the two left unset are stored as auto.
    const auto python = rovantest::runWithInput(
        rovantest::python + " -c 'import json,sys\nfor l in sys.stdin:\n d=json.loads(l)\n"
                            " print(list(d), d[\"request\"][\"seed\"], d[\"opponentIDs\"], d[\"difficulty\"],"
                            " list(d[\"scenery\"].values()))'",
        text + "\n");
    ASSERT_TRUE(python);
    EXPECT_EQ(*python, "['request', 'opponentIDs', 'difficulty', 'scenery'] 18446744073709551615 ['b', 'a'] "
                       "chill ['auto', 'sunset', 'auto']\n");
}
