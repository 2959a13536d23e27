/*
 * Pins the texts and numbers behind a course request: the raw names of the vocabulary, the titles
 * shown for them, the JSON form, and the effort targets by grade. JSON text goes through read,
 * which returns a CourseRequest or lets the decoder's error pass; failureOf turns that error into
 * text to search. The title test switches the shared Localizer to German, so its English checks
 * have to come before the switch.
 */
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

using namespace rovancore;

namespace {

CourseRequest read(std::string_view text) {
    return CourseRequest::fromJSON(JSONValue::parse(text));
}

// Catches MapDecodeError alone, so malformed JSON that raises another type would escape and fail
// the test instead of passing for a refusal.
std::string failureOf(std::string_view text) {
    try {
        read(text);
    } catch (const MapDecodeError& error) {
        return error.what();
    }
    return "(read)";
}

} // namespace

using CourseVocabularyTitles = rovantest::LocalizerTest;

TEST(CourseVocabulary, RawTextsAreExactAndInOrder) {
    // Position is part of the check: entry i must be the text of allCourseTypes[i]. The loop runs
    // to the size of allCourseTypes, so a type added there needs its text here at the same index.
    const char* types[] = {"flat",      "rolling", "hilly",       "mountain",  "intervals",
                           "timeTrial", "crit",    "hillRepeats", "granFondo", "recovery"};
    for (std::size_t i = 0; i < allCourseTypes.size(); ++i) {
        EXPECT_EQ(toRaw(allCourseTypes[i]), types[i]);
        EXPECT_EQ(courseTypeFromRaw(types[i]), allCourseTypes[i]);
    }
    const char* styles[] = {"sweetSpot", "threshold", "vo2",   "overUnders",
                            "sprints",   "pyramid",   "tempo", "microBursts"};
    for (std::size_t i = 0; i < allIntervalStyles.size(); ++i)
        EXPECT_EQ(intervalStyleFromRaw(styles[i]), allIntervalStyles[i]);
    EXPECT_EQ(intensityFromRaw("hard"), Intensity::hard);
    for (const char* wrong : {"Hilly", "HILLY", " hilly", "timetrial", ""})
        EXPECT_FALSE(courseTypeFromRaw(wrong)) << wrong;
    EXPECT_FALSE(intervalStyleFromRaw("VO2"));
    EXPECT_FALSE(intensityFromRaw("Easy"));

    std::vector<CourseType> counting;
    for (const CourseType type : allCourseTypes)
        if (countsEfforts(type)) counting.push_back(type);
    EXPECT_EQ(counting,
              (std::vector<CourseType>{CourseType::flat, CourseType::intervals, CourseType::timeTrial,
                                       CourseType::crit, CourseType::recovery}));
    EXPECT_EQ(terrainScale(Intensity::easy), 0.9);
    EXPECT_EQ(terrainScale(Intensity::hard), 1.08);
    EXPECT_EQ(intervalScale(Intensity::easy), 0.95);
    EXPECT_EQ(intervalScale(Intensity::hard), 1.04);
}

TEST_F(CourseVocabularyTitles, SourceTextsAndTheUntranslatedTitle) {
    EXPECT_EQ(title(CourseType::recovery), "Coffee Ride");
    EXPECT_EQ(title(CourseType::timeTrial), "Time Trial");
    EXPECT_EQ(tagline(CourseType::hilly), "Climbs of 3–8 minutes, fast descents");
    EXPECT_EQ(title(IntervalStyle::vo2), "VO\u2082 Max");
    // The size counts UTF-8 bytes, not characters: V and O take 2, the subscript two 3, the space
    // 1 and Max 3, which makes 9.
    EXPECT_EQ(title(IntervalStyle::vo2).size(), 9u);
    EXPECT_EQ(detail(IntervalStyle::overUnders), "2 min at 95% / 1 min at 108%, \u00D73");
    EXPECT_EQ(title(Intensity::moderate), "Moderate");
    EXPECT_EQ(title(SoloMode::justRide), "Just ride");

    rovantest::TempDir data;
    // The table holds an entry for 40/20s as well, so the last check can tell a title that is not
    // looked up from one that merely lacks a translation.
    rovantest::writeTable(data.path, "de",
                          "\"40/20s\" = \"40/20 Sek.\";\n\"Coffee Ride\" = \"Kaffeefahrt\";\n");
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    localizer.setLanguage(*AppLanguage::named("de"));
    EXPECT_EQ(title(CourseType::recovery), "Kaffeefahrt");
    EXPECT_EQ(title(IntervalStyle::microBursts), "40/20s") << "never translated";
}

