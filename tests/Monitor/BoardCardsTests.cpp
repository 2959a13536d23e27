// The live board's cards as texts and choices: the row caps and their closing lines, the gaps and
// their colours in a race and in free ride, the lone riders' order, the power card's order and
// finishers left out, the standings on the grid and under way, the commentary's dimming, and fixed
// number forms in a German locale.
#include "Monitor/BoardCards.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <clocale>

using monitor::BoardRider;
using monitor::CommentaryFacts;
using monitor::GroupsColumnFacts;
using monitor::NamedColour;
using monitor::RiderRow;
using monitor::RoadGroup;
using monitor::StandingsFacts;
using monitor::TopPowerFacts;
using Flags = rovanwire::RiderState::Flags;

namespace {

// The number n runs through key, name and power, so an expectation can tell which rider a card row
// came from: n 1 gives "k1", "Rider1" and 201 W.
RiderRow riderRow(int n, double wkg = 3) {
    RiderRow row = rovantest::row("k" + std::to_string(n), 1, 1.0, 40.26);
    row.name = "Rider" + std::to_string(n);
    row.flag = "🇫🇷";
    row.category = "B";
    row.wkg = wkg;
    row.power = 200 + n;
    return row;
}

// Numbering restarts at 0 on each call, so two groups built this way hold riders with the same
// keys. All have the default 3 W/kg, which makes every pair a tie.
std::vector<RiderRow> riders(int count) {
    std::vector<RiderRow> out;
    for (int i = 0; i < count; ++i)
        out.push_back(riderRow(i));
    return out;
}

// The two gaps are separate inputs, so a test can give them different values and see which one a
// card shows. Speed 41.26 and 3.44 W/kg round in opposite directions, to 41.3 and 3.4, so cutting
// digits off instead of rounding would show up in the summary.
RoadGroup group(std::string name, int count, std::optional<double> behind = std::nullopt,
                double behindLeaders = 0) {
    RoadGroup g;
    g.name = std::move(name);
    g.riders = riders(count);
    g.behind = behind;
    g.behindLeaders = behindLeaders;
    g.speedKph = 41.26;
    g.wkg = 3.44;
    return g;
}

// Takes any rows that have a rider with a key, so the lone riders and the power card can share one
// check of order.
std::vector<std::string> keys(const auto& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.rider.key);
    return out;
}

rovancore::Standing standing(std::int64_t position) {
    rovancore::Standing s;
    s.id = "s" + std::to_string(position);
    s.name = "Rider" + std::to_string(position);
    s.flag = "🇳🇴";
    s.position = position;
    s.points = 12;
    s.progress = 12'400;
    return s;
}

} // namespace

TEST(BoardCardsTest, GroupCardsListEightRidersThenCountTheRest) {
    // After the groups come whether this is a race, the lone riders, and whether a winner is
    // already home. Eight riders just fill a card and nine overflow it by one, so the pair sits on
    // both sides of the cap.
    const auto facts = GroupsColumnFacts::of({group("Peloton", 8), group("Chase", 9)}, false, {}, false);
    ASSERT_EQ(facts.groups.size(), 2u);
    EXPECT_EQ(facts.groups[0].rows.size(), 8u);
    EXPECT_EQ(facts.groups[0].more, std::nullopt);
    EXPECT_EQ(facts.groups[1].rows.size(), 8u);
    EXPECT_EQ(facts.groups[1].more, "and 1 more");
    EXPECT_EQ(facts.groups[0].summary, "8 riders \u00B7 41.3 km/h \u00B7 3.4 W/kg");
    // The card joins flag and name into one text, with a space between them.
    EXPECT_EQ(facts.groups[0].rows[0].rider, (BoardRider{"k0", "🇫🇷 Rider0", false}));
    EXPECT_EQ(facts.groups[0].rows[0].wkg, "3.0");
    // A single rider takes the singular, "1 rider".
    EXPECT_EQ(GroupsColumnFacts::of({group("x", 1)}, false, {}, false).groups[0].summary,
              "1 rider \u00B7 41.3 km/h \u00B7 3.4 W/kg");
    // With no lone riders passed in, the card for them is left unset rather than built empty.
    EXPECT_FALSE(facts.alone);
}

