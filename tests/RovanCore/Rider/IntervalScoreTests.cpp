/*
 * Checks the score of one interval: the stars drawn from its on-target share, its JSON form, and
 * its identity and equality. Scores go through toJSON to text and back through fromJSON, and the
 * results are compared as whole values, so a field lost on the way shows. Absent optional figures
 * are kept apart from zero or false throughout. Python, where present, confirms that the written
 * text is ordinary JSON.
 */
#include "RovanCore/Rider/IntervalScore.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;

namespace {

// Leaves every optional figure absent, which gives the smallest score that can be stored.
IntervalScore scoreOf(std::int64_t rep, double onTarget) {
    IntervalScore score;
    score.rep = rep;
    score.onTarget = onTarget;
    return score;
}

} // namespace

TEST(IntervalScore, Stars) {
    // The lower bounds belong to the higher star: 0.9 gives three, 0.72 two and 0.45 one, while
    // 0.8999 stays at two. Shares above 1 remain at three. NaN gets none, as it compares false
    // with any bound.
    const std::pair<double, int> cases[] = {
        {0.9, 3},
        {1.0, 3},
        {1.5, 3},
        {0.8999, 2},
        {0.72, 2},
        {0.7199, 1},
        {0.45, 1},
        {0.4499, 0},
        {0.0, 0},
        {-1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [onTarget, stars] : cases)
        EXPECT_EQ(scoreOf(3, onTarget).stars(), stars) << onTarget;
}

TEST(IntervalScore, StoredForm) {
    const IntervalScore bare = scoreOf(7, 0.8);
    // Absent optionals write no key at all, not a null.
    EXPECT_EQ(JSONEmit::orderedCompact(bare.toJSON()), R"({"rep":7,"onTarget":0.8})");
    EXPECT_EQ(IntervalScore::fromJSON(bare.toJSON()), bare);

    // Values stand in the order the fields are declared, which differs from the order of the
    // written keys only if one of the two is changed. Whole doubles are written without a
    // fraction, 180.0 as 180.
    const IntervalScore full{2,    0.93,  "VO2 #2", 180.0, 320.0, 318.5, 455.0,
                             96.2, 171.0, 95,       0.88,  true,  1234.5};
    const std::string written = JSONEmit::orderedCompact(full.toJSON());
    EXPECT_EQ(written,
              R"({"rep":2,"onTarget":0.93,"label":"VO2 #2","seconds":180,"target":320,"avgPower":318.5,)"
              R"("peakPower":455,"avgCadence":96.2,"avgHR":171,"cadenceTarget":95,"cadenceOn":0.88,)"
              R"("free":true,"endedAt":1234.5})");
    EXPECT_EQ(IntervalScore::fromJSON(full.toJSON()), full);
    // Equal scores must hash alike, or a hashed container would fail to find one that was read
    // back.
    EXPECT_EQ(std::hash<IntervalScore>{}(IntervalScore::fromJSON(full.toJSON())),
              std::hash<IntervalScore>{}(full));

    // Extra keys are ignored; present optionals are read, in any order of keys.
    IntervalScore notFree = scoreOf(1, 0.5);
    // A stored false isn't the same as an absent value, so it has to be set here for the two to be
    // equal.
    notFree.free = false;
    EXPECT_EQ(
        IntervalScore::fromJSON(JSONValue::parse(R"({"free":false,"onTarget":0.5,"rep":1,"note":"x"})")),
        notFree);
    EXPECT_EQ(IntervalScore::fromJSON(JSONValue::parse(R"({"rep":1,"onTarget":1,"extra":[1,2]})")),
              scoreOf(1, 1.0));

    // Both rep and onTarget are required. An optional key may be left out, but once present with
    // the wrong type it fails the whole score instead of being dropped.
    const char* bad[] = {
        R"({"rep":1})",                  // no onTarget
        R"({"onTarget":0.5})",           // no rep
        R"({"rep":1.5,"onTarget":0.5})", // rep not whole
        R"({"rep":"1","onTarget":0.5})",
        R"({"rep":1,"onTarget":"0.5"})",
        R"({"rep":1,"onTarget":0.5,"label":3})",
        R"({"rep":1,"onTarget":0.5,"avgPower":"fast"})",
        R"({"rep":1,"onTarget":0.5,"cadenceTarget":90.5})",
        R"({"rep":1,"onTarget":0.5,"free":1})",
        R"({"rep":1,"onTarget":0.5,"endedAt":[]})",
        R"([1,0.5])",
    };
    for (const char* json : bad)
        EXPECT_THROW(IntervalScore::fromJSON(JSONValue::parse(json)), MapDecodeError) << json;

    // Skipping here only leaves out the check by python; the checks above have already run.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    // Each line is parsed and written again on its own. Python's dictionaries keep the order of
    // keys, and these separators drop the blanks that json.dumps would add, so the text can be
    // compared exactly.
    const auto python = rovantest::runWithInput(
        rovantest::python + " -c 'import json,sys\nfor l in sys.stdin: "
                            "print(json.dumps(json.loads(l), separators=(\",\", \":\")))'",
        written + "\n" + JSONEmit::orderedCompact(bare.toJSON()) + "\n");
    ASSERT_TRUE(python);
    // python reads every key, in our order, and writes the same text back.
    EXPECT_EQ(*python,
              R"({"rep":2,"onTarget":0.93,"label":"VO2 #2","seconds":180,"target":320,"avgPower":318.5,)"
              R"("peakPower":455,"avgCadence":96.2,"avgHR":171,"cadenceTarget":95,"cadenceOn":0.88,)"
              R"("free":true,"endedAt":1234.5})"
              "\n"
              R"({"rep":7,"onTarget":0.8})"
              "\n");
}

TEST(IntervalScore, IdentityAndEquality) {
    IntervalScore a = scoreOf(4, 0.9);
    a.avgPower = 300;
    IntervalScore b = a;
    b.avgPower = 301;
    // Two scores of the same rep share an id though their figures differ, so an equal id doesn't
    // mean equal content.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    b.avgPower = std::nullopt;
    EXPECT_NE(a, b); // absent equals only absent
    b.avgPower = 300;
    EXPECT_EQ(a, b);
    // An end time of 0 is a value that was set, and differs from none.
    b.endedAt = 0;
    EXPECT_NE(a, b);
}

// A figure that is no finite number is written as never set: 0 on target, the others absent.
TEST(IntervalScore, FiguresThatAreNoNumberAreStoredAsNeverSet) {
    // JSON has no way to write NaN or an infinity, so each of the three must be dealt with before
    // the text is made.
    for (const double odd : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        IntervalScore score;
        score.rep = 3;
        score.onTarget = odd;
        score.seconds = score.target = score.avgPower = score.peakPower = odd;
        score.avgCadence = score.avgHR = score.cadenceOn = score.endedAt = odd;
        // This integer stays as it is, showing that odd figures beside it don't cost the good
        // ones.
        score.cadenceTarget = 90;
        std::string text;
        // Stops the test on a throw, since the text would be empty and parsing it would only hide
        // the cause.
        ASSERT_NO_THROW(text = score.toJSON().compactString()) << odd;
        IntervalScore expected;
        expected.rep = 3;
        expected.cadenceTarget = 90;
        EXPECT_EQ(IntervalScore::fromJSON(JSONValue::parse(text)), expected) << text;
    }
}