TEST(CourseRequest, ReadsDefaultsForMissingKeysAndFailsOnWrongOnes) {
    EXPECT_EQ(read("{}"), CourseRequest());
    const CourseRequest defaults;
    EXPECT_EQ(defaults.type, CourseType::hilly);
    EXPECT_EQ(defaults.intervalStyle, IntervalStyle::threshold);
    EXPECT_EQ(defaults.durationMin, 45);
    EXPECT_EQ(defaults.intensity, Intensity::moderate);
    EXPECT_EQ(defaults.seed, 7u);
    EXPECT_EQ(defaults.mapID, "auto");
    EXPECT_FALSE(defaults.isLap);
    EXPECT_FALSE(defaults.solo);
    EXPECT_EQ(read(R"({"type":null,"seed":null})"), CourseRequest()) << "null is missing";
    EXPECT_EQ(read(R"({"type":"hilly","other":[1,2]})"), CourseRequest()) << "other keys are ignored";

    // Apart from the last, the fragments name the key at fault, so a refusal for another reason
    // does not count. A number in quotes is not converted, and 18446744073709551616 is 2^64, one
    // more than a 64-bit seed can hold.
    struct Case {
        const char* text;
        const char* error;
    } refused[] = {
        {R"({"type":"HILLY"})", "type: not a course type: \"HILLY\""},
        {R"({"intervalStyle":"vo2max"})", "intervalStyle: not an interval style"},
        {R"({"intensity":3})", "intensity: expected a string"},
        {R"({"durationMin":"45"})", "durationMin: expected"},
        {R"({"durationMin":4.5})", "durationMin:"},
        {R"({"seed":-1})", "seed:"},
        {R"({"seed":18446744073709551616})", "seed:"},
        {R"({"mapID":7})", "mapID: expected a string"},
        {R"({"isLap":"yes"})", "isLap:"},
        {R"([])", "expected an object"},
    };
    for (const auto& c : refused)
        EXPECT_NE(failureOf(c.text).find(c.error), std::string::npos)
            << c.text << " gave " << failureOf(c.text);
}

// The plan is read more softly than the fields around it: a number in its place gives no plan, and
// an object with a missing or unknown mode gives a just ride. Neither raises an error.
TEST(CourseRequest, SoloPlanIsLenient) {
    EXPECT_FALSE(read(R"({"solo":5,"durationMin":30})").solo);
    EXPECT_EQ(read(R"({"solo":5,"durationMin":30})").durationMin, 30) << "a bad plan does not fail the rest";
    EXPECT_FALSE(read(R"({"solo":null})").solo);

    const CourseRequest race = read(R"({"solo":{"mode":"race","raceLaps":3,"later":{"id":"x"}}})");
    ASSERT_TRUE(race.solo);
    EXPECT_EQ(race.solo->mode, SoloMode::race);
    EXPECT_EQ(race.solo->raceLaps, 3);
    EXPECT_EQ(*race.toJSON().find("solo"), race.solo->toJSON())
        << "the plan's own form; unknown keys are dropped";
    for (const char* mode : {R"({"solo":{}})", R"({"solo":{"mode":"Race"}})", R"({"solo":{"mode":1}})"}) {
        const auto plan = read(mode).solo;
        ASSERT_TRUE(plan) << mode;
        EXPECT_EQ(plan->mode, SoloMode::justRide) << mode;
    }
}

