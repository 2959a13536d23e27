/*
 * Follows a course's race segments from discovery to storage: climbs and efforts become KOMs and
 * sprints, a segment's start becomes a place on the road, and that place becomes the tail of a
 * record key. The course's own key is the prefix, so a record belongs to one kind of ride and one
 * spot. Results are then checked for personal bests, for their JSON form and for hashing. The
 * courses are built in memory by small helpers, and each test varies only the part it examines.
 */
#include "RovanCore/Courses/RaceSegment.hpp"

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;
using K = Segment::Kind;
using RK = RaceSegment::Kind;

namespace {

// The default target of 0.7 lies below the 1.0 a sprint needs, so an effort counts as one only
// when a test raises its target.
Segment seg(K kind, double length, double grade = 0, double targetPct = 0.7,
            std::optional<std::string> label = {}, std::optional<std::int64_t> rep = {}) {
    return Segment{kind, length, grade, targetPct, 10, std::move(label), rep, std::nullopt};
}

// The id is random on each call, so expectations here must rest on the road and the request. The
// exact record keys below also show that the id plays no part in them.
Course course(std::vector<Segment> segments, std::vector<CourseFork> forks = {},
              std::optional<LapRoad> road = {}, CourseRequest request = {}) {
    return Course("Test", "A course", std::move(request), std::move(segments), std::move(forks),
                  std::move(road), voveravu::Uuid::random());
}

// Cuts a key down to its place part, so that expectations need not repeat the course prefix. A key
// without "|seg@" makes substr throw, which fails the test instead of comparing a wrong tail.
std::string keyEnd(const std::optional<std::string>& key) {
    if (!key) return "(none)";
    return key->substr(key->find("|seg@"));
}

} // namespace

TEST(RaceSegments, FoundFromTheFeatures) {
    // An effort before the warm-up ends, a climb there too, then the race proper.
    const Course c = course({
        seg(K::effort, 300, 0, 1.5),            // before raceStart: no sprint
        seg(K::climb, 500, 5),                  // a KOM before raceStart too
        seg(K::warmup, 1000),                   // raceStart = 1800
        seg(K::climb, 500, 5, 0.2, "The Wall"), // exactly 500 m
        seg(K::flat, 100),
        seg(K::climb, 499.9, 5), // too short
        seg(K::flat, 100),
        seg(K::effort, 1500, 0, 1.0), // exactly 1500 m at threshold
        seg(K::flat, 100),
        seg(K::effort, 1500.1, 0, 1.2), // too long
        seg(K::flat, 100),
        seg(K::effort, 200, 0, 0.99), // below threshold
        seg(K::flat, 100),
        seg(K::effort, 200, 0, 1.5, "Rep", 1), // an interval rep
        seg(K::flat, 100),
        seg(K::effort, 200, 0, 1.5, "Town sign"),
    });
    ASSERT_EQ(c.raceStart(), 1800);
    const auto segments = c.raceSegments();
    // Of three climbs and six efforts, two of each remain. Only sprints must wait for raceStart:
    // the climb at 300 m counts although the race starts at 1800 m.
    ASSERT_EQ(segments.size(), 4u);
    // The first id is 1, not 0, because the effort at 0 m is a feature too and takes an id without
    // becoming a segment. A climb with no label is named "Climb".
    EXPECT_EQ(segments[0], (RaceSegment{1, RK::kom, "Climb", 300, 800}));
    EXPECT_EQ(segments[1], (RaceSegment{2, RK::kom, "The Wall", 1800, 2300}));
    EXPECT_EQ(segments[2].kind, RK::sprint);
    EXPECT_EQ(segments[2].name, "Sprint");
    // The start and end are sums that include 499.9, so their difference may miss 1500 by a
    // rounding error.
    EXPECT_DOUBLE_EQ(segments[2].length(), 1500);
    EXPECT_EQ(segments[3].name, "Town sign");
    EXPECT_EQ(segments[3].kind, RK::sprint);
    // Ids are the features' own.
    for (const RaceSegment& s : segments) {
        const auto& features = c.features();
        EXPECT_TRUE(std::any_of(features.begin(), features.end(),
                                [&](const CourseFeature& f) { return f.id == s.id && f.start == s.start; }));
    }
    EXPECT_TRUE(course({seg(K::flat, 1000)}).raceSegments().empty());
}

// A course read from its stored form may carry features without segments: there is no target to
// test, so no sprint, and nothing reads past the end.
TEST(RaceSegments, NoSegmentsNoSprints) {
    JSONValue json =
        course({seg(K::warmup, 10), seg(K::effort, 200, 0, 1.5), seg(K::climb, 600, 5)}).toJSON();
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& m : json.members()) {
        std::string key(m.key());
        // Only these two arrays are emptied. The features are copied as stored, so decoding cannot
        // rebuild them from the segments.
        if (key == "segments" || key == "starts")
            members.emplace_back(key, JSONValue::makeArray({}));
        else
            members.emplace_back(key, m.value());
    }
    const std::optional<Course> stripped = Course::fromJSON(JSONValue::makeObject(std::move(members)));
    ASSERT_TRUE(stripped->segments().empty());
    ASSERT_EQ(stripped->features().size(), 2u);
    const auto segments = stripped->raceSegments();
    // A climb is judged by its feature's length alone, 600 m here, so it survives without
    // segments, while the effort has no target left to test.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].kind, RK::kom);
}

