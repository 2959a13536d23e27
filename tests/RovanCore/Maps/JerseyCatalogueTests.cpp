/*
 * Checks how a jersey catalogue sorts, indexes and hands out designs according to how each is
 * unlocked: by level, by feat, or by being worn in a race. Small builders make designs whose name
 * equals their id, so a list of designs can be compared as a list of id strings. The tests then
 * ask the catalogue what a rider may choose, what newly opened between two sets of facts, which
 * pattern a worn jersey takes, and what is drawn in place of a pattern that can't be used. Each
 * test builds its own catalogues, so the tests share no state.
 */
#include "RovanCore/Maps/JerseyCatalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Dereferences the optional without a check, so every id passed in has to satisfy the id rule:
// lower-case letters, digits and single inner hyphens, 40 bytes at most.
JerseyPattern pattern(std::string_view id) {
    return *JerseyPattern::fromRaw(id);
}

JerseyDesign levelDesign(std::string_view id, std::int64_t level) {
    return {pattern(id), std::string(id), std::nullopt, std::nullopt, {JerseyUnlock::Level{level}}};
}
JerseyDesign featDesign(std::string_view id, JerseyFeat feat) {
    return {pattern(id), std::string(id), std::nullopt, std::nullopt, {feat}};
}
// The only builder that sets an image name: "kom-dots" gets "kom-dots.png". The level and feat
// builders leave both optional members empty, which the isPlain check further down relies on.
JerseyDesign wornDesign(std::string_view id, JerseyWorn worn) {
    return {pattern(id), std::string(id), std::string(id) + ".png", std::nullopt, {worn}};
}

// Unlocks level 5, feat everest, level 1, worn kom, feat rides-100 and level 5, in that order.
JerseyCatalogue six() {
    // The kinds are interleaved on purpose: a catalogue that merely kept this order would fail the
    // choosable() check.
    return JerseyCatalogue({levelDesign("five-a", 5), featDesign("everest", JerseyFeat::everest),
                            levelDesign("solid", 1), wornDesign("kom-dots", JerseyWorn::kom),
                            featDesign("centurion", JerseyFeat::rides100), levelDesign("five-b", 5)});
}

std::vector<std::string> ids(const std::vector<JerseyDesign>& designs) {
    std::vector<std::string> out;
    for (const JerseyDesign& design : designs)
        out.push_back(design.id.rawValue());
    return out;
}

// The values are positional: level, rides, metres climbed, race wins, series wins. Climbing and
// wins stay at zero, so only level and ride unlocks can open through this helper.
JerseyFacts facts(std::int64_t level, std::int64_t rides = 0) {
    return {level, rides, 0, 0, 0};
}

using Ids = std::vector<std::string>;

} // namespace

