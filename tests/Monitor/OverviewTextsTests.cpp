/*
 * Feeds hand-made rider rows, snapshots and map groups to the functions behind the overview page
 * and compares the strings, scales and points they return. Plain values go in and come out, so
 * there are no queues to drain and no clock to move. The tests of map groups and events load the
 * fixture packs first, because built-in maps and the event calendar are looked up there. The
 * expected strings are the exact wording, so a change of wording has to be made here as well.
 */
#include "Monitor/OverviewTexts.hpp"

#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

namespace {

using monitor::AgeGroup;
using monitor::OperatorRow;
using monitor::OverviewTexts;
using monitor::RiderRow;

// Sets just the three fields these tests depend on and leaves the rest at their defaults. Race 0
// stands for being in no race.
RiderRow rider(bool bot, std::optional<std::string> op = std::nullopt, std::uint64_t race = 0) {
    RiderRow row;
    row.isBot = bot;
    row.botOperator = std::move(op);
    row.race = race;
    return row;
}

// Only a count of exactly 1 takes the singular; 0 is plural like 3 and 12.
TEST(OverviewTexts, PeopleAndBotsCountsEachKind) {
    EXPECT_EQ(monitor::peopleAndBots({}), "0 people · 0 bots");
    EXPECT_EQ(monitor::peopleAndBots({rider(false), rider(true)}), "1 person · 1 bot");
    std::vector<RiderRow> rows(3, rider(false));
    rows.insert(rows.end(), 12, rider(true));
    EXPECT_EQ(monitor::peopleAndBots(rows), "3 people · 12 bots");
}

TEST(OverviewTexts, GroupsLineJoinsRows) {
    EXPECT_EQ(monitor::groupsLine({}), "");
    // In each group the first number is people and the second bots; a zero is written out rather
    // than left off.
    EXPECT_EQ(monitor::groupsLine({{"30-39", 2, 5}, {"40-49", 1, 0}}), "30-39 2p+5b · 40-49 1p+0b");
}

TEST(OverviewTexts, BotsByOperatorPutsThisServerFirst) {
    std::vector<RiderRow> bots;
    bots.insert(bots.end(), 9, rider(true, "BEEF"));
    bots.insert(bots.end(), 2, rider(true, "AB12"));
    bots.insert(bots.end(), 3, rider(true));
    const auto rows = monitor::botsByOperator(bots, "AB12");
    // This server's row leads although it has only 2 bots; the others follow by falling count.
    // Bots that name no operator are gathered under "?".
    EXPECT_EQ(rows, (std::vector<OperatorRow>{{"AB12", 2, true}, {"BEEF", 9, false}, {"?", 3, false}}));
    EXPECT_TRUE(monitor::botsByOperator({}, "AB12").empty());
    // Without a fleet of its own nothing is marked.
    const auto others = monitor::botsByOperator(bots, "0000");
    // With no row to put first, count alone decides: 9, then 3 for "?", then 2, so AB12 moves from
    // the front to the back.
    EXPECT_EQ(others.front(), (OperatorRow{"BEEF", 9, false}));
    EXPECT_EQ(others.back(), (OperatorRow{"AB12", 2, false}));
}

TEST(OverviewTexts, TilesAndNotes) {
    rovancore::NetSnapshot snap;
    // Set from the start, so the checks below show that the number is held back until the node is
    // running, has the hash table enabled and has bootstrapped, in that order.
    snap.dht.nodes = 412;
    EXPECT_EQ(OverviewTexts::dhtNodes(snap), "…");
    snap.running = true;
    EXPECT_EQ(OverviewTexts::dhtNodes(snap), "off") << "running without the hash table";
    snap.dhtEnabled = true;
    EXPECT_EQ(OverviewTexts::dhtNodes(snap), "…");
    snap.dht.bootstrapped = true;
    EXPECT_EQ(OverviewTexts::dhtNodes(snap), "412");

    using Kind = rovancore::BotEngine::State::Kind;
    EXPECT_EQ(OverviewTexts::noBots(Kind::preparing), "Your bots are on their way…");
    EXPECT_EQ(OverviewTexts::noBots(Kind::running), "Your bots are on their way…");
    EXPECT_EQ(OverviewTexts::noBots(Kind::stopped), "No bots out. Run some from Your bots.");
    EXPECT_EQ(OverviewTexts::noBots(Kind::failed), "No bots out. Run some from Your bots.");

    // Five operators fit in the list, so five leave no remainder and seven leave 7 - 5 = 2.
    EXPECT_EQ(OverviewTexts::moreOperators(5), std::nullopt);
    EXPECT_EQ(OverviewTexts::moreOperators(7), "and 2 more");

    // The scale is the largest sum of people and bots in one group, and at least 1, so it can't be
    // zero when nobody is there. Below, 3 + 4 = 7 beats 6 + 0.
    EXPECT_EQ(OverviewTexts::ageScale({}), 1);
    EXPECT_EQ(OverviewTexts::ageScale({{"a", 0, 0}, {"b", 0, 0}}), 1);
    EXPECT_EQ(OverviewTexts::ageScale({{"a", 3, 4}, {"b", 6, 0}}), 7);
}

TEST(OverviewTexts, MapSectionTexts) {
    rovantest::loadFixturePacks();
    monitor::MapGroup group;
    group.kind = monitor::MapGroup::Kind::file;
    EXPECT_EQ(OverviewTexts::courseCount(group), std::nullopt);
    EXPECT_EQ(OverviewTexts::missingCourses(group),
              "A map file a rider added. This server hasn't got it, so it can't draw its courses.");
    group.kind = monitor::MapGroup::Kind::other;
    EXPECT_EQ(OverviewTexts::missingCourses(group),
              "Courses this server doesn't know, so it can't draw them.");

    const auto builtIn = monitor::MapGroups::builtIn();
    ASSERT_FALSE(builtIn.empty());
    group = builtIn.front();
    EXPECT_EQ(OverviewTexts::missingCourses(group), std::nullopt);
    // Only the number of courses matters here; resize cuts the list or fills it with empty
    // entries.
    group.courses.resize(1);
    EXPECT_EQ(OverviewTexts::courseCount(group), "1 course");
    group.courses.resize(3);
    EXPECT_EQ(OverviewTexts::courseCount(group), "3 courses");
}

TEST(OverviewTexts, InEventCountsRidersOfEveryCategoryRace) {
    rovantest::loadFixturePacks();
    // A fixed start time, so the events don't change with the day the test is run.
    const auto events = rovancore::EventCalendar::events(1'800'000'000, 0, 5);
    ASSERT_FALSE(events.empty());
    const auto& event = events.front();
    const auto races = event.categoryRaces();
    EXPECT_EQ(OverviewTexts::inEvent(event, {}), "");
    // Neither race 0 nor race 7 is one of the event's races, so the text is empty rather than a
    // line of zeros.
    EXPECT_EQ(OverviewTexts::inEvent(event, {rider(false, std::nullopt, 0), rider(true, "AB12", 7)}), "");
    // Riders are put in the last and the first category race, to show that the whole list is
    // searched. The fourth rider is in no race and isn't counted.
    std::vector<RiderRow> riders{rider(false, std::nullopt, races.back().race64()),
                                 rider(true, "AB12", races.front().race64()),
                                 rider(true, "AB12", races.front().race64()), rider(false)};
    EXPECT_EQ(OverviewTexts::inEvent(event, riders), "1 person · 2 bots in");
}

TEST(OverviewTexts, SparklineGeometry) {
    struct Case {
        std::vector<double> values;
        std::vector<monitor::SparkPoint> points;
    };
    // On a 100 by 60 area, x is 100 * i / (n - 1) and y is 60 - 54 * value / top, with top the
    // largest value or 1 if that is more. In the fourth case 5 of 10 gives 60 - 27 = 33; in the
    // last, top is 1 and 0.25 gives 60 - 13.5 = 46.5. A single value has no spacing, n - 1 being
    // 0, and yields no points.
    const std::vector<Case> cases{
        {{}, {}},
        {{5}, {}},
        // Zeros: a flat line along the bottom edge (the top is at least 1).
        {{0, 0, 0}, {{0, 60}, {50, 60}, {100, 60}}},
        // The largest value reaches 90 % of the height; points are spaced by index.
        {{10, 5, 0, 10}, {{0, 6}, {100.0 / 3, 33}, {200.0 / 3, 60}, {100, 6}}},
        {{0.5, 0.25}, {{0, 33}, {100, 46.5}}},
    };
    for (const auto& c : cases) {
        const auto points = monitor::sparklinePoints(c.values, 100, 60);
        ASSERT_EQ(points.size(), c.points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.points[i].x, 1e-9);
            EXPECT_NEAR(points[i].y, c.points[i].y, 1e-9);
        }
    }
}

} // namespace
