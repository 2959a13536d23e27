// The headless snapshots' plan and the two picture pages' lines: the schedule read from the launch
// arguments, the pictures of a pass and the second file's name, the busiest course, padding by
// UTF-16 units, and the monitor and bots pages' lines with their edge cases, the same under a
// German locale.
#include "Monitor/MapGroups.hpp"
#include "Monitor/SnapshotPlan.hpp"
#include "Monitor/SnapshotTexts.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using monitor::BotsSnapshotFacts;
using monitor::BotsSnapshotLines;
using monitor::MonitorSnapshotFacts;
using monitor::MonitorSnapshotLines;
using monitor::Pane;
using monitor::RiderRow;
using monitor::SnapshotPass;
using monitor::SnapshotPicture;
using monitor::SnapshotSchedule;

// What one reading gives: no schedule when the arguments ask for no snapshot, and the lines the
// reader reported along the way.
struct Read {
    std::optional<SnapshotSchedule> schedule;
    std::vector<std::string> warnings;
};

// The callback writes into out by reference, which works because the launch arguments live no
// longer than this function.
Read read(const std::vector<std::string>& arguments) {
    Read out;
    monitor::LaunchArguments launch(arguments,
                                    [&](std::string_view line) { out.warnings.emplace_back(line); });
    out.schedule = SnapshotSchedule::read(launch);
    return out;
}

TEST(SnapshotSchedule, ReadsPathDelayAndInterval) {
    EXPECT_FALSE(read({"-pane", "live"}).schedule);
    // The name of the argument without a path after it asks for nothing, just as if it were
    // absent.
    EXPECT_FALSE(read({"-pane", "live", "-snapshot"}).schedule) << "-snapshot as the last argument";

    // The path is taken as it stands, even when it looks like an argument.
    auto got = read({"-snapshot", "-pane", "live"});
    ASSERT_TRUE(got.schedule);
    EXPECT_EQ(got.schedule->path, "-pane");
    EXPECT_EQ(got.schedule->delay, 25);
    EXPECT_FALSE(got.schedule->every) << "one pass without -snapshot-every";

    // The arguments in more are added after a valid path, so a schedule always comes out and what
    // varies is the delay, the interval and the number of warnings.
    struct Case {
        std::vector<std::string> more;
        double delay;
        std::optional<double> every;
        std::size_t warnings;
    };
    // A value that can't be used gives one warning and leaves the default, 25 for the delay and
    // none for the interval. That covers words, a leading space, an absent value, inf and nan, and
    // also 1e300, which is a number but too large. Zero is a real delay and not taken for absent.
    // A negative interval is passed on as it is, without a warning.
    const Case cases[] = {
        {{"-snapshot-delay", "0"}, 0, std::nullopt, 0},
        {{"-snapshot-delay", "2.5", "-snapshot-every", "60"}, 2.5, 60, 0},
        {{"-snapshot-delay", "soon"}, 25, std::nullopt, 1},
        {{"-snapshot-delay", " 3"}, 25, std::nullopt, 1},
        {{"-snapshot-delay"}, 25, std::nullopt, 1},
        {{"-snapshot-delay", "inf", "-snapshot-every", "nan"}, 25, std::nullopt, 2},
        {{"-snapshot-delay", "1e300"}, 25, std::nullopt, 1},
        {{"-snapshot-every", "often"}, 25, std::nullopt, 1},
        {{"-snapshot-every", "-5"}, 25, -5, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"-snapshot", "x.png"};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const auto r = read(arguments);
        ASSERT_TRUE(r.schedule) << c.more.front();
        EXPECT_EQ(r.schedule->delay, c.delay) << c.more.front();
        EXPECT_EQ(r.schedule->every, c.every) << c.more.back();
        EXPECT_EQ(r.warnings.size(), c.warnings) << c.more.front();
    }
}