TEST(CourseRequest, WritesSevenKeysAndKeepsA64BitSeed) {
    const JSONValue written = CourseRequest().toJSON();
    std::vector<std::string> keys;
    for (const auto& member : written.members())
        keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "intervalStyle", "durationMin", "intensity", "seed",
                                              "mapID", "isLap"}));

    CourseRequest request;
    request.type = CourseType::timeTrial;
    request.intervalStyle = IntervalStyle::microBursts;
    // Reading does not check the range, so a negative duration has to come back unchanged.
    request.durationMin = -3;
    request.intensity = Intensity::easy;
    // The largest 64-bit value shows whether the seed passes through a double on the way, which
    // would round it to 18446744073709551616.
    request.seed = std::numeric_limits<std::uint64_t>::max();
    request.mapID = "coast-loop@0123456789ab";
    request.isLap = true;
    request.solo = SoloPlan{SoloMode::workout};
    const std::string text = JSONEmit::orderedCompact(request.toJSON());
    EXPECT_NE(text.find("\"seed\":18446744073709551615"), std::string::npos) << text;
    EXPECT_EQ(read(text), request);
    EXPECT_EQ(read(request.toJSON().prettyString()), request);

    CourseRequest other = request;
    // As doubles the two seeds would be the same number, so this also shows that equality compares
    // whole integers.
    other.seed -= 1;
    EXPECT_NE(other, request);
    const std::hash<CourseRequest> hash;
    EXPECT_EQ(hash(read(text)), hash(request));
    CourseRequest noPlan = request;
    noPlan.solo.reset();
    EXPECT_NE(noPlan, request);
}

TEST(CourseGenerator, GradeTableAndRoadTargets) {
    // Grades beyond the ends keep the end values: −10 gives the 0.48 of −6, and 12 the 1.06 of 10.
    // From 0 to 2.5 the target gains 0.05 for each percent; at that rate 10 would give 1.20, so
    // the rise flattens on the way.
    struct Case {
        double grade;
        double pct;
    } table[] = {{-10, 0.48}, {-6, 0.48}, {-2, 0.56}, {0, 0.70}, {2.5, 0.825}, {10, 1.06}, {12, 1.06}};
    for (const auto& c : table)
        EXPECT_NEAR(CourseGenerator::pctForGrade(c.grade), c.pct, 1e-15) << c.grade;

    using K = Segment::Kind;
    // A cool-down ignores the grade, and a warm-up takes the grade's value up to 0.62: the 0.70 of
    // level road is cut, while 0.52 at −3 stays. The other kinds tried here multiply the grade's
    // value by 1.06 in a race and by 0.97 in the other two modes. Grade 20 counts as 1.06, so a
    // race gives 1.06 × 1.06 = 1.1236.
    EXPECT_EQ(CourseGenerator::roadPct(8, K::cooldown, SoloMode::race), 0.5);
    EXPECT_EQ(CourseGenerator::roadPct(0, K::warmup, SoloMode::race), 0.62) << "capped";
    EXPECT_EQ(CourseGenerator::roadPct(-3, K::warmup, SoloMode::race), 0.52);
    EXPECT_EQ(CourseGenerator::roadPct(0, K::flat, SoloMode::race), 0.70 * 1.06);
    EXPECT_EQ(CourseGenerator::roadPct(0, K::climb, SoloMode::justRide), 0.70 * 0.97);
    EXPECT_EQ(CourseGenerator::roadPct(20, K::climb, SoloMode::race), 1.06 * 1.06);
    EXPECT_EQ(CourseGenerator::roadPct(20, K::effort, SoloMode::workout), 1.06 * 0.97);
}
