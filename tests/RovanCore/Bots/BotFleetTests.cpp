/*
 * Checks the settings of a bot fleet, the file that keeps them, and the riders worked out from
 * them. FleetSettings stores its fields as given, even reversed or out of range, and its methods
 * clamp them when a value is needed; from those come the maps, W/kg, styles, women and ages.
 * FleetFile loads and saves the settings, and moves a file it cannot decode aside before the
 * defaults may replace it. Most tests depend on the fixture maps and on MapLibrary's shared list
 * of downloaded maps, which the test class resets. Reference values come partly from python3, and
 * a child process tests a failing rename.
 */
#include "RovanCore/Bots/BotFleet.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;
namespace fs = std::filesystem;
using Cat = RiderCategory;
using Band = FleetSettings::CategoryBand;

namespace {

// MapLibrary's downloaded maps are shared by the whole process. They are cleared before a test so
// that it starts from the fixture maps, and again after it because MapIDs adds one; TearDown runs
// even when an ASSERT ends the test early.
class BotFleetTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }
};

FleetSettings withCount(std::int64_t count) {
    FleetSettings fleet;
    fleet.count = count;
    return fleet;
}

// The output of a python script fed on stdin; empty when python3 is missing or fails.
std::string python(const std::string& script, const std::string& arguments = "") {
    // The lone dash makes python read the script from stdin, and whatever follows it arrives in
    // sys.argv from index 1.
    return rovantest::runWithInput(rovantest::python + " - " + arguments, script).value_or("");
}

std::int64_t total(const std::map<Cat, std::int64_t>& preview) {
    std::int64_t sum = 0;
    for (const auto& [category, bots] : preview)
        sum += bots;
    return sum;
}

// The fleet file of the fixture library's default fleet, written out by hand.
const char* const defaultFile = R"({
  "count": 24,
  "maps": [
    "harbour-crit",
    "harbour-coast",
    "uplands-short",
    "uplands-long",
    "uplands-climb",
    "old-town-loop"
  ],
  "mix": {
    "all-rounder": 2,
    "climber": 2,
    "pace": 1,
    "puncheur": 2,
    "rouleur": 2,
    "sprinter": 2,
    "time-trialist": 1
  },
  "network": "rovan-test-2",
  "racing": true,
  "turnout": 0.7,
  "useDHT": false,
  "useLAN": true,
  "wkgHigh": 4.2,
  "wkgLow": 2
}
)";

} // namespace

TEST_F(BotFleetTest, DefaultFileHoldsTheTenKeysSorted) {
    rovantest::TempDir dir;
    const fs::path file = dir.path / "fleet.json";
    // save returns something that tests true on failure, so ASSERT_FALSE here means the file was
    // written.
    ASSERT_FALSE(FleetFile::save(file, FleetSettings()));
    // The whole text is compared, so key order, indentation, number format and the final newline
    // are all part of the file's format.
    EXPECT_EQ(rovantest::fileText(file), defaultFile);

    // Read by an independent parser: the keys in sorted order, the values as the defaults.
    const auto result = python(R"(
import json, sys
d = json.load(open(sys.argv[1]))
print(",".join(d.keys()))
print(d["count"], d["network"], d["racing"], d["turnout"], d["useDHT"], d["useLAN"], d["wkgHigh"], d["wkgLow"])
print(sorted(d["mix"].items()))
)",
                               file.string());
    // Python keeps the order of the keys as read, which shows the sorting. It prints wkgLow as 2
    // and not 2.0 because the file holds a whole number without a fraction.
    EXPECT_EQ(result, "count,maps,mix,network,racing,turnout,useDHT,useLAN,wkgHigh,wkgLow\n"
                      "24 rovan-test-2 True 0.7 False True 4.2 2\n"
                      "[('all-rounder', 2), ('climber', 2), ('pace', 1), ('puncheur', 2), ('rouleur', 2), "
                      "('sprinter', 2), ('time-trialist', 1)]\n");

    const auto loaded = FleetFile::load(file);
    EXPECT_EQ(loaded.settings, FleetSettings());
    EXPECT_TRUE(loaded.writable);
}