// Only the live and map panes give a second picture; for the others both the picture and its path
// stay empty. A course pane and no pane at all give the same monitor picture as the overview.
TEST(SnapshotPass, PicturesFollowThePane) {
    struct Case {
        std::optional<Pane> pane;
        SnapshotPicture first;
        std::optional<SnapshotPicture> second;
        std::string secondPath;
    };
    const Case cases[] = {
        {Pane::live, SnapshotPicture::liveBoard, SnapshotPicture::records, "/tmp/x-records.png"},
        {Pane::map, SnapshotPicture::networkOverview, SnapshotPicture::busiestCourse, "/tmp/x-course.png"},
        {Pane::records, SnapshotPicture::records, std::nullopt, ""},
        {Pane::ledger, SnapshotPicture::ledger, std::nullopt, ""},
        {Pane::bots, SnapshotPicture::bots, std::nullopt, ""},
        {Pane::overview, SnapshotPicture::monitor, std::nullopt, ""},
        {Pane::riders, SnapshotPicture::pane, std::nullopt, ""},
        {Pane::races, SnapshotPicture::pane, std::nullopt, ""},
        {Pane::network, SnapshotPicture::pane, std::nullopt, ""},
        {Pane::activity, SnapshotPicture::pane, std::nullopt, ""},
        {Pane::course(3), SnapshotPicture::monitor, std::nullopt, ""},
        {std::nullopt, SnapshotPicture::monitor, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto pass = SnapshotPass::of(c.pane, "/tmp/x.png");
        EXPECT_EQ(pass.first, c.first);
        EXPECT_EQ(pass.second, c.second);
        EXPECT_EQ(pass.secondPath, c.secondPath);
    }
}

// Only the end of the path counts, and only in small letters: a folder called shots.png keeps its
// name, and shot.PNG gets the new ending added after it. A path that is nothing but .png leaves
// just the ending.
TEST(SnapshotPass, SecondPathReplacesOnlyATrailingPng) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/x.png", "/tmp/x-records.png"},
        {"/srv/shots.png/today.png", "/srv/shots.png/today-records.png"},
        {"shot", "shot-records.png"},
        {"shot.PNG", "shot.PNG-records.png"},
        {".png", "-records.png"},
    };
    for (const auto& [path, second] : cases)
        EXPECT_EQ(monitor::secondPicturePath(path, "-records.png"), second) << path;
}

// Repeats the id through the 32 bytes of the key, so peers with different ids have different keys.
// Without a map the peer has no state at all, which is another case than a state with map 0.
rovancore::PeerSnapshot peer(std::uint8_t id, rovanwire::PeerCard::Role role,
                             std::optional<std::uint8_t> map) {
    rovancore::PeerSnapshot p;
    p.key = voveravu::Bytes(32, id);
    p.card = rovanwire::PeerCard{};
    p.card->role = role;
    if (map) {
        p.state = rovanwire::RiderState{};
        p.state->map = *map;
    }
    return p;
}

TEST(SnapshotPass, BusiestCourseCountsRidersOnAMap) {
    using Role = rovanwire::PeerCard::Role;
    EXPECT_FALSE(monitor::busiestPeerCourse({}));
    // Nodes, riders without a state and riders on no map count for nothing.
    const std::vector<rovancore::PeerSnapshot> idle{
        peer(1, Role::node, 4), peer(2, Role::rider, std::nullopt), peer(3, Role::rider, 0)};
    EXPECT_FALSE(monitor::busiestPeerCourse(idle));

    // Course 5 has three peers but one rider, course 9 has two riders. Counting the nodes would
    // turn the answer into 5.
    const std::vector<rovancore::PeerSnapshot> riders{peer(1, Role::rider, 5), peer(2, Role::rider, 9),
                                                      peer(3, Role::rider, 9), peer(4, Role::node, 5),
                                                      peer(5, Role::node, 5)};
    EXPECT_EQ(monitor::busiestPeerCourse(riders), 9);
    // On equal counts the course found first stays.
    const std::vector<rovancore::PeerSnapshot> tied{peer(1, Role::rider, 5), peer(2, Role::rider, 9),
                                                    peer(3, Role::rider, 9), peer(4, Role::rider, 5)};
    // Course 9 reaches two riders before course 5 does, so the choice can't be made while still
    // counting; it is made on the final counts, where the first course seen wins.
    EXPECT_EQ(monitor::busiestPeerCourse(tied), 5);
}

// The width is counted in UTF-16 units, not in bytes or screen columns: Chloé fills 5 units with 6
// bytes. In a width of 2 the emoji no longer fits after the a, so a space takes its place. A byte
// that is not valid UTF-8 becomes U+FFFD, which counts as one unit.
TEST(SnapshotPad, CountsUtf16UnitsAndNeverSplitsACharacter) {
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"Ana", 6, "Ana   "},
        {"Bartholomew Featherstonehaugh", 16, "Bartholomew Feat"},
        {"Chloé", 5, "Chloé"},
        {"", 3, "   "},
        // An emoji beyond U+FFFF takes two units: it fits whole or is left out whole.
        {"a😀b", 3, "a😀"},
        {"a😀b", 2, "a "},
        {"日本語", 2, "日本"},
        {"x\xff", 3, "x\xEF\xBF\xBD "},
    };
    for (const auto& [text, units, padded] : cases)
        EXPECT_EQ(monitor::snapshotPad(text, units), padded) << text;
}