TEST(RaceSegments, RecordKeys) {
    CourseRequest r;
    r.type = CourseType::hilly;
    r.intervalStyle = IntervalStyle::sweetSpot;
    r.durationMin = 45;
    r.intensity = Intensity::moderate;
    r.seed = 7;
    EXPECT_EQ(course({seg(K::flat, 100)}, {}, {}, r).recordKey(), "hilly|sweetSpot|45|moderate|7");
    // The largest seed must print as an unsigned number; passed through a signed 64-bit type it
    // would read -1.
    r.seed = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(course({seg(K::flat, 100)}, {}, {}, r).recordKey(),
              "hilly|sweetSpot|45|moderate|18446744073709551615");

    // From here on the request has a map and, in each case, a solo plan, which replaces the type,
    // style, duration, intensity and seed in the key. Missing or unreadable laps count as 2, and a
    // missing workout as ss-30. A workout's key leaves out the map.
    r.mapID = "harbour-crit";
    const auto plan = [](const char* json) { return SoloPlan::fromJSON(JSONValue::parse(json)); };
    struct Case {
        const char* plan;
        const char* key;
    } cases[] = {
        {R"({"mode":"justRide"})", "solo|ride|harbour-crit"},
        {R"({"mode":"race","raceLaps":3})", "solo|race|harbour-crit|3"},
        {R"({"mode":"race"})", "solo|race|harbour-crit|2"},
        {R"({"mode":"race","raceLaps":"x"})", "solo|race|harbour-crit|2"},
        {R"({"mode":"workout","workoutID":"vo2-5x3"})", "solo|workout|vo2-5x3"},
        {R"({"mode":"workout"})", "solo|workout|ss-30"},
    };
    for (const Case& c : cases) {
        r.solo = plan(c.plan);
        EXPECT_EQ(course({seg(K::flat, 100)}, {}, {}, r).recordKey(), c.key) << c.plan;
    }
}

TEST(RaceSegments, PlacesAndSegmentKeys) {
    // No lap road: a taken fork whose other road is 300 m longer.
    CourseFork taken;
    taken.id = 3;
    taken.start = 1000;
    taken.baseStart = 1000;
    taken.mainLength = 500;
    taken.altLength = 800;
    taken.tookAlt = true;
    CourseFork passed = taken;
    passed.id = 1;
    passed.start = 200;
    passed.baseStart = 200;
    passed.tookAlt = false;
    // The forks are passed out of road order. The one at 200 m was not taken, so it shifts
    // nothing: 999 m stays 999 on the main line.
    const Course c = course({seg(K::flat, 5000)}, {taken, passed});
    EXPECT_EQ(c.segmentPlace(999), (Course::Place{-1, 999}));
    EXPECT_EQ(c.segmentPlace(1000), (Course::Place{3, 0}));
    EXPECT_EQ(c.segmentPlace(1040), (Course::Place{3, 40}));
    // The alternative covers 1000 up to but not including 1800. From there on the rider has ridden
    // 300 m more than the main road measures, so 1800 maps to 1500 and 2500 to 2200.
    EXPECT_EQ(c.segmentPlace(1800), (Course::Place{-1, 1500}));
    EXPECT_EQ(c.segmentPlace(2500), (Course::Place{-1, 2200}));

    const std::string prefix = c.recordKey();
    const auto key = [&](double start) {
        return c.segmentRecordKey(RaceSegment{0, RK::kom, "x", start, start + 1});
    };
    EXPECT_EQ(*key(1040), prefix + "|seg@3|40");
    // Places are rounded to hundredths first and to whole metres second. Rounding once would give
    // 0 here and 12 for 12.4951, and so a different record key.
    EXPECT_EQ(keyEnd(key(0.499)), "|seg@-1|1");    // 0.50, then 1
    EXPECT_EQ(keyEnd(key(12.4951)), "|seg@-1|13"); // 12.50, then 13
    EXPECT_EQ(keyEnd(key(12.494)), "|seg@-1|12");
    // Halves round away from zero, so -0.5 becomes -1.
    EXPECT_EQ(keyEnd(key(-0.5)), "|seg@-1|-1");
    EXPECT_EQ(keyEnd(key(950)), "|seg@-1|950");
    EXPECT_EQ(keyEnd(key(3550)), "|seg@-1|3250");
    EXPECT_FALSE(key(std::nan("")));
    EXPECT_FALSE(key(std::numeric_limits<double>::infinity()));
    // 1e19 does not fit a signed 64-bit integer, whose limit is about 9.22e18, so there is no key,
    // just as for NaN and infinity.
    EXPECT_FALSE(key(1e19));

    // On a lap road of 10 000 m the main line wraps into one lap.
    LapRoad road;
    road.length = 10000;
    road.main = RoadProfile(std::vector<RoadProfile::Run>{{10000, 0}}, true);
    const Course lap = course({seg(K::flat, 30000)}, {}, road);
    const auto lapKey = [&](double start) {
        return keyEnd(lap.segmentRecordKey(RaceSegment{0, RK::kom, "x", start, start + 1}));
    };
    EXPECT_EQ(lapKey(10000.0), "|seg@-1|0");
    // Distances before the start wrap as well: -5 is 5 m short of the line, at 9995.
    EXPECT_EQ(lapKey(-5), "|seg@-1|9995");
    EXPECT_EQ(lapKey(12345), "|seg@-1|2345");
    EXPECT_EQ(lap.segmentPlace(12345), lap.place(12345));

    // Roads longer than any stored course may have (made in memory): the key still counts within
    // the lap, and its arithmetic never leaves 64 bits.
    const struct {
        double length, start;
        const char* end;
    } huge[] = {
        {1e19, 1250, "|seg@-1|1250"},   {1e19, -5, "|seg@-1|9223372036854775802"}, // lap held at 2^63 - 1
        {9.2e18, 1250, "|seg@-1|1250"}, {9.2e18, -5, "|seg@-1|9199999999999999995"},
        {1e300, 1250, "|seg@-1|1250"},
    };
    for (const auto& h : huge) {
        LapRoad long_;
        long_.length = h.length;
        long_.main = RoadProfile(std::vector<RoadProfile::Run>{{10000, 0}}, true);
        const Course c = course({seg(K::flat, 3000)}, {}, long_);
        EXPECT_EQ(keyEnd(c.segmentRecordKey(RaceSegment{0, RK::kom, "x", h.start, h.start + 1})), h.end)
            << h.length << " " << h.start;
    }
}

