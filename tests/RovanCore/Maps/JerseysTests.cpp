/*
 * Pins the text forms and rules of jersey patterns, feats, worn jerseys and unlocks. Patterns are
 * ids checked by a rule, so unknown but well-formed ids are accepted, while feats and worn jerseys
 * come from fixed sets and refuse other names. The stored JSON goes through the same checks, and a
 * value that fails them raises a MapDecodeError whose wording is tested too. An unlock wraps one
 * of a level, a feat or a worn jersey and supplies the texts shown for it.
 */
#include "RovanCore/Maps/Jerseys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Turns patterns into plain strings so that a failed comparison prints readable ids.
std::vector<std::string> raws(std::span<const JerseyPattern> patterns) {
    std::vector<std::string> out;
    for (const auto& p : patterns)
        out.push_back(p.rawValue());
    return out;
}

// The MapDecodeError message of reading a stored pattern.
std::string readFailure(const JSONValue& stored) {
    // The path handed in has to come back in the error. If nothing is thrown, the result is
    // "(read)", which matches no expected message, so an accepted value shows up as a failed
    // comparison.
    try {
        jerseyPatternFromJSON(stored, "pattern");
    } catch (const MapDecodeError& e) {
        EXPECT_EQ(e.path, "pattern");
        return e.message;
    }
    return "(read)";
}

} // namespace

TEST(JerseyPattern, IDRule) {
    // The length limit counts the whole id: 19 letters, a hyphen and 21 letters make 41 bytes and
    // fail, though each run alone is well under 40.
    const struct {
        std::string text;
        bool id;
        const char* why;
    } cases[] = {
        {"solid", true, "word"},
        {"cadence-cola", true, "hyphenated"},
        {std::string(40, 'a'), true, "40 bytes"},
        {"x", true, "one letter"},
        {"2026", true, "digits alone"},
        {"a1-b2-c3", true, "several runs"},
        {"", false, "empty"},
        {std::string(41, 'a'), false, "41 bytes"},
        {std::string(19, 'a') + "-" + std::string(21, 'b'), false, "41 bytes with a hyphen"},
        {"-solid", false, "leading hyphen"},
        {"solid-", false, "trailing hyphen"},
        {"a--b", false, "double hyphen"},
        {"-", false, "hyphen alone"},
        {"Solid", false, "upper case"},
        {"so_lid", false, "underscore"},
        {"so lid", false, "space"},
        {"caf\xC3\xA9", false, "non-ASCII letter"},
    };
    for (const auto& c : cases) {
        // isID and fromRaw have to agree on every row, so a caller may use either one to test an
        // id.
        EXPECT_EQ(JerseyPattern::isID(c.text), c.id) << c.why;
        EXPECT_EQ(JerseyPattern::fromRaw(c.text).has_value(), c.id) << c.why;
    }
    EXPECT_EQ(JerseyPattern::fromRaw("solid"), JerseyPattern::solid());
    EXPECT_EQ(JerseyPattern(), JerseyPattern::solid());
    // Patterns sort by something other than their place in the built-in list, where solid comes
    // first; "checker" before "solid" fits the order of their text.
    EXPECT_LT(JerseyPattern::checker(), JerseyPattern::solid());
}

TEST(JerseyPattern, BuiltInLists) {
    // The order is part of the check, because the vectors are compared element by element. The
    // second list repeats these six and adds three; neon is in neither.
    EXPECT_EQ(raws(JerseyPattern::classic()),
              (std::vector<std::string>{"solid", "stripes", "chevrons", "checker", "flames", "lightning"}));
    EXPECT_EQ(raws(JerseyPattern::known090()),
              (std::vector<std::string>{"solid", "stripes", "chevrons", "checker", "flames", "lightning",
                                        "rainbow", "polka", "green"}));
}

TEST(JerseyPattern, StoredForm) {
    // A pattern is stored as a bare JSON string, with no object around it.
    EXPECT_EQ(toJSON(JerseyPattern::flames()).canonicalString(), "\"flames\"");
    EXPECT_EQ(jerseyPatternFromJSON(JSONValue("cadence-cola")).rawValue(), "cadence-cola");

    // The refused text is quoted back as it was given, between curly quotes, so upper case isn't
    // silently corrected.
    EXPECT_EQ(readFailure(JSONValue("Solid")), "\u201CSolid\u201D isn't a jersey's id");
    // Only the first 48 characters are quoted; characters, not bytes.
    const std::string long60 = std::string(30, 'A') + std::string(30, 'b');
    // 60 characters are cut to 48: all 30 of the "A"s and the first 18 of the "b"s.
    EXPECT_EQ(readFailure(JSONValue(long60)), "\u201C" + long60.substr(0, 48) + "\u201D isn't a jersey's id");
    std::string accents;
    for (int i = 0; i < 60; ++i)
        accents += "\xC3\xA9";
    // Each accented letter takes two bytes, so 48 characters are 96 of the 120 bytes. A cut at 48
    // bytes would keep only 24 letters.
    EXPECT_EQ(readFailure(JSONValue(accents)),
              "\u201C" + accents.substr(0, 96) + "\u201D isn't a jersey's id");

    // A value of the wrong JSON type raises the same error type as a badly formed id, so one catch
    // handles both.
    EXPECT_THROW(jerseyPatternFromJSON(JSONValue(3)), MapDecodeError);
}