TEST_F(BotFleetTest, EveryFieldRoundTripsAndOptionalsReadAsAbsent) {
    FleetSettings fleet;
    fleet.count = 37;
    // An unknown map, a reversed W/kg range, a negative weight and a fillMax below 1 must all
    // survive the round trip. Clamping while reading or writing would lose what the operator
    // entered.
    fleet.maps = {"uplands-long", "nowhere"};
    fleet.wkgLow = 3.3;
    fleet.wkgHigh = 1.5;
    fleet.mix = {{"climber", 0.5}, {"pace", -1}, {"unknown-style", 3}};
    fleet.racing = false;
    fleet.turnout = 0.25;
    fleet.network = "rovan-main-2";
    fleet.useDHT = true;
    fleet.useLAN = false;
    fleet.evenCategories = true;
    fleet.womenShare = 1.7; // stored as it is
    fleet.ageLow = 60;
    fleet.ageHigh = 30;
    fleet.fillRaces = false;
    fleet.fillMax = -5;
    EXPECT_EQ(FleetSettings::fromJSON(JSONValue::parse(fleet.toJSON().prettyString())), fleet);

    // Integers for numbers, null for optionals, unknown keys: all taken.
    const auto read = FleetSettings::fromJSON(JSONValue::parse(
        R"({"count": 5, "maps": [], "wkgLow": 2, "wkgHigh": 3, "mix": {"pace": 1}, "racing": true,
            "turnout": 1, "network": "n", "useDHT": false, "useLAN": true, "womenShare": null,
            "fillMax": null, "colour": "red"})"));
    EXPECT_EQ(read.count, 5);
    EXPECT_EQ(read.wkgLow, 2.0);
    EXPECT_EQ(read.mix, (std::map<std::string, double>{{"pace", 1}}));
    // These fields are optionals, so each test asks whether a value is present and not what it is;
    // a present false would fail here too.
    EXPECT_FALSE(read.evenCategories || read.womenShare || read.ageLow || read.ageHigh || read.fillRaces ||
                 read.fillMax);
    // Absent fields get their defaults through the methods: filling is on with a limit of 48,
    // women are 0.3 of the fleet, ages run from 20 to 75, and categories are not spread evenly.
    EXPECT_TRUE(read.fills());
    EXPECT_EQ(read.fillLimit(), 48);
    EXPECT_EQ(read.womenFraction(), 0.3);
    EXPECT_EQ(read.youngest(), 20);
    EXPECT_EQ(read.oldest(), 75);
    EXPECT_FALSE(read.spreadsCategories());
}