TEST(RaceSegments, ResultsAndTheirStoredForm) {
    SegmentResult first{4, RK::sprint, "Town sign", 31.5, std::nullopt, std::nullopt, std::nullopt, false};
    // With no earlier time the result is a personal best. Otherwise it must be strictly faster, so
    // equalling 31.5 does not count.
    EXPECT_TRUE(first.isPB());
    SegmentResult again = first;
    again.previousBest = 31.5;
    EXPECT_FALSE(again.isPB());
    again.previousBest = 31.6;
    EXPECT_TRUE(again.isPB());

    SegmentResult full{-2, RK::kom, "Wall", 95.25, 96.0, "Ann", 90.5, true};
    EXPECT_EQ(
        JSONEmit::orderedCompact(full.toJSON()),
        R"({"id":-2,"kind":"kom","name":"Wall","time":95.25,"previousBest":96,"leaderName":"Ann","leaderTime":90.5,"wonOverall":true})");
    EXPECT_EQ(SegmentResult::fromJSON(full.toJSON()), full);
    // Absent optional fields are left out rather than written as null.
    EXPECT_EQ(JSONEmit::orderedCompact(first.toJSON()),
              R"({"id":4,"kind":"sprint","name":"Town sign","time":31.5,"wonOverall":false})");
    EXPECT_EQ(
        SegmentResult::fromJSON(JSONValue::parse(
            R"({"id":4,"kind":"sprint","name":"Town sign","time":31.5,"wonOverall":false,"extra":[1]})")),
        first);

    // In turn: a missing required key, a kind in the wrong case, a fractional id, a time given as
    // text, an optional field of the wrong type, and an array in place of an object.
    const char* bad[] = {
        R"({"id":4,"kind":"sprint","name":"n","time":1})",
        R"({"id":4,"kind":"Sprint","name":"n","time":1,"wonOverall":false})",
        R"({"id":4.5,"kind":"kom","name":"n","time":1,"wonOverall":false})",
        R"({"id":4,"kind":"kom","name":"n","time":"1","wonOverall":false})",
        R"({"id":4,"kind":"kom","name":"n","time":1,"wonOverall":false,"leaderTime":"x"})",
        R"([])",
    };
    for (const char* json : bad)
        EXPECT_THROW(SegmentResult::fromJSON(JSONValue::parse(json)), MapDecodeError) << json;

    // Hashing: -0 and 0 alike; every field counts.
    RaceSegment a{1, RK::kom, "x", 0.0, 10};
    // Since -0.0 equals 0.0 but has different bits, hashing the raw bits would break the rule that
    // equal values hash alike.
    RaceSegment b{1, RK::kom, "x", -0.0, 10};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<RaceSegment>{}(a), std::hash<RaceSegment>{}(b));
    b.kind = RK::sprint;
    EXPECT_NE(std::hash<RaceSegment>{}(a), std::hash<RaceSegment>{}(b));
    EXPECT_EQ(std::hash<SegmentResult>{}(full), std::hash<SegmentResult>{}(SegmentResult(full)));
}
