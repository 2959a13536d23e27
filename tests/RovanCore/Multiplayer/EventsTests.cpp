/*
 * Checks what an event is and what sets it apart: its identity text, id and race number, its
 * category copies, joining windows, titles, distance and JSON form. The fixture adds one custom
 * map to the fixture packs, registered under a made-up package hash, so that events can name the
 * right package, another one or none. Identity is recomputed by a Python script fed with the same
 * facts, and that test is skipped where Python is missing. Most other tests start from
 * `scratch()`, a plain open race, and change one mark at a time to show its effect.
 */
#include "RovanCore/Multiplayer/Events.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Two package hashes of 64 characters that differ from the first one on, so neither can pass for
// the other, even when shortened.
const std::string wadFF = "ff" + std::string(62, '0');
const std::string wad40 = "40" + std::string(62, '1');
// The part after the @ is the first 12 characters of `wadFF`, so the id agrees with that package
// and not with `wad40`.
const std::string customRoute = "loop@ff0000000000";
constexpr double newYear2026 = 1767225600;

class EventSpecTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
        // A copy of a built-in design under another id. Working on the copy leaves the library's
        // own harbour-crit as it was for the built-in cases.
        RouteDesign custom = *MapLibrary::find("harbour-crit");
        custom.id = customRoute;
        custom.index = 0;
        MapLibrary::addCustom({custom}, wadFF);
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    // Read from the lap when asked, so the expected texts follow the fixture maps and need no edit
    // when a lap's shape changes.
    static std::string fingerprint(std::string_view id) {
        return MapLap::of(MapLibrary::find(id))->physicsHash();
    }
};

// Five laps, open to all categories, not private and with nonce 0. The tests below count on each
// of these defaults.
EventSpec scratch(std::string mapID = "harbour-crit") {
    return EventSpec(RideMode::scratch, std::move(mapID), 5, newYear2026);
}

SpecialEvent::Tag tag(std::string id) {
    return {std::move(id), "Spring Classic", "Once a year.", URL::parse("https://example.org/spring")};
}

TEST_F(EventSpecTest, ExampleIdentityText) {
    // After the fingerprint come mode 3, the five laps and the start in seconds. Absent values are
    // written as "-" and a race without a category as "open", so every piece keeps its place.
    EXPECT_EQ(scratch().identityText(), "rovan-race|rovan-main-2|3|harbour-crit|" +
                                            fingerprint("harbour-crit") + "|3|5|1767225600|0|-|0|-|open");
}