TEST(JerseyCatalogue, ChoosableOrderAndUnlocks) {
    const JerseyCatalogue catalogue = six();
    // Levels come first, ascending, then feats. "five-a" stays ahead of "five-b" because equal
    // levels keep the given order, and "centurion" (100 rides) moves ahead of "everest" although
    // it was given later.
    EXPECT_EQ(ids(catalogue.choosable()), (Ids{"solid", "five-a", "five-b", "centurion", "everest"}));
    EXPECT_EQ(ids(catalogue.worn()), (Ids{"kom-dots"}));
    // Level 4 opens "solid" but not the two level 5 designs; 150 rides pass the 100 needed for
    // "centurion"; nothing climbed leaves "everest" shut.
    EXPECT_EQ(ids(catalogue.unlocked(facts(4, 150))), (Ids{"solid", "centurion"}));

    // Feats keep their own order, whatever the file's: series-win, first-win, everest, rides-100.
    const JerseyCatalogue feats(
        {featDesign("d", JerseyFeat::seriesWin), featDesign("c", JerseyFeat::firstWin), levelDesign("z", 99),
         featDesign("b", JerseyFeat::everest), featDesign("a", JerseyFeat::rides100), levelDesign("y", 2)});
    EXPECT_EQ(ids(feats.choosable()), (Ids{"y", "z", "a", "b", "c", "d"}));

    // A worn design is never unlocked by facts, so never worn by choice.
    const JerseyFacts everything{99, 1000, 10'000, 5, 5};
    EXPECT_FALSE(catalogue.mayWear(pattern("kom-dots"), everything));
    EXPECT_FALSE(catalogue.mayWear(pattern("kom-dots"), facts(0)));
    EXPECT_TRUE(catalogue.mayWear(pattern("five-b"), facts(5)));
    EXPECT_FALSE(catalogue.mayWear(pattern("five-b"), facts(4)));
    // An id the catalogue doesn't hold is refused even with facts that meet every unlock.
    EXPECT_FALSE(catalogue.mayWear(pattern("unknown"), everything));
    EXPECT_TRUE(JerseyCatalogue::isUnlocked(featDesign("e", JerseyFeat::everest), {1, 0, 8848, 0, 0}));
    // The climb is compared as a fraction, without rounding: 8847.9 would round to 8848 but still
    // falls short.
    EXPECT_FALSE(JerseyCatalogue::isUnlocked(featDesign("e", JerseyFeat::everest), {1, 0, 8847.9, 0, 0}));

    // The first argument is the state before, the second the state after. "solid" is open in both,
    // so it isn't reported as new.
    EXPECT_EQ(ids(catalogue.newlyUnlocked(facts(4), facts(5))), (Ids{"five-a", "five-b"}));
    EXPECT_TRUE(catalogue.newlyUnlocked(facts(5, 100), facts(5, 100)).empty());
    // Falling facts report nothing: "solid" is still open at level 1, but it was open before as
    // well.
    EXPECT_TRUE(catalogue.newlyUnlocked(facts(9, 200), facts(1, 0)).empty());
    EXPECT_EQ(ids(catalogue.newlyUnlocked(facts(5, 99), facts(5, 100))), (Ids{"centurion"}));
}

TEST(JerseyCatalogue, WornAndDrawn) {
    const JerseyCatalogue empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.folder(), std::nullopt);
    // With no design for a worn jersey, the catalogue falls back to a built-in pattern, so callers
    // get something to draw even from an empty catalogue.
    EXPECT_EQ(empty.worn(JerseyWorn::worlds), JerseyPattern::neon());
    EXPECT_EQ(empty.worn(JerseyWorn::kom), JerseyPattern::polka());
    EXPECT_EQ(empty.worn(JerseyWorn::sprint), JerseyPattern::green());
    EXPECT_EQ(six().worn(JerseyWorn::kom), pattern("kom-dots"));
    // The fallback is decided for each worn jersey by itself: this catalogue has its own kom
    // design, yet sprint still gets the built-in green.
    EXPECT_EQ(six().worn(JerseyWorn::sprint), JerseyPattern::green());
    const JerseyCatalogue twoKom({levelDesign("solid", 1), wornDesign("first-kom", JerseyWorn::kom),
                                  wornDesign("second-kom", JerseyWorn::kom)});
    // When two designs claim the same worn jersey, the one given first wins.
    EXPECT_EQ(twoKom.worn(JerseyWorn::kom), pattern("first-kom"));

    // Empty: classic patterns only.
    EXPECT_EQ(empty.drawn(JerseyPattern::neon()), JerseyPattern::solid());
    EXPECT_EQ(empty.drawn(JerseyPattern::rainbow()), JerseyPattern::solid());
    EXPECT_EQ(empty.drawn(JerseyPattern::lightning()), JerseyPattern::lightning());
    // With designs: held and not worn.
    const JerseyCatalogue withNeon(
        {levelDesign("solid", 1), levelDesign("neon", 3), wornDesign("kom-dots", JerseyWorn::kom)});
    // The same pattern was replaced by solid in the empty catalogue; holding a level design for it
    // is what lets it be drawn here.
    EXPECT_EQ(withNeon.drawn(JerseyPattern::neon()), JerseyPattern::neon());
    // Held, but a worn design can't be drawn as an ordinary choice, so it becomes solid too.
    EXPECT_EQ(withNeon.drawn(pattern("kom-dots")), JerseyPattern::solid());
    EXPECT_EQ(withNeon.drawn(JerseyPattern::stripes()), JerseyPattern::solid()); // classic, but not held
}

TEST(JerseyCatalogue, IndexKeepsTheFirstOfEachId) {
    const JerseyCatalogue catalogue = six();
    EXPECT_EQ(catalogue.design(pattern("missing")), nullptr);
    EXPECT_FALSE(catalogue.contains(pattern("missing")));
    // Stops the test here if the lookup fails, since the next line dereferences the pointer.
    ASSERT_NE(catalogue.design(pattern("centurion")), nullptr);
    EXPECT_EQ(*catalogue.design(pattern("centurion")), featDesign("centurion", JerseyFeat::rides100));

    // Same id as the first twin but another level and name, so the checks below can tell which of
    // the two was found.
    JerseyDesign second = levelDesign("twin", 7);
    second.name = "Second";
    const JerseyCatalogue twins({levelDesign("twin", 3), second}, std::filesystem::path("/somewhere"));
    // Duplicates stay in the list; only the index drops them. It maps "twin" to position 0, so a
    // lookup returns the level 3 design and the second is reachable through designs() alone.
    EXPECT_EQ(twins.designs().size(), 2u);
    EXPECT_EQ(twins.byID().size(), 1u);
    EXPECT_EQ(twins.byID().at(pattern("twin")), 0u);
    EXPECT_EQ(twins.design(pattern("twin"))->name, "twin");
    EXPECT_EQ(twins.folder(), std::filesystem::path("/somewhere"));

    // Design values: plain and choosable, equality and hashing over every field.
    const JerseyDesign plain = levelDesign("solid", 1);
    EXPECT_TRUE(plain.isPlain());
    EXPECT_TRUE(plain.isChoosable());
    JerseyDesign tinted = plain;
    tinted.tint = "solid-tint.png";
    EXPECT_FALSE(tinted.isPlain());
    EXPECT_NE(tinted, plain);
    // Unequal values may share a hash in general; for this pair the difference shows that the tint
    // feeds into it.
    EXPECT_NE(std::hash<JerseyDesign>{}(tinted), std::hash<JerseyDesign>{}(plain));
    EXPECT_FALSE(wornDesign("w", JerseyWorn::worlds).isChoosable());
}
