/*
 * Checks that segments, features and forks survive a trip through JSON unchanged, that bad input
 * is refused with the place of the fault, and that lengths and ends are worked out from the stored
 * fields. The fork test edits one shared text, forkText, to get its bad inputs, so that text and
 * those edits have to change together.
 */
#include "RovanCore/Courses/CourseSegments.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;

namespace {

std::string failureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const MapDecodeError& error) {
        return error.what();
    }
    return "(read)";
}

constexpr const char* forkText = R"({"id":3,"start":100,"baseStart":100,"mainLength":50,"altSegments":[],
    "altLength":70,"mainTitle":"Main","altTitle":"Alt","mainClimbs":0,"altClimbs":1,"mainAscent":0,
    "altAscent":4,"altSide":-1,"u0":0.25,"u1":0.5})";

} // namespace

TEST(CourseSegments, SegmentJSON) {
    const Segment bare = Segment::fromJSON(JSONValue::parse(
        R"({"kind":"climb","length":250,"grade":4.5,"targetPct":0.9,"estDuration":61,"x":1})"));
    EXPECT_EQ(bare, (Segment{Segment::Kind::climb, 250, 4.5, 0.9, 61, {}, {}, {}}));
    EXPECT_EQ(bare.toJSON().size(), 5u) << "absent optionals are left out";
    EXPECT_EQ(bare.toJSON().canonicalString(),
              R"({"estDuration":61,"grade":4.5,"kind":"climb","length":250,"targetPct":0.9})");

    // All three optionals are set here, so the round trip covers what the bare segment leaves out.
    Segment full{Segment::Kind::effort, 400, 1, 1.2, 90, "Lap 3 sprint", 2, 5};
    EXPECT_EQ(Segment::fromJSON(full.toJSON()), full);
    EXPECT_EQ(std::hash<Segment>{}(Segment::fromJSON(full.toJSON())), std::hash<Segment>{}(full));

    // Kinds match by exact case, and rep takes whole numbers only.
    struct Case {
        const char* text;
        const char* error;
    } refused[] = {
        {R"({"kind":"climb","length":250,"grade":4.5,"targetPct":0.9})", "estDuration: is missing"},
        {R"({"kind":"Climb","length":1,"grade":0,"targetPct":0,"estDuration":0})", "kind: not a kind"},
        {R"({"kind":"climb","length":1,"grade":0,"targetPct":0,"estDuration":0,"rep":1.5})", "rep:"},
        {R"({"kind":"climb","length":"1","grade":0,"targetPct":0,"estDuration":0})",
         "length: expected a number"},
        {R"({"kind":"climb","length":1,"grade":0,"targetPct":0,"estDuration":0,"label":3})", "label:"},
    };
    for (const auto& c : refused) {
        const std::string error = failureOf([&] { Segment::fromJSON(JSONValue::parse(c.text)); });
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
    EXPECT_EQ(Segment::kindFromRaw("cooldown"), Segment::Kind::cooldown);
    EXPECT_FALSE(Segment::kindFromRaw("Warmup"));
    EXPECT_FALSE(CourseFeature::kindFromRaw("Effort"));

    Segment nan = bare;
    nan.grade = std::nan("");
    EXPECT_NE(nan, nan) << "a NaN field makes a record unequal to itself";
}

TEST(CourseSegments, FeatureAndForkJSONAndDerivedValues) {
    CourseFeature feature{4, CourseFeature::Kind::effort, 100, 350, 1.5, 60, "Echelon", 1, 3};
    EXPECT_EQ(feature.length(), 250);
    EXPECT_EQ(CourseFeature::fromJSON(feature.toJSON()), feature);
    EXPECT_NE(failureOf([] {
                  CourseFeature::fromJSON(
                      JSONValue::parse(R"({"id":1,"kind":"climb","start":0,"end":1,"avgGrade":0})"));
              }).find("estDuration: is missing"),
              std::string::npos);

    // A fork ends at its start plus the length of the road ridden: 100 + 50 = 150 on the main
    // road, which also holds while undecided, and 100 + 70 = 170 on the alternative.
    CourseFork fork = CourseFork::fromJSON(JSONValue::parse(forkText));
    EXPECT_FALSE(fork.tookAlt) << "undecided without tookAlt";
    EXPECT_EQ(fork.end(), 150);
    EXPECT_TRUE(fork.leftIsAlt());
    fork.tookAlt = true;
    EXPECT_EQ(fork.end(), 170);
    fork.tookAlt = false;
    EXPECT_EQ(fork.end(), 150);
    // altSide −1 puts the alternative on the left; 0 does not.
    fork.altSide = 0;
    EXPECT_FALSE(fork.leftIsAlt());
    fork.altSegments = {Segment{Segment::Kind::climb, 70, 6, 0.95, 20, "Hill", {}, {}}};
    EXPECT_EQ(CourseFork::fromJSON(fork.toJSON()), fork);
    EXPECT_EQ(std::hash<CourseFork>{}(CourseFork::fromJSON(fork.toJSON())), std::hash<CourseFork>{}(fork));

    std::string withoutU0 = forkText;
    // The 10 characters are the key, its value and the comma after it, so what remains is still
    // valid JSON and only the missing key can fail.
    withoutU0.replace(withoutU0.find("\"u0\":0.25,"), 10, "");
    EXPECT_NE(failureOf([&] { CourseFork::fromJSON(JSONValue::parse(withoutU0)); }).find("u0: is missing"),
              std::string::npos)
        << "u0 is required on reading";
    std::string badNested = forkText;
    // The only [] in the text is the value of altSegments. Its new element has a valid kind and
    // nothing else, and length is the first of the missing keys to be read; the error gives the
    // element's index as well as the key.
    badNested.replace(badNested.find("[]"), 2, R"([{"kind":"flat"}])");
    EXPECT_NE(
        failureOf([&] { CourseFork::fromJSON(JSONValue::parse(badNested)); }).find("altSegments[0].length"),
        std::string::npos);
}
