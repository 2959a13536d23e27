/*
 * Checks how one list of standings is cut into smaller rankings and how a rider's place in each is
 * worded. The tests build riders by hand with a position, age band, bot flag and host, pass them
 * to the static functions of RaceRankings, and compare the result with literal places or text. No
 * state passes from one test to the next.
 */
#include "RovanCore/Multiplayer/RaceRankings.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace rovancore;

namespace {

// The id doubles as the name, and the defaults describe a person with no age band and no host, so
// a test spells out only what it depends on.
Standing rider(std::string id, std::int64_t position, std::optional<AgeBand> band = {}, bool bot = false,
               std::optional<std::string> host = {}) {
    Standing s;
    s.id = std::move(id);
    s.name = s.id;
    s.position = position;
    s.ageBand = band;
    s.isBot = bot;
    s.host = std::move(host);
    return s;
}

// Joins id and position, as in "b@1", so one vector comparison checks both the order and the
// renumbering.
std::vector<std::string> standingIds(const std::vector<Standing>& standings) {
    std::vector<std::string> out;
    for (const auto& s : standings)
        out.push_back(s.id + "@" + std::to_string(s.position));
    return out;
}

TEST(RaceRankings, AgeRankingRenumbersInPositionOrder) {
    const auto forties = AgeBand::forties;
    // Given out of order; two share position 2 and keep their given order.
    const std::vector<Standing> field{
        rider("f", 6, forties), rider("a", 1, AgeBand::thirties), rider("b", 2, forties), rider("b2", 2),
        rider("c", 3, forties), rider("d", 4, AgeBand::fifties),  rider("e", 5)};
    // Of the forties, f, b and c hold positions 6, 2 and 3; sorted and counted afresh they become
    // b 1, c 2, f 3.
    EXPECT_EQ(standingIds(RaceRankings::ranking(field, Ranking::age(forties))),
              (std::vector<std::string>{"b@1", "c@2", "f@3"}));
    // The shared position 2 is resolved by counting on, so b2 becomes 3 and everyone after it
    // moves down one: c goes from 3 to 4 and f from 6 to 7.
    EXPECT_EQ(standingIds(RaceRankings::ranking(field, Ranking::race())),
              (std::vector<std::string>{"a@1", "b@2", "b2@3", "c@4", "d@5", "e@6", "f@7"}));
    EXPECT_TRUE(Ranking::race().includes(std::nullopt));
    EXPECT_TRUE(Ranking::age(forties).includes(forties));
    EXPECT_FALSE(Ranking::age(forties).includes(std::nullopt));
    EXPECT_FALSE(Ranking::age(forties).includes(AgeBand::fifties));

    // A place holds the ranking, the rider's place and the field size. For c that is 4th of 7
    // overall, although its stored position is 3, and 2nd of 3 in its age band.
    EXPECT_EQ(RaceRankings::places("c", field),
              (std::vector<RaceRankings::Place>{{Ranking::race(), 4, 7}, {Ranking::age(forties), 2, 3}}));
    EXPECT_EQ(RaceRankings::places("e", field), (std::vector<RaceRankings::Place>{{Ranking::race(), 6, 7}}));
    EXPECT_TRUE(RaceRankings::places("zz", field).empty());
    // The category only replaces the word "Overall" in the label; the place is still counted over
    // all seven riders.
    EXPECT_EQ(RaceRankings::summary("c", field, RiderCategory::b), "4th Cat B · 2nd 40–49");
    EXPECT_EQ(RaceRankings::summary("e", field, std::nullopt), "6th Overall");
    EXPECT_EQ(RaceRankings::summary("zz", field, std::nullopt), std::nullopt);
}

TEST(RaceRankings, ChoicesTitlesAndHashing) {
    EXPECT_EQ(RaceRankings::choices(std::nullopt), std::vector<Ranking>{Ranking::race()});
    EXPECT_EQ(RaceRankings::choices(AgeBand::over70),
              (std::vector<Ranking>{Ranking::race(), Ranking::age(AgeBand::over70)}));
    EXPECT_EQ(Ranking::race().title(std::nullopt), "Overall");
    EXPECT_EQ(Ranking::race().title(RiderCategory::a), "Cat A");
    EXPECT_EQ(Ranking::age(AgeBand::under30).title(RiderCategory::a), "U30");
    // Equal rankings must hash alike, or the set would keep duplicates: four values go in and two
    // remain.
    const std::unordered_set<Ranking> set{Ranking::race(), Ranking::age(AgeBand::forties),
                                          Ranking::age(AgeBand::forties), Ranking::race()};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_NE(Ranking::race(), Ranking::age(AgeBand::under30));
}

TEST(RaceRankings, PeopleAndPointsPlaces) {
    const std::vector<Standing> field{
        rider("bot1", 1, {}, true, "hostA"), rider("me", 2),  rider("bot2", 3, {}, true, "hostB"),
        rider("bot3", 4, {}, true),          rider("you", 5), rider("bot4", 6, {}, true, "hostA")};
    // Bots are dropped before counting, so "me" moves from position 2 to 1st of 2, and a bot has
    // no place among people.
    EXPECT_EQ(RaceRankings::peoplePlace("me", field), (RaceRankings::FieldPlace{1, 2}));
    EXPECT_EQ(RaceRankings::peoplePlace("you", field), (RaceRankings::FieldPlace{2, 2}));
    EXPECT_EQ(RaceRankings::peoplePlace("bot2", field), std::nullopt);
    // Only hostA's bots are left out; bot3 has no host and counts.
    EXPECT_EQ(RaceRankings::pointsPlace("you", field, "hostA"), (RaceRankings::FieldPlace{4, 4}));
    // Without bot1 and bot4 the order is me, bot2, bot3, you, which puts bot3 3rd of 4.
    EXPECT_EQ(RaceRankings::pointsPlace("bot3", field, "hostA"), (RaceRankings::FieldPlace{3, 4}));
    EXPECT_EQ(RaceRankings::pointsPlace("bot1", field, "hostA"), std::nullopt);
    EXPECT_EQ(RaceRankings::pointsPlace("you", field, std::nullopt), (RaceRankings::FieldPlace{5, 6}));
    EXPECT_EQ(RaceRankings::pointsPlace("nobody", field, std::nullopt), std::nullopt);
}

TEST(RaceRankings, PlacesLine) {
    const std::vector<Standing> people{rider("a", 1), rider("b", 2), rider("c", 3)};
    EXPECT_EQ(RaceRankings::placesLine("b", people), "2nd of 3");
    EXPECT_EQ(RaceRankings::placesLine("x", people), std::nullopt);
    const std::vector<Standing> alone{rider("bot1", 1, {}, true), rider("me", 2), rider("bot2", 3, {}, true)};
    // With bots in the field a person gets two parts, first among people and then among everyone.
    // A bot gets only the second, and a field without bots needs only one, with no "people" in it.
    EXPECT_EQ(RaceRankings::placesLine("me", alone), "1st of 1 person · 2nd of 3");
    EXPECT_EQ(RaceRankings::placesLine("bot2", alone), "3rd of 3");
    const std::vector<Standing> mixed{rider("bot1", 1, {}, true), rider("p", 2), rider("me", 3),
                                      rider("bot2", 4, {}, true)};
    EXPECT_EQ(RaceRankings::placesLine("me", mixed), "2nd of 2 people · 3rd of 4");
}

} // namespace
