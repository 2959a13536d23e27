/*
 * Checks how a new bot gets its name, flag and cast role, and how a gender is read back from a
 * name. BotNames::next tries free cast members of the wanted style first, except for pace bots,
 * then plain first names in list order, numbered from the second pass on, and in the end a name
 * made from the key. Names in the taken set are passed over, so the tests steer the picker by
 * filling that set.
 */
#include "RovanCore/Bots/BotNames.hpp"

#include "RovanCore/Bots/BotCast.hpp"
#include "RovanCore/Language/Names.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace rovancore;

namespace {

// One fixed key keeps the last-resort name, which is made from it, the same on each run.
const voveravu::Bytes someKey(32, 0x42);

// Builds the expected name for a pass: the first carries no number, the second ends in " 2".
std::string numbered(std::string_view first, int pass) {
    return BotNames::name(first) + (pass > 1 ? " " + std::to_string(pass) : "");
}

} // namespace

TEST(BotNames, GivenNamesAreDistinctFromTheCastAndPassTheNameRules) {
    EXPECT_EQ(BotNames::firstNames().size(), 70u);
    EXPECT_EQ(BotNames::womensNames().size(), 32u);
    EXPECT_EQ(BotNames::mensNames().size(), 31u);
    std::set<std::string_view> seen;
    for (const std::string_view first : BotNames::firstNames()) {
        EXPECT_TRUE(seen.insert(first).second) << first;
        EXPECT_EQ(first.find(' '), std::string_view::npos) << first;
        // A plain name equal to a cast name would make a lookup by name find the cast member
        // instead.
        EXPECT_EQ(BotCast::findByName(BotNames::name(first)), nullptr) << first;
        for (const BotProfile& rider : BotProfile::roster())
            EXPECT_NE(rider.shortName, first);
        // No number, then one, two and three digits: the name grows with the pass and still has to
        // fit the rules, whose check returns nothing when it has no complaint.
        for (const int pass : {1, 2, 99, 100})
            EXPECT_FALSE(NameRules::check(numbered(first, pass))) << numbered(first, pass);
    }
    // A name in both lists would have no single gender to read back.
    for (const std::string_view woman : BotNames::womensNames())
        for (const std::string_view man : BotNames::mensNames())
            EXPECT_NE(woman, man);
}

TEST(BotNames, PlainNamesGoInOrderAndPassesNumberThem) {
    const std::string_view firstMan = BotNames::mensNames()[0];
    // The flag follows a name's place in the full list, not its place among the men, so that place
    // is looked up here.
    std::size_t manIndex = 0;
    while (BotNames::firstNames()[manIndex] != firstMan)
        ++manIndex;
    BotNames::Taken everyMan;
    for (const std::string_view man : BotNames::mensNames())
        everyMan.insert(BotNames::name(man));

    struct Case {
        BotStyle style;
        std::optional<RiderGender> gender;
        BotNames::Taken taken;
        std::string name;
        std::size_t flag;
        const char* why;
    };
    // The flag number is the place in the full list plus the pass, wrapped round the flags: the
    // first name gets 1, and the first man moves from manIndex + 1 to manIndex + 2 on the second
    // pass.
    const Case cases[] = {
        {BotStyle::pace, std::nullopt, {}, numbered(BotNames::firstNames()[0], 1), 1, "pace skips the cast"},
        {BotStyle::pace, RiderGender::woman, {}, numbered(BotNames::womensNames()[0], 1), 1, "first woman"},
        {BotStyle::pace, RiderGender::man, {}, numbered(firstMan, 1), manIndex + 1, "first man"},
        {BotStyle::pace, RiderGender::man, everyMan, numbered(firstMan, 2), manIndex + 2, "second pass"},
    };
    for (const Case& c : cases) {
        const auto pick = BotNames::next(c.style, c.gender, c.taken, someKey);
        EXPECT_EQ(pick.name, c.name) << c.why;
        EXPECT_EQ(pick.flag, BotNames::flags[c.flag % BotNames::flags.size()]) << c.why;
        EXPECT_EQ(pick.profile, std::nullopt) << c.why;
        EXPECT_EQ(pick.cast, std::nullopt) << c.why;
    }
}

TEST(BotNames, TheCastComesFirstAndAWomanIsNeverAGenderlessMember) {
    for (const CastMember& member : BotCast::all()) {
        if (member.gender || member.style == BotStyle::pace) continue;
        // Every woman of this style taken: the genderless member must not stand in.
        BotNames::Taken taken;
        for (const CastMember& other : BotCast::all())
            if (other.style == member.style && other.gender == RiderGender::woman) taken.insert(other.name());
        // With the women gone the answer has to be a plain woman's name, though the genderless
        // member is still free.
        const auto woman = BotNames::next(member.style, RiderGender::woman, taken, someKey);
        EXPECT_EQ(woman.cast, std::nullopt) << member.id;
        EXPECT_EQ(BotNames::gender(woman.name), RiderGender::woman) << woman.name;
    }
    for (const BotStyle style : {BotStyle::climber, BotStyle::sprinter, BotStyle::rouleur}) {
        const auto pick = BotNames::next(style, RiderGender::man, {}, someKey);
        ASSERT_TRUE(pick.cast) << toRaw(style);
        const CastMember* member = BotCast::find(*pick.cast);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->style, style);
        EXPECT_EQ(member->gender, RiderGender::man);
        EXPECT_EQ(pick.name, member->name());
        EXPECT_EQ(pick.flag, member->flag);
        EXPECT_EQ(pick.profile, member->profile);
    }
}

// Past a few thousand names the numbers grow too long for the name rules: the picker must stop
// and still answer.
TEST(BotNames, WhenEveryNumberedNameIsGoneTheKeysShortIDNamesTheBot) {
    BotNames::Taken taken;
    // Passes count from 1 and the last one is included; a free name in it would be picked before
    // the key's.
    for (int pass = 1; pass <= BotNames::maxPasses; ++pass)
        for (const std::string_view woman : BotNames::womensNames())
            taken.insert(numbered(woman, pass));
    const auto pick = BotNames::next(BotStyle::pace, RiderGender::woman, taken, someKey);
    EXPECT_EQ(pick.name, "Bot " + voveravu::Identity::shortID(someKey));
    EXPECT_FALSE(NameRules::check(pick.name)) << pick.name;
    EXPECT_FALSE(taken.contains(pick.name));
}

TEST(BotNames, GenderOfAName) {
    const CastMember& firstCast = BotCast::all()[0];
    const BotProfile& firstRider = BotProfile::roster()[0];
    struct Case {
        std::string name;
        std::optional<RiderGender> want;
        const char* why;
    };
    // The first word decides for plain names and computer riders, so a number, another surname or
    // a leading space makes no difference. Neutral and unknown names give no answer instead of a
    // guess.
    const Case cases[] = {
        {"", std::nullopt, "empty"},
        {"   ", std::nullopt, "no word"},
        {"Sasha Bot", std::nullopt, "neutral name"},
        {"Zebedee Bot", std::nullopt, "unknown name"},
        {numbered(BotNames::womensNames()[3], 4), RiderGender::woman, "women's name, numbered"},
        {" " + std::string(BotNames::mensNames()[5]), RiderGender::man, "men's name, leading space"},
        {firstCast.name(), firstCast.gender, "cast member"},
        {firstRider.shortName + " Racer", firstRider.gender(), "computer rider's short name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BotNames::gender(c.name), c.want) << c.why;
}