TEST(BoardCardsTest, GapsInARaceAndNoneInFreeRide) {
    // This group is 20 s behind by one measure and 65 s by the other. The expected "+1:05" is 60 +
    // 5 seconds, so the card must read behindLeaders and not behind.
    auto chase = group("peloton", 3, 20, 65);
    // Exactly 5 W/kg already counts as strong. The test is made on the raw value, not on the
    // rounded text the card shows.
    chase.riders[0].wkg = 5;
    chase.riders[1].wkg = 4.96; // shows 5.0, but is below 5
    auto lead = group("Breakaway", 2);
    lead.isBreak = true;
    const std::vector<RoadGroup> road{lead, chase};

    auto facts = GroupsColumnFacts::of(road, true, {}, false);
    EXPECT_EQ(facts.groups[0].gap, "LEAD");
    EXPECT_EQ(facts.groups[0].gapColour, NamedColour::green);
    EXPECT_TRUE(facts.groups[0].isBreak);
    EXPECT_EQ(facts.groups[1].gap, "+1:05");
    EXPECT_EQ(facts.groups[1].gapColour, NamedColour::orange);
    EXPECT_EQ(facts.groups[1].name, "PELOTON"); // capitals, whatever the case given
    // The id equals the key of the group's first rider, which riders() makes "k0".
    EXPECT_EQ(facts.groups[1].id, "k0");
    EXPECT_TRUE(facts.groups[1].rows[0].strong);
    EXPECT_EQ(facts.groups[1].rows[1].wkg, "5.0");
    EXPECT_FALSE(facts.groups[1].rows[1].strong);

    facts = GroupsColumnFacts::of(road, true, {}, true); // a winner is home
    // Once somebody has finished, the front group on the road no longer leads the race, so its
    // "LEAD" goes, while the chasers keep their gap.
    EXPECT_EQ(facts.groups[0].gap, std::nullopt);
    EXPECT_EQ(facts.groups[1].gap, "+1:05");

    facts = GroupsColumnFacts::of(road, false, {}, false); // free ride
    EXPECT_EQ(facts.groups[0].gap, std::nullopt);
    EXPECT_EQ(facts.groups[1].gap, std::nullopt);
}

TEST(BoardCardsTest, LoneRidersStrongestFirstTwelveShown) {
    std::vector<RiderRow> alone;
    // Rider 4 gets 5.2 and the others cycle through 0, 1 and 2 W/kg. Among the first nine that
    // leaves k2, k5 and k8 at 2, k1 and k7 at 1, and k0, k3 and k6 at 0, so a sort that isn't
    // stable could mix up the ties.
    for (int i = 0; i < 13; ++i)
        alone.push_back(riderRow(i, i == 4 ? 5.2 : (i % 3)));
    // The first nine riders stay under the cap of twelve, so the whole order can be checked with
    // no closing line.
    auto facts =
        GroupsColumnFacts::of({}, false, std::vector<RiderRow>(alone.begin(), alone.begin() + 9), false);
    ASSERT_TRUE(facts.alone);
    EXPECT_TRUE(facts.groups.empty());
    EXPECT_EQ(facts.alone->title, "RIDING ALONE");
    EXPECT_EQ(facts.alone->count, "9 riders");
    // Equal W/kg keep the board's order.
    EXPECT_EQ(keys(facts.alone->rows),
              (std::vector<std::string>{"k4", "k2", "k5", "k8", "k1", "k7", "k0", "k3", "k6"}));
    EXPECT_EQ(facts.alone->rows[0].wkg, "5.2");
    // Lone riders' speed is a whole number: 40.26 shows as 40, unlike the one decimal in a group's
    // summary.
    EXPECT_EQ(facts.alone->rows[0].speed, "40 km/h");
    EXPECT_EQ(facts.alone->more, std::nullopt);

    // All thirteen this time: twelve rows and one rider left for the closing line.
    facts = GroupsColumnFacts::of({}, false, alone, false);
    EXPECT_EQ(facts.alone->rows.size(), 12u);
    EXPECT_EQ(facts.alone->more, "and 1 more");
}

TEST(BoardCardsTest, TopPowerLeavesFinishersOutAndKeepsTiesInOrder) {
    // A field of finishers alone still gives the card its title, with no rows under it.
    auto field = riders(8);
    for (auto& row : field)
        row.flags = Flags::finished;
    EXPECT_EQ(TopPowerFacts::of(field).title, "MOST POWER NOW");
    EXPECT_TRUE(TopPowerFacts::of(field).rows.empty());

    // Rider 4 has the highest W/kg but has finished. The rest rank k6 (5), k1 (4.56), k2 and k3 (3
    // each), k0 (2) and k5 (1), and the card takes five. Finishers must go before the cut: cutting
    // first would spend a place on k4, and k0 would be missing.
    field = {riderRow(0, 2), riderRow(1, 4.56), riderRow(2, 3), riderRow(3, 3),
             riderRow(4, 6), riderRow(5, 1),    riderRow(6, 5)};
    field[4].flags = Flags::finished;
    const auto facts = TopPowerFacts::of(field);
    EXPECT_EQ(keys(facts.rows), (std::vector<std::string>{"k6", "k1", "k2", "k3", "k0"}));
    // Row 1 is rider 1, whose power is 200 + 1 and whose 4.56 W/kg rounds to 4.6.
    EXPECT_EQ(facts.rows[1].power, "201 W");
    EXPECT_EQ(facts.rows[1].wkg, "4.6 W/kg");
}