TEST_F(BotFleetTest, BadFilesAreMovedAsideNotOverwritten) {
    struct Case {
        const char* text;
        const char* why;
    };
    // In order: a required key is missing, a number is given as a string, the same inside mix, and
    // the text ends too early. The second member labels a failure and is not looked for in the log
    // line.
    const Case cases[] = {
        {R"({"count": 5, "maps": [], "wkgLow": 2, "wkgHigh": 3, "mix": {}, "racing": true, "turnout": 1,
             "network": "n", "useDHT": false})",
         "useLAN"},
        {R"({"count": "5", "maps": [], "wkgLow": 2, "wkgHigh": 3, "mix": {}, "racing": true, "turnout": 1,
             "network": "n", "useDHT": false, "useLAN": true})",
         "count"},
        {R"({"count": 5, "maps": [], "wkgLow": 2, "wkgHigh": 3, "mix": {"pace": "1"}, "racing": true,
             "turnout": 1, "network": "n", "useDHT": false, "useLAN": true})",
         "mix.pace"},
        {"{\"count\": 5,", "JSON"},
    };
    for (const auto& c : cases) {
        // A new directory for each case keeps the count of moved files at the end of the loop to
        // that case alone.
        rovantest::TempDir dir;
        const fs::path file = dir.path / "fleet.json";
        rovantest::writeText(file, c.text);
        std::vector<std::string> lines;
        // The line is copied into a string because a view need not stay valid after the callback
        // returns.
        const auto loaded = FleetFile::load(file, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(loaded.settings, FleetSettings()) << c.why;
        // The settings may be saved again because the bad file is out of the way; the child test
        // further down shows the opposite case.
        EXPECT_TRUE(loaded.writable);
        ASSERT_EQ(lines.size(), 1u) << c.why;
        EXPECT_NE(lines[0].find("fleet.json"), std::string::npos) << lines[0];
        EXPECT_FALSE(fs::exists(file)) << c.why;

        // The operator's file survives beside the new one.
        ASSERT_FALSE(FleetFile::save(file, loaded.settings));
        // Exactly one moved file must exist with the original text. The suffix after "bad-"
        // varies, so the search goes by prefix.
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(dir.path))
            if (entry.path().filename().string().starts_with("fleet.json.bad-")) {
                EXPECT_EQ(rovantest::fileText(entry.path()), c.text);
                ++kept;
            }
        EXPECT_EQ(kept, 1) << c.why;
    }

    rovantest::TempDir dir;
    EXPECT_EQ(FleetFile::load(dir.path / "fleet.json").settings, FleetSettings())
        << "absent: the default fleet";
    // Exists but cannot be read as a file: no absent one, so the load stops and moves nothing.
    fs::create_directory(dir.path / "fleet.json");
    std::vector<std::string> lines;
    // An absent file gives the default fleet, but an unreadable one must throw, or a later save
    // could replace settings that were never read.
    EXPECT_THROW(
        (void)FleetFile::load(dir.path / "fleet.json", [&](std::string_view l) { lines.emplace_back(l); }),
        voveravu::UnreadableFile);
    EXPECT_TRUE(fs::is_directory(dir.path / "fleet.json"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(BotFleetTest, SaveFailureKeepsTheOldFile) {
    rovantest::TempDir dir;
    const fs::path file = dir.path / "fleet.json";
    ASSERT_FALSE(FleetFile::save(file, withCount(7)));
    FleetSettings broken;
    // JSON has no number for infinity, so these settings cannot be written. The save must report
    // that and leave the earlier file, with count 7, in place.
    broken.wkgHigh = INFINITY;
    EXPECT_TRUE(FleetFile::save(file, broken));
    EXPECT_EQ(FleetFile::load(file).settings.count, 7);
}

TEST_F(BotFleetTest, DerivedValuesClampTheirFields) {
    struct Limit {
        std::optional<std::int64_t> fillMax;
        std::int64_t limit;
    };
    // The limit is 48 when unset and is otherwise held to 1 through 96: 0 and -5 give 1, 1000
    // gives 96, and 60 stays.
    for (const Limit& c : {Limit{{}, 48}, Limit{0, 1}, Limit{-5, 1}, Limit{1000, 96}, Limit{60, 60}}) {
        FleetSettings fleet;
        fleet.fillMax = c.fillMax;
        EXPECT_EQ(fleet.fillLimit(), c.limit);
    }
    FleetSettings fleet;
    for (const auto& [share, fraction] :
         std::vector<std::pair<double, double>>{{1.7, 1}, {-0.2, 0}, {0.45, 0.45}}) {
        fleet.womenShare = share;
        EXPECT_EQ(fleet.womenFraction(), fraction);
    }
    fleet.ageLow = 60;
    fleet.ageHigh = 30;
    // The ends are put in order when read, so 60 and 30 give 30 to 60 while the fields keep what
    // was stored.
    EXPECT_EQ(fleet.youngest(), 30);
    EXPECT_EQ(fleet.oldest(), 60);
    // With the upper end unset its default of 75 applies, and the lower end of 60 stays.
    fleet.ageHigh.reset();
    EXPECT_EQ(fleet.youngest(), 60);
    EXPECT_EQ(fleet.oldest(), 75);

    EXPECT_EQ(fleet.weight(BotStyle::climber), 2);
    // A style missing from the mix and one with a negative weight both count as 0, so neither can
    // upset the sharing out of styles.
    fleet.mix.erase("pace");
    EXPECT_EQ(fleet.weight(BotStyle::pace), 0);
    fleet.mix["pace"] = -1;
    EXPECT_EQ(fleet.weight(BotStyle::pace), 0);
}

TEST_F(BotFleetTest, CategoryBandsOfTheRange) {
    struct Case {
        double low, high;
        std::vector<Band> bands;
        std::int64_t perMap;
    };
    // Each band but the last ends 0.06 below the next one's start, as D at 2.44 before C at 2.5.
    // The last ends at the range's own top.
    const std::vector<Band> full{
        {Cat::d, 2.0, 2.44}, {Cat::c, 2.5, 3.14}, {Cat::b, 3.2, 3.94}, {Cat::a, 4.0, 4.2}};
    // A map takes three bots for each band the range reaches and at least three: four bands give
    // 12, two give 6 and none gives 3. Reversed ends give the same bands as ordered ones, and a
    // range of a single point has none.
    const Case cases[] = {
        {2.0, 4.2, full, 12},
        {4.2, 2.0, full, 12},
        {3.0, 3.0, {}, 3},
        {2.45, 2.49, {}, 3}, // between D and C
        {3.0, 3.5, {{Cat::c, 3.0, 3.14}, {Cat::b, 3.2, 3.5}}, 6},
        {0, 200, {{Cat::d, 0, 2.44}, {Cat::c, 2.5, 3.14}, {Cat::b, 3.2, 3.94}, {Cat::a, 4.0, 98.94}}, 12},
    };
    for (const auto& c : cases) {
        FleetSettings fleet;
        fleet.wkgLow = c.low;
        fleet.wkgHigh = c.high;
        EXPECT_EQ(fleet.categoryBands(), c.bands) << c.low << " to " << c.high;
        EXPECT_EQ(fleet.botsPerMap(), c.perMap) << c.low << " to " << c.high;
    }
}

TEST_F(BotFleetTest, MaxBotsGrowsWithTheMaps) {
    // The numbers fit 12 bots a map with a floor of 200: 16 maps would make 192 and stay at 200,
    // while 17 make 204.
    EXPECT_EQ(FleetSettings::maxBotsFor(0), 200);
    EXPECT_EQ(FleetSettings::maxBotsFor(16), 200);
    EXPECT_EQ(FleetSettings::maxBotsFor(17), 204);
    EXPECT_EQ(FleetSettings::maxBots(), 200) << "the fixture library has six maps";
}

TEST_F(BotFleetTest, MapIDs) {
    const std::vector<std::string> calendar = EventCalendar::maps();
    ASSERT_EQ(calendar.size(), 6u);

    // The number of maps follows from the count at 12 bots a map: 2 bots still get one map, 24 get
    // two, and a huge count stops at the calendar's six.
    EXPECT_EQ(withCount(2).mapIDs(), std::vector<std::string>{calendar[0]}) << "at least one map";
    EXPECT_EQ(withCount(24).mapIDs(), (std::vector<std::string>{calendar[0], calendar[1]})) << "12 a map";
    EXPECT_EQ(withCount(100000).mapIDs(), calendar) << "at most every map";

    FleetSettings chosen = withCount(100);
    chosen.maps = {calendar[4], "nowhere", calendar[1]};
    EXPECT_EQ(chosen.mapIDs(), (std::vector<std::string>{calendar[1], calendar[4]}))
        << "in the calendar's order";
    chosen.maps = {"nowhere"};
    EXPECT_EQ(chosen.mapIDs().size(), 6u) << "nothing valid chosen: the calendar's maps";

    // This id is in the library, unlike "nowhere", so the choice counts as valid and the
    // calendar's maps do not step in. As the calendar lacks it, the result is empty.
    RouteDesign downloaded;
    downloaded.id = "far@0a0a0a0a0a0a";
    downloaded.index = 140;
    MapLibrary::addDownloaded({downloaded}, std::nullopt, std::nullopt);
    chosen.maps = {"far@0a0a0a0a0a0a"};
    EXPECT_TRUE(chosen.mapIDs().empty()) << "a chosen downloaded map the calendar does not ride";
}

TEST_F(BotFleetTest, PreviewsSplitTheFleetOverMaps) {
    // 37 bots at 12 a map fill three maps. The one left over goes to the first, giving 13, 12 and
    // 12, and the preview without a map must add up to 37 again.
    FleetSettings fleet = withCount(37);
    const auto ids = fleet.mapIDs();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(total(fleet.categoryPreview(ids[0])), 13);
    EXPECT_EQ(total(fleet.categoryPreview(ids[1])), 12);
    EXPECT_EQ(total(fleet.categoryPreview(ids[2])), 12);
    EXPECT_TRUE(fleet.categoryPreview(EventCalendar::maps()[5]).empty()) << "not among the fleet's maps";
    EXPECT_EQ(total(fleet.categoryPreview()), 37);

    // 12 bots over 2.0 to 4.2 W/kg, evenly from 2.09 to 4.11: D below 2.5, C below 3.2, B, A from 4.0.
    EXPECT_EQ(fleet.categoryPreview(ids[1]),
              (std::map<Cat, std::int64_t>{{Cat::d, 3}, {Cat::c, 4}, {Cat::b, 4}, {Cat::a, 1}}));
    // With even categories the same 12 bots are dealt over the four bands, three to each, instead
    // of following where their W/kg happens to fall.
    fleet.evenCategories = true;
    EXPECT_EQ(fleet.categoryPreview(ids[1]),
              (std::map<Cat, std::int64_t>{{Cat::d, 3}, {Cat::c, 3}, {Cat::b, 3}, {Cat::a, 3}}));
    fleet.wkgLow = fleet.wkgHigh = 3.5;
    EXPECT_EQ(fleet.categoryPreview(), (std::map<Cat, std::int64_t>{{Cat::b, 37}})) << "no band: by W/kg";

    EXPECT_TRUE(withCount(0).categoryPreview().empty());
    EXPECT_TRUE(withCount(0).agePreview().empty());
    // The preview holds the count to maxBots, so 10000 becomes 200 here, and the ages below must
    // add up to the same number.
    EXPECT_EQ(total(withCount(10000).categoryPreview()), FleetSettings::maxBots());

    std::int64_t ages = 0;
    for (const auto& [band, bots] : withCount(10000).agePreview())
        ages += bots;
    EXPECT_EQ(ages, FleetSettings::maxBots());
    // Ten bots from 20 to 75: ages 22, 28, 34, 39, 45, 50, 56, 62, 67, 73.
    EXPECT_EQ(withCount(10).agePreview(), (std::map<AgeBand, std::int64_t>{{AgeBand::under30, 2},
                                                                           {AgeBand::thirties, 2},
                                                                           {AgeBand::forties, 1},
                                                                           {AgeBand::fifties, 2},
                                                                           {AgeBand::sixties, 2},
                                                                           {AgeBand::over70, 1}}));
}

TEST_F(BotFleetTest, StylesSpreadTheMix) {
    using S = BotStyle;
    FleetSettings fleet = withCount(4);
    // Two equal weights alternate from the start instead of coming in blocks, so even a short
    // fleet shows the mix.
    fleet.mix = {{"climber", 1}, {"sprinter", 1}};
    EXPECT_EQ(fleet.styles(), (std::vector<S>{S::climber, S::sprinter, S::climber, S::sprinter}));

    fleet = withCount(8);
    // The seven styles each get one place before climber gets its second, although time-trialist
    // and pace weigh half as much as the others.
    EXPECT_EQ(fleet.styles(), (std::vector<S>{S::climber, S::sprinter, S::rouleur, S::puncheur, S::allRounder,
                                              S::timeTrialist, S::pace, S::climber}))
        << "the default mix, ties to the earlier style";

    fleet.mix.clear();
    fleet.count = 5;
    // An empty mix gives all-rounders, and a negative count counts as no bots.
    EXPECT_EQ(fleet.styles(), std::vector<S>(5, S::allRounder));
    fleet.count = -3;
    EXPECT_TRUE(fleet.styles().empty());

    // With every weight 0 the fleet is still held to maxBots.
    fleet.mix = {{"climber", 0}, {"pace", -2}};
    // Such a count must be cut to maxBots before a list is built from it, or it would ask for a
    // trillion entries. With pace the single positive weight, the whole list is then pace.
    fleet.count = 1'000'000'000'000;
    EXPECT_EQ(static_cast<std::int64_t>(fleet.styles().size()), FleetSettings::maxBots());
    fleet.mix["pace"] = 1;
    EXPECT_EQ(fleet.styles(), std::vector<S>(static_cast<std::size_t>(FleetSettings::maxBots()), S::pace));
}

TEST_F(BotFleetTest, WomenComeAtAnEvenRate) {
    FleetSettings fleet = withCount(8);
    fleet.maps = {"harbour-crit"}; // one group
    fleet.womenShare = 0;
    EXPECT_EQ(fleet.women(), std::vector<bool>(8, false));
    fleet.womenShare = 1;
    EXPECT_EQ(fleet.women(), std::vector<bool>(8, true));
    // A share of one half alternates and starts with a woman, so women are spread through the
    // group and not gathered at one end.
    fleet.womenShare = 0.5;
    EXPECT_EQ(fleet.women(), (std::vector<bool>{true, false, true, false, true, false, true, false}));

    // Three maps: the groups' golden-ratio offsets stagger their first women.
    fleet = withCount(36);
    fleet.womenShare = 0.3;
    const auto women = fleet.women();
    ASSERT_EQ(women.size(), 36u);
    EXPECT_EQ(std::vector<bool>(women.begin(), women.begin() + 6),
              (std::vector<bool>{false, false, true, true, false, false}));
    // 0.3 of 36 is 10.8, so 11 women is the nearest whole number even though the rate runs
    // separately in each group.
    EXPECT_EQ(std::count(women.begin(), women.end(), true), 11);
    EXPECT_TRUE(withCount(0).women().empty());
}

TEST_F(BotFleetTest, WkgAndAge) {
    FleetSettings fleet;
    fleet.wkgLow = 4.2;
    fleet.wkgHigh = 2.0;
    // The range was set with its ends reversed, yet seed 0 still gives the lower value and seed 1
    // the higher.
    EXPECT_EQ(fleet.wkg(0, BotStyle::climber, 0), 2.0);
    EXPECT_EQ(fleet.wkg(1, BotStyle::climber, 0), 4.2);
    EXPECT_EQ(fleet.wkg(7, BotStyle::climber, 0), 4.2) << "seed held to 0 ... 1";
    fleet.wkgLow = fleet.wkgHigh = 3.456;
    // A pace bot's W/kg is rounded to a tenth and the other style's to a hundredth, so 3.456
    // becomes 3.5 and 3.46.
    EXPECT_EQ(fleet.wkg(0.5, BotStyle::pace, 0), 3.5);
    EXPECT_EQ(fleet.wkg(0.5, BotStyle::rouleur, 0), 3.46);

    FleetSettings even;
    even.evenCategories = true;
    // With even categories the last argument picks the band and wraps in both directions: -1 is A,
    // and 5 lands on index 1, C. The seed then moves within that band, so 0.5 in C gives the
    // middle of 2.5 and 3.14, which is 2.82.
    EXPECT_EQ(even.wkg(0, BotStyle::climber, 0), 2.0);    // D
    EXPECT_EQ(even.wkg(1, BotStyle::climber, 2), 3.94);   // B
    EXPECT_EQ(even.wkg(0, BotStyle::climber, -1), 4.0);   // the last band, A
    EXPECT_EQ(even.wkg(0.5, BotStyle::climber, 5), 2.82); // C

    // A fleet's bot: 20 bots on one map share 2.0 to 4.2 out in steps of 0.11 W/kg.
    const FleetSettings twenty = withCount(20);
    ASSERT_EQ(twenty.mapIDs().size(), 1u);
    struct Slot {
        std::int64_t slot;
        double seed;
        double wkg;
        const char* why;
    };
    // A slot starts at 2.0 + 0.11 * slot and the seed moves within it: slot 4 with seed 1 gives
    // 2.55. With seed 0 it would be 2.44, in D, but the slot's middle, 2.495, rounds to 2.5 in C,
    // so the middle is used. This keeps a bot's category independent of its seed.
    for (const Slot& c : {Slot{0, 0, 2.0, "the range's bottom"}, Slot{19, 1, 4.2, "its top"},
                          Slot{10, 0, 3.1, "its own place"}, Slot{4, 1, 2.55, "its own place, C"},
                          Slot{4, 0, 2.5, "D would leave the middle's C: the middle"}, Slot{18, 1, 4.09, "A"},
                          Slot{-3, 0, 2.0, "no slot below 0"}})
        EXPECT_EQ(twenty.slotWkg(c.slot, c.seed, BotStyle::climber), c.wkg) << c.why;
    // The middle of slot 10 is 3.155, which a pace bot rounds to 3.2 and so to B. The category is
    // judged after rounding.
    EXPECT_EQ(twenty.slotWkg(10, 0.5, BotStyle::pace), 3.2) << "a pace bot's tenth: B at the middle";
    EXPECT_EQ(twenty.slotWkg(10, 0, BotStyle::pace), 3.2) << "3.1 would be C";
    FleetSettings evenTwenty = twenty;
    evenTwenty.evenCategories = true;
    // Slot 6 on a single map picks band 6 % 4 = 2, which is B, and seed 0.5 gives the middle of
    // 3.2 and 3.94.
    EXPECT_EQ(evenTwenty.slotWkg(6, 0.5, BotStyle::climber), 3.57) << "band B by the pass, the seed within";

    // Both ends count, so 20 to 75 is 56 ages: seed 0.5 gives 20 + 28 = 48, and seed 1 is held to
    // 75 where it would otherwise reach 76.
    EXPECT_EQ(fleet.age(1), 75);
    EXPECT_EQ(fleet.age(0), 20);
    EXPECT_EQ(fleet.age(0.5), 48);
    fleet.ageLow = 40;
    fleet.ageHigh = 40;
    EXPECT_EQ(fleet.age(1), 40);
    // The distance between these ends does not fit in 64 signed bits, so taking it by plain
    // subtraction would overflow. Seed 0 must still give exactly the lower end.
    fleet.ageLow = std::numeric_limits<std::int64_t>::min();
    fleet.ageHigh = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(fleet.age(0), std::numeric_limits<std::int64_t>::min()) << "far ends do not overflow";
}

TEST_F(BotFleetTest, AgeSeedMatchesTheStableHash) {
    // Computed independently: FNV-1a from the game's start value, low 47 bits, of the key's hex.
    const std::string expected = python(R"(
for key in (bytes(range(32)), bytes(32), bytes([255]) * 32, bytes(range(100, 132))):
    h = 1469598103934665603
    for b in (key.hex() + "|age").encode():
        h = ((h ^ b) * 1099511628211) % 2**64
    print(repr(((h & (2**47 - 1)) % 10000) / 10000))
)");
    if (expected.empty()) GTEST_SKIP() << "no python3";
    // The keys must stand in the same order as in the script, as results are matched line by line.
    // The second stays all zero, like bytes(32) there.
    std::vector<voveravu::Bytes> keys(4, voveravu::Bytes(32));
    for (std::size_t i = 0; i < 32; ++i) {
        keys[0][i] = static_cast<std::uint8_t>(i);
        keys[2][i] = 0xFF;
        keys[3][i] = static_cast<std::uint8_t>(100 + i);
    }
    std::istringstream lines(expected);
    for (const auto& key : keys) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        // Python's repr prints enough digits to read back the same double, so an exact comparison
        // works. The remainder by 10000 keeps the seed at or below 0.9999.
        EXPECT_EQ(FleetSettings::ageSeed(key), std::stod(line)) << voveravu::hex(key);
    }
}

// The child half of the test below: the fleet loads from a bad file that cannot be moved aside.
TEST(FleetFileUnderFault, ChildLoadsWhileRenameFails) {
    // The parent test passes the file's path in this variable. In an ordinary run it is unset and
    // the test skips itself.
    const char* path = std::getenv("ROVAN_FAULT_FILE");
    if (!path) GTEST_SKIP() << "runs only as the child of ABadFileThatCannotMoveIsNeverWritten";
    // This is a plain TEST without the class's SetUp, so the fixture maps must be loaded here
    // before the settings use them.
    rovantest::loadFixturePacks();
    std::vector<std::string> lines;
    const auto loaded = FleetFile::load(path, [&](std::string_view line) { lines.emplace_back(line); });
    // The bad file is still in its place, so the fleet may run on the defaults but must not save
    // over it.
    EXPECT_FALSE(loaded.writable);
    EXPECT_EQ(loaded.settings.count, FleetSettings().count);
    EXPECT_FALSE(lines.empty());
}

TEST(FleetFileUnderFault, ABadFileThatCannotMoveIsNeverWritten) {
    rovantest::TempDir dir;
    const fs::path file = dir.path / "fleet.json";
    rovantest::writeText(file, "{\"count\": 5");
    // Runs the test named here in a child whose rename calls fail with EIO. All three forms are
    // listed because the C library may use any of them. The name must match the test above, or the
    // child would run nothing.
    const auto child = rovantest::runTestUnderFault("FleetFileUnderFault.ChildLoadsWhileRenameFails",
                                                    "rename,renameat,renameat2", "EIO",
                                                    {"ROVAN_FAULT_FILE=" + file.string()});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    // A skipped test also exits with 0, so the status alone would not show that the child did its
    // checks; the output must report one passed test.
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
    // The parent reads the file after the child has ended: its text must be unchanged, neither
    // moved away nor replaced by the defaults.
    EXPECT_EQ(rovantest::fileText(file), "{\"count\": 5");
}