// Figures shared by the monitor tests. The DHT flags are left at their defaults, and 1536 bytes a
// second is 1.5 KB at 1024 bytes each.
MonitorSnapshotFacts monitorFacts(std::vector<RiderRow> riders) {
    MonitorSnapshotFacts f;
    f.network = "rovan-test-2";
    f.time = "15:04:05";
    f.riders = std::move(riders);
    f.connected = 7;
    f.known = 12;
    f.trying = 3;
    f.dhtNodes = 180;
    f.bytesInPerSec = 1536;
    return f;
}

TEST(MonitorSnapshotLines, EmptyNetworkShowsHeaderFiguresAndEveryGroup) {
    // The packs give the maps and courses that the groups are made from, so they are loaded before
    // any lines are built.
    rovantest::loadFixturePacks();
    const auto lines = MonitorSnapshotLines::of(monitorFacts({}));
    EXPECT_EQ(lines.header, "ROVAN SERVER · rovan-test-2 · 15:04:05");
    // The DHT reads as joining although 180 nodes are known; the number shows only once the start
    // is complete, as the next test does it.
    EXPECT_EQ(lines.figures, "0 people · 0 bots (0 mine) · 0 courses on 0 maps · 0 races · 7 peers linked · "
                             "12 known · 3 trying · DHT joining · 1.5 KB/s in");
    EXPECT_EQ(lines.ages.rfind("By age band: ", 0), 0u);
    auto off = monitorFacts({});
    off.dhtOff = true;
    EXPECT_NE(MonitorSnapshotLines::of(off).figures.find(" · DHT off · "), std::string::npos);
    auto one = monitorFacts({});
    one.connected = 1;
    EXPECT_NE(MonitorSnapshotLines::of(one).figures.find(" · 0 races · 1 peer linked · 12 known · "),
              std::string::npos)
        << MonitorSnapshotLines::of(one).figures;
    // Groups come from the maps and not from the riders, so an empty network still lists all of
    // them.
    ASSERT_EQ(lines.groups.size(), monitor::MapGroups::all({}).size());
    for (const auto& group : lines.groups)
        EXPECT_TRUE(group.line.ends_with(" · 0 people · 0 bots")) << group.line;
    EXPECT_TRUE(lines.riders.empty());
    EXPECT_TRUE(lines.races.empty());
}

TEST(MonitorSnapshotLines, FiguresRowsAndRaces) {
    rovantest::loadFixturePacks();
    auto one = rovantest::riderField(1);
    // Makes the single rider a person, so that the people count is the one that reaches one.
    one[0].isBot = false;
    auto facts = monitorFacts(one);
    facts.dhtBootstrapped = true;
    auto lines = MonitorSnapshotLines::of(facts);
    // Only "course" and "map" lose their "s" at one.
    EXPECT_EQ(lines.figures.substr(0, lines.figures.find(" · 7 peers")),
              "1 people · 0 bots (0 mine) · 1 course on 1 map · 0 races");
    EXPECT_NE(lines.figures.find("DHT 180 nodes · "), std::string::npos) << lines.figures;

    // Thirteen riders give twelve rows, their columns padded to the same places.
    auto field = rovantest::riderField(13);
    // Longer than the 16 units of the name column, so the row shows it cut to Maximilian-Alexa.
    field[0].name = "Maximilian-Alexander von Habsburg";
    // Laps are counted from zero inside and from one in the text, so this shows as lap 1.
    field[0].lap = 0;
    // Lies exactly between two tenths and is exact in binary, so it shows the rounding to the even
    // digit: 31.2.
    field[0].speedKph = 31.25;
    field[0].power = 212;
    facts = monitorFacts(field);
    lines = MonitorSnapshotLines::of(facts);
    ASSERT_EQ(lines.riders.size(), 12u);
    const auto& first = lines.riders.front();
    EXPECT_EQ(first.rfind(field[0].flag + " Maximilian-Alexa ", 0), 0u) << first;
    EXPECT_NE(first.find(" lap 1   31.2 km/h  212 W  "), std::string::npos) << first;
    // "Dai 3" is plain ASCII like the first row, so bytes count as columns.
    const auto lapColumn = lines.riders[3].find(" lap ");
    // A row starts with the rider's flag, whose length in bytes can differ, so each flag's length
    // is taken off before the columns are compared.
    EXPECT_EQ(lapColumn - field[3].flag.size(), first.find(" lap ") - field[0].flag.size());

    // A race without standings ends after its rider count; with standings the first three follow.
    monitor::RaceView bare;
    bare.title = "Scratch race";
    bare.subtitle = "Somewhere";
    bare.riders = {field[0], field[1]};
    // The same race with four standings, one more than the line has room for, so R4 must not
    // appear.
    monitor::RaceView led = bare;
    for (int i = 1; i <= 4; ++i) {
        rovancore::Standing standing;
        standing.position = i;
        standing.name = "R" + std::to_string(i);
        standing.category = "B";
        led.standings.push_back(standing);
    }
    facts.races = {bare, led};
    lines = MonitorSnapshotLines::of(facts);
    ASSERT_EQ(lines.races.size(), 2u);
    EXPECT_EQ(lines.races[0].rfind("🏁 Scratch race · ", 0), 0u) << lines.races[0];
    // The separator before the standings is written even when none follow.
    EXPECT_TRUE(lines.races[0].ends_with(" · 2 riders · ")) << lines.races[0];
    EXPECT_TRUE(lines.races[1].ends_with(" · 2 riders · 1. R1 B  2. R2 B  3. R3 B")) << lines.races[1];
}

