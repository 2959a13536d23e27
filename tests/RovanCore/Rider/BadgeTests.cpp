/*
 * Checks the badge catalogue: its order and texts, lookup by id, and translation. The list is a
 * fixed run of 24 badges followed by one for each bot in the roster, in roster order. Texts come
 * out in the language set on the shared localizer when the list is asked for.
 */
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Rider/Badge.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

using namespace rovancore;

using Badges = rovantest::LocalizerTest;

TEST_F(Badges, CatalogueInOrder) {
    const auto all = Badge::all();
    const auto roster = BotProfile::roster();
    ASSERT_EQ(roster.size(), 12U);
    ASSERT_EQ(all.size(), 24 + roster.size());
    std::set<std::string> ids;
    for (const Badge& badge : all)
        ids.insert(badge.id);
    EXPECT_EQ(ids.size(), all.size());
    // Needs the hash and the equality of `Badge` to work together; a set as large as the list
    // means no two badges are equal.
    EXPECT_EQ(std::unordered_set<Badge>(all.begin(), all.end()).size(), all.size());

    EXPECT_EQ(all[0], (Badge{"first_ride", "First Pedal", "Finish your first ride", "bicycle"}));
    EXPECT_EQ(all[14], (Badge{"everester", "Everester", "8,848 m of climbing in total", "arrow.up.to.line"}));
    EXPECT_EQ(all[16], (Badge{"iron_legs", "Iron Legs", "A ride with 150+ TSS", "dumbbell.fill"}));
    EXPECT_EQ(all[23], (Badge{"level_10", "Double Digits", "Reach level 10", "10.circle.fill"}));
    for (std::size_t i = 0; i < roster.size(); ++i) {
        // The rivals start right after the fixed badges: the first bot is at 24 and the last of
        // the twelve at 35.
        const Badge& rival = all[24 + i];
        EXPECT_EQ(rival.id, "beat_" + roster[i].id);
        EXPECT_EQ(rival.title, "Beat " + roster[i].shortName);
        EXPECT_EQ(rival.blurb, "Finish ahead of " + roster[i].shortName);
        EXPECT_EQ(rival.symbol, "flag.checkered");
    }
}

TEST_F(Badges, FindIsExact) {
    const auto kom = Badge::find("kom");
    ASSERT_TRUE(kom);
    EXPECT_EQ(*kom, Badge::all()[3]);
    EXPECT_EQ(kom->title, "King of the Mountain");
    // The id must match whole, with its case and without extra spaces; the bare prefix of the
    // rival ids finds nothing.
    EXPECT_EQ(Badge::find("KOM"), std::nullopt);
    EXPECT_EQ(Badge::find(""), std::nullopt);
    EXPECT_EQ(Badge::find("kom "), std::nullopt);
    EXPECT_EQ(Badge::find("beat_"), std::nullopt);
    const auto metronom = Badge::find("beat_metronom9");
    ASSERT_TRUE(metronom);
    // The id carries the bot's id, "metronom9", while the texts carry its short name.
    EXPECT_EQ(metronom->title, "Beat Metronom");
    EXPECT_EQ(metronom->blurb, "Finish ahead of Metronom");
}

TEST_F(Badges, FollowTheLanguage) {
    const auto english = Badge::all();
    rovantest::TempDir data;
    rovantest::writeTable(
        data.path, "de",
        "\"Winner\" = \"Sieger\";\n\"Win a race\" = \"Gewinne ein Rennen\";\n"
        "\"Beat %@\" = \"Schlag %@\";\n\"Finish ahead of %@\" = \"Komm vor %@ ins Ziel\";\n");
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    localizer.setLanguage(*AppLanguage::named("de"));
    const auto german = Badge::all();
    ASSERT_EQ(german.size(), english.size());
    for (std::size_t i = 0; i < german.size(); ++i) {
        // Ids and symbols must not change with the language, so a badge found by id under one
        // language is found under another.
        EXPECT_EQ(german[i].id, english[i].id);
        EXPECT_EQ(german[i].symbol, english[i].symbol);
    }
    EXPECT_EQ(german[1].title, "Sieger");
    EXPECT_EQ(german[1].blurb, "Gewinne ein Rennen");
    EXPECT_EQ(german[0].title, "First Pedal"); // no entry: the English text
    // The short name takes the place of %@ in the translated pattern, wherever the pattern puts
    // it.
    EXPECT_EQ(Badge::find("beat_seraina")->title, "Schlag Seraina");
    EXPECT_EQ(Badge::find("beat_seraina")->blurb, "Komm vor Seraina ins Ziel");
}