// Every case's text, id and race number recomputed by python's hashlib from the rules alone; what
// the map library decides (the fingerprint piece and the wad piece) is stated by each case.
TEST_F(EventSpecTest, IdentityMatchesIndependentHashes) {
    struct Case {
        const char* name;
        EventSpec event;
        // Empty when the event finds no design, either because the map is unknown or because it
        // names a package the map does not come from.
        std::optional<std::string> fingerprintOf; // the design whose lap's fingerprint the text holds
        std::optional<std::string> wad;
    };
    // Takes the event by value, so `change` works on a copy and the cases cannot affect one
    // another.
    auto with = [](EventSpec e, auto change) {
        change(e);
        return e;
    };
    // Starts with a fraction, before the epoch too, test how seconds are cut. The custom map
    // without a package of its own in the event still puts `wadFF` into the text, because the
    // library knows where it came from. With `wad40` the named package stays in the text but the
    // fingerprint goes, and the same happens to a built-in map.
    const std::vector<Case> cases = {
        {"example", scratch(), "harbour-crit", {}},
        {"missingMap", scratch("nowhere"), {}, {}},
        {"fractionCut",
         with(scratch(), [](EventSpec& e) { e.start = newYear2026 + 0.9; }),
         "harbour-crit",
         {}},
        {"beforeEpoch", with(scratch(), [](EventSpec& e) { e.start = -1.5; }), "harbour-crit", {}},
        {"workout",
         EventSpec(RideMode::groupWorkout, "uplands-short", 0, newYear2026, 45, IntervalStyle::overUnders),
         "uplands-short",
         {}},
        {"privateNonce",
         EventSpec(RideMode::points, "old-town-loop", 12, newYear2026, 0, {}, true, 4'294'967'295u),
         "old-town-loop",
         {}},
        {"seriesStage",
         EventSpec(RideMode::crit, "harbour-crit", 9, newYear2026, 0, {}, false, 0, "2026-W01", 4,
                   RiderCategory::b),
         "harbour-crit",
         {}},
        {"waiting",
         EventSpec(RideMode::scratch, "harbour-crit", 3, newYear2026, 0, {}, true, 0xABCD, {}, {}, {}, 1),
         "harbour-crit",
         {}},
        {"special",
         EventSpec(RideMode::hillClimb, "uplands-climb", 1, newYear2026, 0, {}, false, 0, {}, {}, {}, {},
                   tag("spring-2026 ÄÖ")),
         "uplands-climb",
         {}},
        {"worlds", with(scratch(), [](EventSpec& e) { e.worlds = "2026-01"; }), "harbour-crit", {}},
        {"heat",
         with(scratch(),
              [](EventSpec& e) {
                  // The earlier race's start has a fraction, so that piece is tested for cutting
                  // as well as the event's own start.
                  e.heatOf = newYear2026 - 3.7;
                  e.start = newYear2026 + 40;
              }),
         "harbour-crit",
         {}},
        {"customWithoutWad", scratch(customRoute), customRoute, wadFF},
        {"customWithItsWad", with(scratch(customRoute), [](EventSpec& e) { e.mapWad = wadFF; }), customRoute,
         wadFF},
        {"customOtherWad", with(scratch(customRoute), [](EventSpec& e) { e.mapWad = wad40; }), {}, wad40},
        {"builtInWithWad", with(scratch(), [](EventSpec& e) { e.mapWad = wad40; }), {}, wad40},
        {"everyMark",
         with(EventSpec(RideMode::elimination, customRoute, 4, -86'400.25, 7, IntervalStyle::vo2, true, 9,
                        "1969-W52", 2, RiderCategory::d, -3, tag("x")),
              [](EventSpec& e) {
                  e.worlds = "w";
                  e.mapWad = wadFF;
                  e.heatOf = -0.5;
              }),
         customRoute, wadFF},
    };

    std::string input;
    for (const Case& c : cases) {
        const EventSpec& e = c.event;
        // Holds just what the script may use. Privacy, the early start and the stage are not sent:
        // they are no part of the identity, so the results must agree without them. The package
        // comes from the case and not from the event, whose own field can be unset while the text
        // still has one.
        JSONObjectBuilder line;
        line.set("name", c.name);
        line.set("mapID", e.mapID);
        // Written as null when there is no design, while the optional marks guarded by an `if`
        // below are left out of the line altogether.
        line.set("fingerprint", c.fingerprintOf ? JSONValue(fingerprint(*c.fingerprintOf)) : JSONValue());
        line.set("mode", JSONValue(toRaw(e.mode)));
        line.set("laps", JSONValue(e.laps));
        line.set("start", JSONValue(e.start));
        line.set("minutes", JSONValue(e.minutes));
        if (e.workout) line.set("workout", std::string(toRaw(*e.workout)));
        line.set("nonce", JSONValue(e.nonce));
        line.set("series", e.series);
        if (e.category) line.set("category", std::string(toRaw(*e.category)));
        if (e.waitFor) line.set("waitFor", JSONValue(*e.waitFor));
        if (e.special) line.set("special", e.special->id);
        line.set("worlds", e.worlds);
        line.set("wad", c.wad);
        if (e.heatOf) line.set("heatOf", JSONValue(*e.heatOf));
        // One object to a line, so the line break is what separates the cases for the script.
        input += line.value().canonicalString() + "\n";
    }
    const auto output = rovantest::runWithInput(
        rovantest::python + " " + rovantest::sourceDir() + "/tests/RovanCore/Multiplayer/race_ids.py", input);
    // A machine without Python skips the test instead of failing it, and nothing below is then
    // checked.
    if (!output || !rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is not available";
    std::map<std::string, std::string> expected;
    std::istringstream in(*output);
    // The output is read as pairs of words split at white space, so a text containing a space
    // would throw every later pair out of step.
    for (std::string name, value; in >> name >> value;)
        expected[name] = value;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.event.identityText();
        for (std::size_t at; (at = text.find(' ')) != std::string::npos;)
            text.replace(at, 1, "\u2423");
        // A name the script did not print gives an empty string from the map, so a missing result
        // fails the check instead of passing unseen.
        EXPECT_EQ(text, expected[std::string(c.name) + ".text"]);
        EXPECT_EQ(c.event.id(), expected[std::string(c.name) + ".id"]);
        EXPECT_EQ(std::to_string(c.event.race64()), expected[std::string(c.name) + ".race64"]);
    }
}

TEST_F(EventSpecTest, WhatKeepsAndWhatChangesTheRace) {
    const EventSpec base = scratch();
    const auto id = base.id();

    EventSpec same = base;
    same.startedEarly = newYear2026 - 120;
    same.isPrivate = true;
    same.stage = 3;
    EXPECT_EQ(same.id(), id) << "an early start, privacy and the stage number keep the race";
    // Equality and the hash look at every mark, the id only at those that make another race. Code
    // that asks "is this the same race" must compare ids, since two equal ids can belong to
    // unequal events.
    EXPECT_NE(same, base);
    EXPECT_NE(same.hash(), base.hash());

    // Eight copies with one mark changed in each, so a mark dropped from the identity shows up as
    // two equal ids.
    std::vector<EventSpec> others(8, base);
    others[0].nonce = 1;
    others[1].series = "2026-W01";
    others[2].category = RiderCategory::a;
    others[3].waitFor = 1;
    others[4].special = tag("s");
    others[5].mapWad = wadFF;
    others[6].worlds = "2026-01";
    others[7].heatOf = newYear2026;
    std::vector<std::string> ids{id};
    for (const EventSpec& other : others)
        ids.push_back(other.id());
    // `unique` only notices equal neighbours, so the ids have to be sorted first. The base id is
    // among them, which also catches a copy that still equals the original.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every mark makes another race";
}

TEST_F(EventSpecTest, CategoryRaces) {
    // Writes the races as letters in their order, with "-" for a race that has no category, so a
    // split and an unsplit event can be compared as short texts.
    const auto categories = [](const std::vector<EventSpec>& races) {
        std::string letters;
        for (const EventSpec& race : races)
            letters += race.category ? std::string(toRaw(*race.category)) : "-";
        return letters;
    };
    // Only an open public race splits into four. A chase, a private race and a group ride come
    // back as a single event without a category, and a race that already has one comes back alone
    // with it.
    EXPECT_EQ(categories(scratch().categoryRaces()), "ABCD");
    EXPECT_EQ(categories(EventSpec(RideMode::chase, "harbour-crit", 5, 0).categoryRaces()), "-");
    EXPECT_EQ(categories(EventSpec(RideMode::scratch, "harbour-crit", 5, 0, 0, {}, true).categoryRaces()),
              "-");
    EXPECT_EQ(categories(EventSpec(RideMode::groupRide, "harbour-crit", 0, 0, 60).categoryRaces()), "-");
    EXPECT_EQ(categories(scratch().race(RiderCategory::c).categoryRaces()), "C");

    EXPECT_EQ(scratch().race(RiderCategory::b).open(), scratch());
    EXPECT_EQ(EventSpec(RideMode::chase, "m", 5, 0).race(RiderCategory::b).category, std::nullopt)
        << "a chase never splits";

    // A category race takes riders of its own category and those further down the alphabet, so C
    // takes C and D but not B. It follows that the A race takes all four.
    const EventSpec c = scratch().race(RiderCategory::c);
    EXPECT_FALSE(c.admits("B"));
    EXPECT_TRUE(c.admits("C"));
    EXPECT_TRUE(c.admits("D"));
    EXPECT_TRUE(c.admits("X")) << "a text that is no category";
    EXPECT_TRUE(scratch().race(RiderCategory::a).admits("D"));
    EXPECT_TRUE(scratch().admits("A")) << "an open race";
}

TEST_F(EventSpecTest, MarksAndKinds) {
    // Being a practice race takes both marks: the nonce stays the same below, and clearing the
    // private flag alone ends it.
    EventSpec practice(RideMode::timeTrial, "m", 1, 0, 0, {}, true, EventSpec::practiceNonce);
    EXPECT_TRUE(practice.isPractice());
    practice.isPrivate = false;
    EXPECT_FALSE(practice.isPractice());

    // The tag is the nonce without its lowest six bits: 0b1010101010'110011 is 43,699, and
    // shifting it right by six gives 682, which is 0b1010101010. It exists only while `waitFor` is
    // 1; with 2 the same nonce gives no tag.
    EventSpec waiting(RideMode::scratch, "m", 1, 0, 0, {}, true, 0b1010101010'110011u, {}, {}, {}, 1);
    EXPECT_TRUE(waiting.organiserStarts());
    EXPECT_EQ(waiting.organiserTag(), 0b1010101010u);
    waiting.waitFor = 2;
    EXPECT_FALSE(waiting.organiserStarts());
    EXPECT_EQ(waiting.organiserTag(), std::nullopt);

    EventSpec race = scratch().race(RiderCategory::a);
    EXPECT_TRUE(race.scoresCategoryPoints());
    // Zero is a real time here, the epoch. The mark counts because it is set, whatever its value.
    race.heatOf = 0;
    EXPECT_FALSE(race.scoresCategoryPoints()) << "a heat scores no category points";
    // The scheduled start holds until an early start is recorded, which then takes its place.
    EXPECT_EQ(race.raceStart(), newYear2026);
    race.startedEarly = newYear2026 - 60;
    EXPECT_EQ(race.raceStart(), newYear2026 - 60);
}

TEST_F(EventSpecTest, JoiningWindows) {
    const EventSpec race = scratch();
    EventSpec ride(RideMode::groupRide, "m", 0, newYear2026, 20);
    EventSpec longRide(RideMode::freeRide, "m", 0, newYear2026, 90);
    EventSpec waiting(RideMode::scratch, "m", 1, newYear2026, 0, {}, true, 0, {}, {}, {}, 1);
    struct Case {
        const EventSpec& event;
        double after;
        bool joinable;
    };
    // A race opens just after 600 s before the start and closes 20 s after it, with both edges
    // shut. A timed ride closes 120 s before its end: 90 minutes give 5400 - 120 = 5280, and the
    // 20-minute ride counts as 30, so 1800 - 120 = 1680. A waiting race opens only in the last
    // minute before its start but stays open for three hours.
    const Case cases[] = {
        {race, -600, false},    {race, -599, true},      {race, 19, true},      {race, 20, false},
        {ride, -599.5, true},   {ride, 1679.9, true},    {ride, 1680, false}, // 30-minute floor
        {longRide, 5279, true}, {longRide, 5280, false}, {waiting, -60, false}, {waiting, -59, true},
        {waiting, 10799, true}, {waiting, 10800, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.event.isJoinable(newYear2026 + c.after), c.joinable)
            << c.event.identityText() << " at " << c.after;

    EventSpec early = race;
    // Counted from this early start, 20 s would have been over long before; the race is still open
    // 10 s after the scheduled time.
    early.startedEarly = newYear2026 - 300;
    EXPECT_TRUE(early.isJoinable(newYear2026 + 10)) << "the scheduled start counts";
}

TEST_F(EventSpecTest, TitlesAndSubtitles) {
    // A points race on purpose: a practice title leaves out the mode and keeps only the category.
    EventSpec practice(RideMode::points, "harbour-crit", 1, 0, 0, {}, true, EventSpec::practiceNonce);
    practice.category = RiderCategory::c;
    EXPECT_EQ(practice.title(), "Practice race · Cat C");

    EventSpec stage(RideMode::crit, "harbour-crit", 9, 0, 0, {}, false, 0, "2026-W45", 2);
    EXPECT_EQ(stage.title(), "2026-W45 · Stage 2 · Crit");
    // The heat and category parts are added at the end in this order, after the series, stage and
    // mode.
    stage.heatOf = 0;
    stage.category = RiderCategory::a;
    EXPECT_EQ(stage.title(), "2026-W45 · Stage 2 · Crit · Your heat · Cat A");

    EventSpec special = scratch();
    special.special = tag("s");
    EXPECT_EQ(special.title(), "Spring Classic");
    // Both marks are now set, and the championship's title wins over the special event's.
    special.worlds = "2026-01";
    EXPECT_EQ(special.title(), "World Championships");
    EXPECT_EQ(scratch().title(), "Scratch race");

    EXPECT_EQ(scratch().subtitle(), "Harbour Crit · 5 laps");
    EXPECT_EQ(EventSpec(RideMode::scratch, "harbour-crit", 1, 0).subtitle(), "Harbour Crit · 1 lap");
    // With no design to take a name from, the subtitle falls back to the map's id. Events measured
    // in time show minutes where the others show laps.
    EXPECT_EQ(EventSpec(RideMode::groupRide, "nowhere", 0, 0, 60).subtitle(), "nowhere · 60 min");
    EXPECT_EQ(
        EventSpec(RideMode::groupWorkout, "harbour-crit", 0, 0, 45, IntervalStyle::threshold).subtitle(),
        "Harbour Crit · Threshold · 45 min");
}

TEST_F(EventSpecTest, DesignAndDistance) {
    // An event that names no package accepts whichever one the map came from. Once it names one,
    // that must be the registered package, and a mismatch leaves the event without design or
    // distance.
    EventSpec custom = scratch(customRoute);
    EXPECT_NE(custom.design(), nullptr);
    custom.mapWad = wadFF;
    EXPECT_NE(custom.design(), nullptr);
    custom.mapWad = wad40;
    EXPECT_EQ(custom.design(), nullptr) << "another package of the map";
    EXPECT_EQ(custom.distanceKm(), std::nullopt);

    const double crit = MapLap::of(MapLibrary::find("harbour-crit"))->length();
    EXPECT_DOUBLE_EQ(*scratch().distanceKm(), 5 * crit / 1000);
    EXPECT_EQ(EventSpec(RideMode::groupRide, "harbour-crit", 0, 0, 60).distanceKm(), std::nullopt);
    EXPECT_EQ(scratch("nowhere").distanceKm(), std::nullopt);

    // A hill climb ends at the top of the lap's first KOM; without one it is laps times the lap.
    bool sawKom = false, sawNone = false;
    for (const auto& design : MapLibrary::all()) {
        // Kept in a variable because `segments` refers into the lap and has to stay valid through
        // the rest of the loop body.
        const auto lap = MapLap::of(design);
        const auto& segments = lap->segments();
        const auto kom = std::find_if(segments.begin(), segments.end(),
                                      [](const RaceSegment& s) { return s.kind == RaceSegment::Kind::kom; });
        // Three laps, so the two outcomes differ clearly: with a KOM the laps are ignored, without
        // one they multiply the lap.
        const EventSpec climb(RideMode::hillClimb, design->id, 3, 0);
        SCOPED_TRACE(design->id);
        EXPECT_DOUBLE_EQ(*climb.distanceKm(),
                         kom == segments.end() ? 3 * lap->length() / 1000 : kom->end / 1000);
        (kom == segments.end() ? sawNone : sawKom) = true;
    }
    EXPECT_TRUE(sawKom && sawNone) << "the fixture maps hold laps with and without a KOM";
}

TEST_F(EventSpecTest, JSONForm) {
    // The half second must survive the round trip, although the identity text cuts it off.
    EventSpec full(RideMode::groupWorkout, "harbour-crit", 0, 1767225600.5, 45, IntervalStyle::microBursts,
                   true, 77, "2026-W01", 3, RiderCategory::d, 1, tag("spring"));
    full.startedEarly = 1767225500;
    full.mapWad = wadFF;
    full.worlds = "2026-01";
    full.heatOf = 1767225000;

    const JSONValue json = full.toJSON();
    // The members come in the order they were set, and that order is what is compared here; the
    // canonical text sorts the keys by name instead, as the next expected string shows.
    std::vector<std::string> keys;
    for (const auto& member : json.members())
        keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"mode", "mapID", "laps", "start", "startedEarly", "minutes",
                                              "workout", "isPrivate", "nonce", "series", "stage", "category",
                                              "waitFor", "special", "mapWad", "worlds", "heatOf"}));
    EXPECT_EQ(EventSpec::fromJSON(JSONValue::parse(json.canonicalString())), full);
    // The seven required fields are written even when they are zero or false. Marks that are not
    // set leave no key, not a null.
    EXPECT_EQ(
        scratch().toJSON().canonicalString(),
        R"({"isPrivate":false,"laps":5,"mapID":"harbour-crit","minutes":0,"mode":3,"nonce":0,"start":1767225600})");

    // Written without its braces so that cases can add a field to a complete event and break only
    // that one.
    const std::string base =
        R"("mode":3,"mapID":"m","laps":5,"start":0,"minutes":0,"isPrivate":false,"nonce":0)";
    EXPECT_EQ(EventSpec::fromJSON(
                  JSONValue::parse("{" + base + R"(,"series":null,"category":null,"special":null})")),
              EventSpec(RideMode::scratch, "m", 5, 0))
        << "null is absent";

    // Each text is wrong in one place, and the path must name that place, nested fields included,
    // such as special.about. The cases cover missing fields, wrong types, a mode number with no
    // mode, unknown names, and a nonce of 4294967296, one more than 32 bits can hold.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {R"({"mapID":"m","laps":5,"start":0,"minutes":0,"isPrivate":false,"nonce":0})", "mode"},
        {R"({"mode":3,"mapID":"m","laps":5,"start":0,"isPrivate":false,"nonce":0})", "minutes"},
        {R"({"mode":3,"mapID":"m","laps":5,"start":0,"minutes":0,"nonce":0})", "isPrivate"},
        {R"({"mode":12,"mapID":"m","laps":5,"start":0,"minutes":0,"isPrivate":false,"nonce":0})", "mode"},
        {R"({"mode":3,"mapID":"m","laps":5,"start":0,"minutes":0,"isPrivate":"no","nonce":0})", "isPrivate"},
        {R"({"mode":3,"mapID":"m","laps":5.5,"start":0,"minutes":0,"isPrivate":false,"nonce":0})", "laps"},
        {R"({"mode":3,"mapID":"m","laps":5,"start":0,"minutes":0,"isPrivate":false,"nonce":4294967296})",
         "nonce"},
        {"{" + base + R"(,"category":"E"})", "category"},
        {"{" + base + R"(,"workout":"vo3"})", "workout"},
        {"{" + base + R"(,"special":{"id":"s","title":"t"}})", "special.about"},
        {"{" + base + R"(,"special":{"id":"s","title":"t","about":"a","link":"not a link"}})",
         "special.link"},
    };
    for (const auto& [text, path] : broken) {
        try {
            EventSpec::fromJSON(JSONValue::parse(text));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << text << " was read";
        } catch (const MapDecodeError& error) {
            EXPECT_EQ(error.path, path) << text << ": " << error.what();
        }
    }
}

} // namespace
