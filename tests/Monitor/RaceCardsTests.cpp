// The races pane's texts: the group heading's rider count and clock, the card's badge, counts and
// lines, the cut at 15 standings, and which standings show a category letter or points.
#include "Monitor/RaceCards.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <clocale>

using monitor::RaceCards;
using monitor::RaceGroup;
using monitor::RaceView;
using rovancore::EventSpec;
using rovancore::RideMode;
using rovancore::RiderCategory;
using rovancore::Standing;

namespace {

class RaceCardsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

monitor::RiderRow cardRider(int n, bool bot = false, std::string category = "B") {
    auto row = rovantest::row("k" + std::to_string(n), 1, 2.5);
    row.name = "Rider" + std::to_string(n);
    row.flag = "🇫🇷";
    row.category = std::move(category);
    row.lap = 2;
    row.power = 245;
    row.isBot = bot;
    return row;
}

RaceView race(std::optional<RiderCategory> category, RideMode mode = RideMode::scratch, int riders = 1) {
    RaceView view;
    view.id = 7;
    view.title = "Coast Loop Scratch";
    view.subtitle = "Coast Loop · 3 laps";
    view.event = EventSpec(mode, "coast-loop", 3, 1'797'422'400);
    view.event->category = category;
    view.category = category;
    for (int i = 0; i < riders; ++i)
        view.riders.push_back(cardRider(i));
    return view;
}

Standing standing(std::int64_t position, std::string category = "A") {
    Standing s;
    s.id = "s" + std::to_string(position);
    s.name = "Rider" + std::to_string(position);
    s.flag = "🇳🇴";
    s.category = std::move(category);
    s.position = position;
    s.points = 12;
    s.progress = 12'340;
    return s;
}

} // namespace

TEST_F(RaceCardsTest, GroupHeadingCountsRidersAndCategoriesAndShowsTheClock) {
    struct Case {
        std::vector<int> riders; // per race
        std::optional<double> raceTime;
        std::string count;
        std::optional<std::string> clock;
    };
    const Case cases[] = {
        {{7}, -90, "7 riders", "starts in 1:30"},
        {{1}, 300, "1 rider", "5:00"},
        {{3, 3, 3, 3}, 0, "12 riders in 4 categories", "0:00"},
        {{0}, std::nullopt, "0 riders", std::nullopt}, // a private race has no clock
    };
    for (const Case& c : cases) {
        RaceGroup group;
        group.id = "g";
        group.title = "Coast Loop Scratch";
        group.subtitle = "Coast Loop · 3 laps";
        group.raceTime = c.raceTime;
        for (const int n : c.riders)
            group.races.push_back(race(RiderCategory::a, RideMode::scratch, n));
        const auto card = monitor::raceGroupCard(group);
        EXPECT_EQ(card.riders, c.count);
        EXPECT_EQ(card.clock, c.clock) << c.count;
        EXPECT_EQ(card.races.size(), c.riders.size());
    }

    // Everyone finished and left the course: the standings count them, as the race lines do.
    RaceGroup done;
    done.races.push_back(race(RiderCategory::a, RideMode::scratch, 0));
    for (std::int64_t position = 1; position <= 15; ++position)
        done.races.back().standings.push_back(standing(position));
    EXPECT_EQ(monitor::raceGroupCard(done).riders, "15 riders");

    // Once every category is over, the clock stands at the last finish of any, however long ago.
    RaceGroup over;
    over.raceTime = 60;
    for (const auto category : {RiderCategory::a, RiderCategory::b}) {
        over.races.push_back(race(category, RideMode::scratch, 0));
        for (std::int64_t position = 1; position <= 2; ++position) {
            over.races.back().standings.push_back(standing(position));
            over.races.back().standings.back().time =
                20.0 + static_cast<double>(position) + (category == RiderCategory::b ? 1 : 0);
        }
    }
    EXPECT_EQ(monitor::raceGroupCard(over).clock, "0:23");
    over.races.back().standings.back().time.reset(); // one rider of B still riding
    EXPECT_EQ(monitor::raceGroupCard(over).clock, "1:00");
}

// The counts are of those who rode the race: once the finishers have left its course, the standings
// still hold them, people and bots apart.
TEST_F(RaceCardsTest, CountsAreTheRacesRidersAfterTheyHaveGone) {
    RaceView view = race(RiderCategory::b, RideMode::scratch, 0);
    for (std::int64_t position = 1; position <= 4; ++position) {
        view.standings.push_back(standing(position, "B"));
        view.standings.back().isBot = position == 4;
        view.standings.back().time = 500.0 + static_cast<double>(position);
    }
    view.riders.clear();
    EXPECT_EQ(monitor::raceCard(view).peopleAndBots, "3 people · 1 bots");
    view.riders = {cardRider(1)}; // one still on its course: the standings count him already
    EXPECT_EQ(monitor::raceCard(view).peopleAndBots, "3 people · 1 bots");
}

TEST_F(RaceCardsTest, BadgeIsTheCategoryOpenOrThePrivateRacesTitle) {
    const auto a = monitor::raceCard(race(RiderCategory::a));
    EXPECT_EQ(a.badge, "CAT A");
    EXPECT_EQ(a.category, RiderCategory::a);
    EXPECT_FALSE(a.course) << "a calendar race's course is in its group's heading";

    const auto open = monitor::raceCard(race(std::nullopt));
    EXPECT_EQ(open.badge, "OPEN");
    EXPECT_FALSE(open.category) << "no colour, no border";

    RaceView own = race(std::nullopt);
    own.event.reset();
    own.title = "Tuesday Club";
    const auto privateRace = monitor::raceCard(own);
    EXPECT_EQ(privateRace.badge, "Tuesday Club");
    ASSERT_TRUE(privateRace.course);
    EXPECT_NE(privateRace.course->find("Coast Loop · 3 laps"), std::string::npos) << *privateRace.course;
}

TEST_F(RaceCardsTest, RidersShowUntilStandingsExistAndBotsCountApart) {
    RaceView view = race(RiderCategory::b, RideMode::scratch, 0);
    view.riders = {cardRider(1), cardRider(2, true), cardRider(3)};
    auto card = monitor::raceCard(view);
    EXPECT_EQ(card.peopleAndBots, "2 people · 1 bots");
    ASSERT_EQ(card.riders.size(), 3u);
    EXPECT_EQ(card.riders[0], "🇫🇷 Rider1 B · lap 3 · 245 W");
    EXPECT_TRUE(card.standings.empty());

    view.standings = {standing(1, "B")};
    card = monitor::raceCard(view);
    EXPECT_TRUE(card.riders.empty());
    ASSERT_EQ(card.standings.size(), 1u);
}

TEST_F(RaceCardsTest, StandingsCutAtFifteenWithLettersPointsAndResultsWhereTheyTellSomething) {
    RaceView view = race(RiderCategory::a, RideMode::points);
    for (int i = 1; i <= 20; ++i)
        view.standings.push_back(standing(i));
    view.standings[0].time = 3723;         // finished
    view.standings[1].category = "B";      // a B rider in the A race
    view.standings[2].eliminatedOnLap = 4; // out
    view.standings[3].isBot = true;
    auto card = monitor::raceCard(view);
    ASSERT_EQ(card.standings.size(), RaceCards::maxStandings);
    EXPECT_EQ(card.standings.back().position, "15");
    const auto& first = card.standings[0];
    EXPECT_EQ(first.rider, "🇳🇴 Rider1");
    EXPECT_EQ(first.result, "1:02:03");
    EXPECT_EQ(first.points, "12 pts");
    EXPECT_FALSE(first.category) << "the race's own letter";
    EXPECT_EQ(card.standings[1].category, "B");
    EXPECT_EQ(card.standings[1].result, "12.3 km");
    EXPECT_EQ(card.standings[2].result, "out lap 4");
    EXPECT_TRUE(card.standings[3].isBot);

    // The distance keeps its point under a decimal-comma locale.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(monitor::raceCard(view).standings[1].result, "12.3 km");
        std::setlocale(LC_ALL, saved.c_str());
    }

    // No points outside a points race; every letter in an open race.
    view = race(std::nullopt, RideMode::scratch);
    view.standings = {standing(1, "B")};
    card = monitor::raceCard(view);
    EXPECT_FALSE(card.standings[0].points);
    EXPECT_EQ(card.standings[0].category, "B");
}
