/*
 * Checks how a ledger survey is condensed into the ridden summary: how tallies are grouped and
 * ranked, the exact JSON text, and what reading that text demands. The golden test takes its
 * survey from a LedgerWorld simulation, while the grouping test seals hand-made tallies with one
 * writer through surveyOf, so in both the figures pass through signed records first. Display names
 * come from the loaded map packs or from two lookup functions handed to the summary.
 */
#include "RovanCore/Ledger/RiddenSummary.hpp"

#include "tests/RovanCore/Ledger/LedgerWorld.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using rovantest::LedgerWorld;
using voveravu::Bytes;

namespace {

constexpr std::int64_t D = LedgerWorld::firstDay;

CourseTally course(const std::string& map, const std::string& course, const std::string& version,
                   double riders, std::int64_t rides, double riders30 = 0) {
    // Laps and metres follow from rides, so merged figures can be checked by hand: 20 and 9 rides
    // must give 58 laps and 29'000 metres.
    return CourseTally{map, course, version, riders, 1, rides, 2 * rides, 1000 * rides, riders30, {}, 100};
}

MapTally mapTally(const std::string& map, double riders) {
    // The counts are fixed whatever the map; the 2 is the rides figure that GroupsAndOrders
    // expects back.
    return MapTally{map, 1, riders, 1, 2, 3, 4, riders, std::nullopt, 100};
}

LedgerSurvey surveyOf(const std::vector<TallyMsg>& messages) {
    const auto w = LedgerWorld::identity(1);
    std::vector<Bytes> records;
    for (const TallyMsg& m : messages)
        records.push_back(LedgerWorld::sealTally(w, m, 1000));
    // The trust list must hold the sealing key, since records are opened for listed writers only.
    return LedgerSurvey(records, TallyTrust{{LedgerWorld::keyOf(w)}}, false);
}

std::string text(const RiddenSummary& summary) {
    const Bytes bytes = summary.encoded();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Three writers over two simulated days on the fixture packs' maps.
TEST(RiddenSummary, Golden) {
    // Must run before the summary is built, which takes titles such as "Moor Loop" for
    // uplands-short from the packs.
    rovantest::loadFixturePacks();
    LedgerWorld world;
    // Ridden records hold running totals, so each rider's second-day record is the one that
    // counts: 2 + 4 = 6 rides on harbour and 3 + 5 = 8 on uplands. At 2 laps and 9000 metres a
    // ride, that makes 12 laps and 54'000 metres, and 16 laps and 72'000 metres.
    world.simulate(2);
    // The first writer's next run attests the last writer's day tally of the latest day.
    world.run(0, LedgerDay::start(D + 2) + 7200);
    const LedgerSurvey survey(world.archive, world.trust, false);
    const RiddenSummary summary(survey);
    const std::string signer = voveravu::Identity::shortID(LedgerWorld::keyOf(world.writers[2]));
    // The day is D + 1, and issued is the midnight that ends it (20'432 * 86'400), not the hour at
    // which the writers ran. The comparison is byte for byte, down to key order, indent and final
    // newline.
    EXPECT_EQ(text(summary), R"({
  "attested": true,
  "day": "2025-12-09",
  "format": "rovan-ridden",
  "issued": 1765324800,
  "maps": [
    {
      "courses": [
        {
          "id": "harbour-crit",
          "laps": 12,
          "metres": 54000,
          "name": "Harbour Crit",
          "riders": 0.1,
          "riders30": 0.1,
          "rides": 6,
          "versions": 1
        }
      ],
      "id": "harbour",
      "laps": 12,
      "metres": 54000,
      "name": "Harbour",
      "riders": 0.1,
      "riders30": 0.1,
      "rides": 6
    },
    {
      "courses": [
        {
          "id": "uplands-short",
          "laps": 16,
          "metres": 72000,
          "name": "Moor Loop",
          "riders": 0.1,
          "riders30": 0.1,
          "rides": 8,
          "versions": 1
        }
      ],
      "id": "uplands",
      "laps": 16,
      "metres": 72000,
      "name": "Uplands",
      "riders": 0.1,
      "riders30": 0.1,
      "rides": 8
    }
  ],
  "signer": ")" + signer + R"(",
  "version": 1
}
)");
    const auto back = RiddenSummary::fromJSON(JSONValue::parse(summary.encoded()));
    EXPECT_EQ(back, summary);
}

// With no day tally, the day, issued and signer keys are left out rather than written as null.
TEST(RiddenSummary, EmptySurvey) {
    EXPECT_EQ(text(RiddenSummary(LedgerSurvey{})), R"({
  "attested": false,
  "format": "rovan-ridden",
  "maps": [],
  "version": 1
}
)");
    // A latest day tally that is not one: nothing is stamped.
}