// Compares the lines with the groups and riders they should be built from, index by index, so the
// order of the groups is checked as well.
TEST(MonitorSnapshotLines, GroupGridHoldsEachCourseWithItsRiders) {
    rovantest::loadFixturePacks();
    const auto field = rovantest::riderField(40);
    const auto lines = MonitorSnapshotLines::of(monitorFacts(field));
    const auto groups = monitor::MapGroups::all(field);
    ASSERT_EQ(lines.groups.size(), groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& shown = lines.groups[g];
        // A map without any course here still gets its line, which says so.
        if (groups[g].courses.empty()) {
            EXPECT_NE(shown.line.find(" · not on this server · "), std::string::npos) << shown.line;
        }
        ASSERT_EQ(shown.courses.size(), groups[g].courses.size());
        for (const auto& course : shown.courses) {
            // The number in the title and the length of the rider list must both match the riders
            // found on the course, so nobody is counted without being listed.
            const auto on = monitor::ridersOnCourse(field, course.design->index);
            EXPECT_EQ(course.title, course.design->name + " · " + std::to_string(on.size()));
            EXPECT_EQ(course.riders.size(), on.size());
        }
    }
}

// A bot with set figures, chosen so that the row shows how they are shortened: 3.14 W/kg becomes
// 3.1. The flag is given as a country code and comes out as the emoji. The place in the row is the
// map's name, not its id.
rovancore::BotStatus bot(std::string name, std::string category, rovancore::BotActivity activity,
                         std::int64_t lap) {
    rovancore::BotStatus b;
    b.name = std::move(name);
    b.category = std::move(category);
    b.activity = activity;
    b.lap = lap;
    b.flag = "FR";
    b.wkg = 3.14;
    b.speedKph = 8.5;
    b.power = 95;
    b.links = 4;
    b.mapID = "no-such-map";
    b.mapName = "Elsewhere";
    return b;
}

BotsSnapshotFacts botsFacts() {
    BotsSnapshotFacts f;
    f.network = "rovan-test-2";
    f.operatorID = "AB12";
    f.time = "15:04:05";
    // In binary floating point 0.29 × 100 comes out just under 29, so cutting off the decimals
    // would show 28.
    f.fleet.turnout = 0.29;
    f.fleet.maps.clear();
    // The entry marked true is this operator's own, which the network line shows as (you).
    f.operators = {{"AB12", 2, true}, {"BEEF", 9, false}, {"?", 1, false}};
    using rovancore::BotActivity;
    // Three bots in category B, two racing and one in the pen, make up the 3 racing expected
    // there; the free rider in C gives 0 racing. The laps 0, -1, 2 and 5 test the step from
    // counting at zero to counting at one.
    f.myBots = {bot("Ana", "B", BotActivity::racing, 0), bot("Bjørn", "B", BotActivity::racing, -1),
                bot("Chloé", "B", BotActivity::pen, 2), bot("Dai", "C", BotActivity::freeRide, 5)};
    // Only the first bot gets an age band and a place. The others show how the row looks without
    // them: a dash stands in the age column.
    f.myBots[0].ageBand = rovancore::AgeBand::forties;
    f.myBots[0].place = 3;
    return f;
}