TEST(BoardCardsTest, StandingsOnTheGridAndUnderWay) {
    monitor::RaceView race;
    // Points mode is what gives the rows a points text; the end of the test switches the mode on
    // the same race to see it go.
    race.event = rovancore::EventSpec(rovancore::RideMode::points, "harbour-crit", 3, 0);
    EXPECT_EQ(StandingsFacts::of(race).empty, "None yet");

    // Twelve riders are two more than the card's ten rows.
    for (std::int64_t p = 1; p <= 12; ++p)
        race.standings.push_back(standing(p));
    // These results are set before the grid check, so that check also proves they stay hidden
    // until the race starts.
    race.standings[0].time = 1805;
    race.standings[1].eliminatedOnLap = 3;
    race.standings[2].time = 1810;
    race.standings[2].eliminatedOnLap = 2; // finished too: the time wins

    // A negative race time means the start is still to come. Every row then gets a dot for its
    // position and no points or result, although the standings hold all three.
    race.raceTime = -12;
    auto facts = StandingsFacts::of(race);
    EXPECT_EQ(facts.title, "ON THE GRID");
    ASSERT_EQ(facts.rows.size(), 10u);
    for (const auto& row : facts.rows) {
        EXPECT_EQ(row.position, "\u00B7");
        EXPECT_EQ(row.positionColour, NamedColour::secondary);
        EXPECT_EQ(row.points, std::nullopt);
        EXPECT_EQ(row.result, std::nullopt);
    }

    race.raceTime = 1900;
    facts = StandingsFacts::of(race);
    EXPECT_EQ(facts.title, "STANDINGS");
    EXPECT_EQ(facts.empty, std::nullopt);
    // 1805 s is 30 min 5 s and 1810 s is 30:10. The fourth rider has neither a time nor an
    // elimination, so the distance ridden stands in.
    const std::vector<std::string> results{"30:05", "out lap 3", "30:10", "12.4 km"};
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(facts.rows[i].position, std::to_string(i + 1));
        // Yellow goes by place alone: the second rider has it too, though eliminated.
        EXPECT_EQ(facts.rows[i].positionColour, i < 3 ? NamedColour::yellow : NamedColour::secondary);
        EXPECT_EQ(facts.rows[i].points, "12 pts");
        EXPECT_EQ(facts.rows[i].result, results[i]);
    }
    race.event->mode = rovancore::RideMode::scratch; // no points
    EXPECT_EQ(StandingsFacts::of(race).rows[0].points, std::nullopt);
}

TEST(BoardCardsTest, CommentaryShowsTheNewestEightAndDimsAllButTheFirst) {
    // The caller passes in the function that turns a time into text, so the card itself needs no
    // clock.
    EXPECT_EQ(CommentaryFacts::of({}, [](double) { return ""; }).empty, "Quiet so far.");
    std::vector<monitor::LogLine> lines;
    // Times fall from 1000 as i grows, so the newest line comes first, as the card expects: it
    // keeps the front eight in the order given.
    for (int i = 0; i < 12; ++i)
        lines.push_back({voveravu::Uuid::random(), 1000.0 - i, "bolt.fill", "line " + std::to_string(i)});
    const auto facts =
        CommentaryFacts::of(lines, [](double at) { return std::to_string(static_cast<int>(at)); });
    EXPECT_EQ(facts.title, "COMMENTARY");
    ASSERT_EQ(facts.rows.size(), 8u);
    EXPECT_EQ(facts.rows[0].text, "line 0");
    EXPECT_EQ(facts.rows[0].time, "1000");
    EXPECT_EQ(facts.rows[0].symbol, "bolt.fill");
    EXPECT_EQ(facts.rows[0].opacity, 1);
    for (std::size_t i = 1; i < 8; ++i)
        EXPECT_EQ(facts.rows[i].opacity, CommentaryFacts::olderOpacity);
}

TEST(BoardCardsTest, FixedNumberFormsIgnoreTheLocale) {
    // A null locale makes setlocale a query. The answer is copied into a string because the later
    // calls may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so skipping here needs no clean-up. German writes
    // a decimal comma, which would turn 41.3 into 41,3 in any text made with the C library's
    // locale-aware formatting.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const auto facts = GroupsColumnFacts::of({group("Peloton", 2)}, false, riders(1), false);
    const auto power = TopPowerFacts::of({riderRow(1, 4.56)});
    // The texts are already built under the German locale. Restoring it before the checks keeps
    // the change from reaching later tests in the process.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(facts.groups[0].summary, "2 riders \u00B7 41.3 km/h \u00B7 3.4 W/kg");
    EXPECT_EQ(facts.alone->rows[0].wkg, "3.0");
    EXPECT_EQ(power.rows[0].wkg, "4.6 W/kg");
}
