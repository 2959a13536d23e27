/*
 * Pins the fixed vocabulary of the bots: the raw texts of four enums, some titles and figures that
 * hang on them, equality of status rows, and the style given to each specialty. The raw text
 * checks go through one helper that converts in both directions and then tries texts which must be
 * refused. Expected texts are matched to the enum arrays by position, so reordering an array or
 * adding a case means changing the list here as well.
 */
#include "RovanCore/Bots/BotActivity.hpp"
#include "RovanCore/Bots/BotArchetype.hpp"
#include "RovanCore/Bots/BotStatus.hpp"
#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Bots/RaceTactic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Every case reads back from its raw text, and near misses read as nothing.
template <class Enum, std::size_t N, class Parse>
void expectRawTexts(const std::array<Enum, N>& all, Parse parse, const std::vector<std::string>& expected,
                    const std::vector<std::string>& refused) {
    // Must stop the helper on a mismatch, because the loop below indexes expected with the array's
    // positions.
    ASSERT_EQ(N, expected.size());
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(toRaw(all[i]), expected[i]);
        // The parser's result is compared directly with the enum value, so a text that reads as
        // nothing fails here too.
        EXPECT_EQ(parse(expected[i]), all[i]) << expected[i];
    }
    for (const auto& text : refused)
        EXPECT_FALSE(parse(text)) << text;
}

} // namespace

TEST(BotVocabulary, RawTextsAreExact) {
    // Spelling differs between the enums: styles use hyphens, activities are spaced words, tactics
    // and archetypes are camel case. The refused texts cover wrong case, the other spelling, a
    // trailing space and the empty text.
    expectRawTexts(allBotStyles, botStyleFromRaw,
                   {"climber", "sprinter", "rouleur", "puncheur", "time-trialist", "all-rounder", "pace"},
                   {"Climber", "timeTrialist", "allRounder", "pace ", ""});
    expectRawTexts(allBotActivities, botActivityFromRaw,
                   {"Free ride", "In the pen", "Racing", "Finished", "Group ride"},
                   {"freeRide", "racing", "In the pen ", "Group workout"});
    expectRawTexts(allRaceTactics, raceTacticFromRaw,
                   {"sitIn", "pull", "swingOff", "attack", "breakaway", "cover", "chase", "bridge", "sitUp",
                    "cracked", "sprint", "defend", "tempo"},
                   {"SitIn", "sit-in", "Sitting in", ""});
    expectRawTexts(
        allBotArchetypes, botArchetypeFromRaw,
        {"terrier", "gambler", "wheelSucker", "metronome", "workhorse", "diesel", "schemer", "opportunist"},
        {"Terrier", "wheel-sucker", "Wheel-sucker"});
}

TEST(BotVocabulary, StyleFactsAndTitles) {
    EXPECT_EQ(title(BotStyle::timeTrialist), "Time-trialist");
    EXPECT_EQ(symbol(BotStyle::allRounder), "circle.hexagongrid.fill");
    EXPECT_EQ(bodyMass(BotStyle::climber).low, 56);
    EXPECT_EQ(bodyMass(BotStyle::sprinter).high, 84);
    EXPECT_EQ(wPrime(BotStyle::sprinter), 26000);
    EXPECT_EQ(wPrime(BotStyle::timeTrialist), 14000);
    EXPECT_EQ(likesHills(BotStyle::puncheur), true);
    EXPECT_EQ(likesHills(BotStyle::rouleur), false);
    EXPECT_FALSE(likesHills(BotStyle::pace));

    // Titles are for display and can't be parsed back: "Wheel-sucker" is the title of wheelSucker,
    // yet botArchetypeFromRaw refuses it above.
    EXPECT_EQ(title(RaceTactic::defend), "Fighting to stay in");
    EXPECT_EQ(title(RaceTactic::tempo), "Riding tempo");
    EXPECT_EQ(title(BotArchetype::wheelSucker), "Wheel-sucker");
    EXPECT_EQ(visor(BotArchetype::opportunist), 0xFF4FD8u);
}

TEST(BotVocabulary, StatusRowsCompareEveryField) {
    BotStatus row;
    row.id = std::string(64, 'a');
    row.name = "Ada Bot";
    row.links = 3;
    row.tactic = RaceTactic::pull;
    BotStatus other = row;
    EXPECT_EQ(row, other);
    // Equal rows must hash alike, or a hashed container would treat them as different keys.
    EXPECT_EQ(std::hash<BotStatus>{}(row), std::hash<BotStatus>{}(other));
    other.links = 4;
    EXPECT_NE(row, other) << "rows that differ only in links";
    // Starts again from the first row, so that archetype is the sole difference and the links
    // change can't hide a missing comparison.
    other = row;
    other.archetype = BotArchetype::diesel;
    EXPECT_NE(row, other);
}

TEST(BotVocabulary, StyleOfEachSpecialty) {
    // Eight specialties fold into six styles: diesel and breakaway both ride as rouleur, and none
    // gives the pace style.
    const std::pair<Specialty, BotStyle> cases[] = {
        {Specialty::climber, BotStyle::climber},   {Specialty::rouleur, BotStyle::rouleur},
        {Specialty::sprinter, BotStyle::sprinter}, {Specialty::allRounder, BotStyle::allRounder},
        {Specialty::diesel, BotStyle::rouleur},    {Specialty::timeTrialist, BotStyle::timeTrialist},
        {Specialty::puncheur, BotStyle::puncheur}, {Specialty::breakaway, BotStyle::rouleur},
    };
    for (const auto& [specialty, style] : cases)
        EXPECT_EQ(botStyleOf(specialty), style) << toRaw(specialty);
}