TEST(BotsSnapshotLines, FleetSpreadsAndBotRows) {
    rovantest::loadFixturePacks();
    auto facts = botsFacts();
    auto lines = BotsSnapshotLines::of(facts);
    EXPECT_EQ(lines.header, "ROVAN SERVER · YOUR BOTS · rovan-test-2 · operator AB12 · 15:04:05");
    // The turnout is rounded as the fleet form rounds it: 0.29 shows 29.
    EXPECT_NE(lines.fleet.find(" W/kg · ride and race · turnout 29% · Climber 2, Sprinter 2, Rouleur 2, "
                               "Puncheur 2, Time-trialist 1, All-rounder 2, Pace 1"),
              std::string::npos)
        << lines.fleet;
    EXPECT_EQ(lines.fleet.rfind("Fleet: 24 bots on ", 0), 0u) << lines.fleet;
    EXPECT_EQ(lines.ages.rfind("Ages 20–75: ", 0), 0u) << lines.ages;
    // Pen and racing both count as racing; a category without own bots shows its count alone.
    EXPECT_NE(lines.categories.find("Cat B "), std::string::npos);
    EXPECT_NE(lines.categories.find(" (3 racing)"), std::string::npos) << lines.categories;
    EXPECT_NE(lines.categories.find(" (0 racing)"), std::string::npos) << lines.categories;
    EXPECT_EQ(lines.categories.find("Cat A 0 ("), std::string::npos) << lines.categories;
    EXPECT_EQ(lines.network, "Network: 0 people · 0 bots · AB12 (you): 2, BEEF: 9, ?: 1");

    ASSERT_EQ(lines.bots.size(), 4u);
    // The full row fixes the width of every column. Lap 0 reads as lap 1, and the place follows
    // the activity as P3.
    EXPECT_EQ(lines.bots[0],
              "🇫🇷 Ana            All-rounder   3.1 W/kg B  40–49  Elsewhere                      "
              "Racing P3        8.5 km/h   95 W  lap 1  4 links");
    EXPECT_NE(lines.bots[1].find(" B  -      Elsewhere"), std::string::npos) << lines.bots[1];
    EXPECT_NE(lines.bots[1].find("  lap 1  "), std::string::npos) << "lap -1 shows 1";
    EXPECT_NE(lines.bots[2].find("  lap 3  "), std::string::npos) << lines.bots[2];

    // The limits are given the wrong way round, and the line puts the lower one first.
    facts.fleet.ageLow = 60;
    facts.fleet.ageHigh = 40;
    facts.fleet.evenCategories = true;
    facts.fleet.racing = false;
    lines = BotsSnapshotLines::of(facts);
    EXPECT_EQ(lines.ages.rfind("Ages 40–60: ", 0), 0u) << lines.ages;
    EXPECT_EQ(lines.categories.rfind("Categories (shared evenly): Cat A ", 0), 0u) << lines.categories;
    EXPECT_NE(lines.fleet.find(" · ride only · "), std::string::npos) << lines.fleet;
}

// Formatting that follows the C locale would write 3,1 in place of 3.1 under a German one. The
// texts are built from the same facts before and after the switch, so any difference comes from
// the locale.
TEST(SnapshotLines, NumbersStayTheSameUnderAGermanLocale) {
    rovantest::loadFixturePacks();
    const auto before = MonitorSnapshotLines::of(monitorFacts(rovantest::riderField(5)));
    const auto bots = BotsSnapshotLines::of(botsFacts());
    const char* was = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the string that setlocale returns may be overwritten by the next
    // call to it.
    const std::string saved = was ? was : "C";
    // A setlocale that fails changes nothing, so skipping here leaves no locale to put back.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const auto after = MonitorSnapshotLines::of(monitorFacts(rovantest::riderField(5)));
    const auto botsAfter = BotsSnapshotLines::of(botsFacts());
    // Put back before the comparisons, so that a failing check can't leave the German locale to
    // the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(after.figures, before.figures);
    EXPECT_EQ(after.riders, before.riders);
    EXPECT_EQ(botsAfter.fleet, bots.fleet);
    EXPECT_EQ(botsAfter.bots, bots.bots);
}

} // namespace