TEST(RiddenSummary, GroupsAndOrders) {
    const auto survey = surveyOf({
        TallyMsg{course("m-two", "loop", "0000000000000001", 10, 20, 4)},
        TallyMsg{course("m-two", "loop", "0000000000000002", 7, 9, 6)},
        TallyMsg{course("m-two", "hill", "0000000000000001", 10, 1)},
        TallyMsg{mapTally("m-one", 9)},
        TallyMsg{mapTally("m-zed", 5)},
        TallyMsg{mapTally("m-two", 9)},
    });
    const RiddenSummary summary(
        survey,
        [](const std::string& map) {
            return map == "m-one" ? std::optional<std::string>("B") : std::nullopt;
        },
        [](const std::string&, const std::string& course) {
            // The name decides the course order here: loop and hill both have 10 riders, and by
            // identifier hill would come first.
            return course == "loop" ? std::optional<std::string>("Alpha") : std::nullopt;
        });
    ASSERT_EQ(summary.maps.size(), 3u);
    EXPECT_EQ(summary.maps[0].name, "B");
    EXPECT_EQ(summary.maps[1].name, "m-two") << "equal riders by name; no pack: the identifier";
    EXPECT_EQ(summary.maps[2].id, "m-zed");
    EXPECT_TRUE(summary.maps[0].courses.empty());
    EXPECT_EQ(summary.maps[0].rides, 2) << "the map tally's figures";

    const auto& two = summary.maps[1];
    EXPECT_EQ(two.riders, 9) << "the map tally, not the courses";
    ASSERT_EQ(two.courses.size(), 2u);
    // Two versions of loop become one course: riders and riders30 take the larger value (10 and
    // 6), rides add up to 20 + 9 = 29, and the closing 2 counts the versions.
    EXPECT_EQ(two.courses[0], (RiddenSummary::Course{"loop", "Alpha", 10, 29, 58, 29'000, 6, 2}));
    EXPECT_EQ(two.courses[1].name, "hill");

    // Courses without a map tally: the largest riders and riders30, the summed counts.
    const RiddenSummary fromCourses(surveyOf({TallyMsg{course("mm", "aa", "0000000000000001", 3, 5, 1)},
                                              TallyMsg{course("mm", "bb", "0000000000000001", 4, 6, 2)}}));
    ASSERT_EQ(fromCourses.maps.size(), 1u);
    const auto& m = fromCourses.maps[0];
    EXPECT_EQ(m.riders, 4);
    EXPECT_EQ(m.riders30, 2);
    EXPECT_EQ(m.rides, 11);
    EXPECT_EQ(m.laps, 22);
    EXPECT_EQ(m.metres, 11'000);
    EXPECT_EQ(m.courses[0].id, "bb");
}

TEST(RiddenSummary, ReadingNeedsEveryRequiredKey) {
    // Format and version are kept as read, so neither an unknown format nor another version number
    // is refused.
    const std::string whole = R"({"attested":false,"format":"other","version":7,"maps":[]})";
    const auto read = RiddenSummary::fromJSON(JSONValue::parse(whole));
    EXPECT_EQ(read.format, "other");
    EXPECT_EQ(read.version, 7);
    // A missing key, a value of the wrong type and a map with nothing but an id each throw; no
    // default is filled in.
    for (const char* bad :
         {R"({"format":"f","version":1,"maps":[]})", R"({"attested":false,"version":1,"maps":[]})",
          R"({"attested":"no","format":"f","version":1,"maps":[]})",
          R"({"attested":false,"format":"f","version":1,"maps":[{"id":"m"}]})"})
        EXPECT_THROW(RiddenSummary::fromJSON(JSONValue::parse(bad)), JSONError) << bad;
}