TEST(JerseyFeat, RawValuesAndThresholds) {
    const std::vector<std::string> expected{"rides-100", "everest", "first-win", "series-win"};
    // Both lists are read with the same index, so a feat added to allJerseyFeats needs its name
    // added to the expected list in the same position.
    for (std::size_t i = 0; i < allJerseyFeats.size(); ++i) {
        EXPECT_EQ(toRaw(allJerseyFeats[i]), expected[i]);
        EXPECT_EQ(jerseyFeatFromRaw(expected[i]), allJerseyFeats[i]);
        EXPECT_EQ(jerseyFeatFromJSON(toJSON(allJerseyFeats[i])), allJerseyFeats[i]);
    }
    // Names match exactly: neither a missing hyphen nor a different case is forgiven.
    EXPECT_FALSE(jerseyFeatFromRaw("rides100"));
    EXPECT_FALSE(jerseyFeatFromRaw("Everest"));
    EXPECT_EQ(jerseyWornFromRaw("kom"), JerseyWorn::kom);
    EXPECT_FALSE(jerseyWornFromRaw("KOM"));
    EXPECT_THROW(jerseyWornFromJSON(JSONValue("yellow")), MapDecodeError);

    // Each feat is tried exactly at its threshold and just below it. Facts not named in a row keep
    // their defaults. The last row shows that race wins don't count as series wins: five of one
    // and none of the other leaves the feat unmet.
    const struct {
        JerseyFeat feat;
        JerseyFacts facts;
        bool met;
    } cases[] = {
        {JerseyFeat::rides100, {.rides = 100}, true},
        {JerseyFeat::rides100, {.rides = 99}, false},
        {JerseyFeat::everest, {.climbed = 8848.0}, true},
        {JerseyFeat::everest, {.climbed = 8847.9}, false},
        {JerseyFeat::firstWin, {.raceWins = 1}, true},
        {JerseyFeat::firstWin, {.raceWins = 0}, false},
        {JerseyFeat::seriesWin, {.seriesWins = 1}, true},
        {JerseyFeat::seriesWin, {.raceWins = 5, .seriesWins = 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(met(c.feat, c.facts), c.met) << toRaw(c.feat);
}

TEST(JerseyUnlock, LevelTextsAndEquality) {
    const JerseyUnlock level5{JerseyUnlock::Level{5}};
    // level() returns an optional that is filled only for a level unlock, so callers have to check
    // it before using the number.
    EXPECT_EQ(level5.level(), 5);
    EXPECT_FALSE(JerseyUnlock{JerseyFeat::everest}.level());
    EXPECT_FALSE(JerseyUnlock{JerseyWorn::kom}.level());

    // The label is the short name, the blurb tells the rider what to do for it. For everest the
    // blurb spells out the same 8,848 m that the threshold uses.
    EXPECT_EQ(level5.label(), "Level 5");
    EXPECT_EQ(level5.blurb(), "Reach level 5");
    EXPECT_EQ(JerseyUnlock{JerseyFeat::everest}.label(), "Everest");
    EXPECT_EQ(JerseyUnlock{JerseyFeat::everest}.blurb(), "Climb 8,848 m in all");
    EXPECT_EQ(JerseyUnlock{JerseyWorn::worlds}.label(), "World champion");
    EXPECT_EQ(JerseyUnlock{JerseyWorn::sprint}.blurb(), "Lead the sprints in a race");

    // Case first: a feat and a worn jersey with the same position are different unlocks.
    EXPECT_NE(JerseyUnlock{JerseyFeat::everest}, JerseyUnlock{JerseyWorn::kom});
    EXPECT_NE(level5, (JerseyUnlock{JerseyUnlock::Level{6}}));
    EXPECT_EQ(level5, (JerseyUnlock{JerseyUnlock::Level{5}}));
    // Equal unlocks need equal hashes, or they couldn't serve as keys in a hashed container.
    EXPECT_EQ(level5.hash(), (JerseyUnlock{JerseyUnlock::Level{5}}).hash());
}
