/*
 * Checks the cast of named computer riders and the traits behind them. Traits come from a digit
 * string, from six numbers, from JSON, or from a 32-byte key and a style, and the same six values
 * then choose an archetype. The cast tests hold the table against BotProfile's roster, look
 * members up by id and by name, and follow a member to the voice profile it speaks with. A member
 * is copied before it is changed, so the shared table stays as it was for later tests. The last
 * test turns a rider's flag emoji back into a code.
 */
#include "RovanCore/Bots/BotCast.hpp"
#include "RovanCore/Bots/BotNames.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Names.hpp"

#include "RovanCore/Support/SeededRNG.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Lists the traits in the order of the digit string and of the six-number constructor, so that
// whole sets can be compared and a failing index points to one trait.
std::vector<double> fields(const BotTraits& t) {
    return {t.aggression, t.patience, t.nerve, t.workRate, t.grudge, t.craft};
}

// Draws 32 bytes from the caller's generator and moves it on, so repeated calls give different
// keys while a fixed seed still repeats the whole series.
voveravu::Bytes keyFrom(SeededRNG& rng) {
    voveravu::Bytes key(32);
    for (auto& byte : key)
        byte = static_cast<std::uint8_t>(rng.next(256));
    return key;
}

} // namespace

TEST(BotTraits, FromDigitsAndClamped) {
    struct Case {
        const char* text;
        std::vector<double> want;
    };
    // A digit d becomes d / 9, so "6" gives 6 / 9. Other characters are skipped without using up a
    // place: "9x9" fills the first two traits. Places left without a digit stay at 0.5, and digits
    // after the sixth are ignored.
    for (const Case& c : std::vector<Case>{
             {"", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
             {"no digits", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
             {"9x9", {1, 1, 0.5, 0.5, 0.5, 0.5}},
             {"657115", {6 / 9.0, 5 / 9.0, 7 / 9.0, 1 / 9.0, 1 / 9.0, 5 / 9.0}},
             {"01234567", {0, 1 / 9.0, 2 / 9.0, 3 / 9.0, 4 / 9.0, 5 / 9.0}},
         })
        EXPECT_EQ(fields(BotTraits(c.text)), c.want) << c.text;

    // Numbers outside 0 to 1 are held to the nearer end, and NaN becomes 0. NaN needs its own row
    // because it compares false with both ends.
    EXPECT_EQ(fields(BotTraits(1.4, -0.2, 0.3, 1, 0, std::numeric_limits<double>::quiet_NaN())),
              (std::vector<double>{1, 0, 0.3, 1, 0, 0}));
    const auto bars = BotTraits("123456").bars();
    EXPECT_EQ(bars[3].first, "Work rate");
    EXPECT_EQ(bars[3].second, 4 / 9.0);
    EXPECT_EQ(bars[5].first, "Race craft");
}

TEST(BotTraits, Json) {
    const BotTraits traits(0.1, 0.2, 0.3, 0.4, 0.5, 0.6);
    // The keys come out in alphabetical order, not in the constructor's order, so craft with 0.6
    // stands second.
    EXPECT_EQ(traits.toJSON().compactString(),
              R"({"aggression":0.1,"craft":0.6,"grudge":0.5,"nerve":0.3,"patience":0.2,"workRate":0.4})");
    EXPECT_EQ(BotTraits::fromJSON(traits.toJSON()), traits);
    // Read as they stand, not clamped.
    const auto wide =
        JSONValue::parse(R"({"aggression":1.5,"patience":0,"nerve":0,"workRate":0,"grudge":0,"craft":-1})");
    EXPECT_EQ(BotTraits::fromJSON(wide).aggression, 1.5);
    const auto partial = JSONValue::parse(R"({"aggression":1,"patience":0,"nerve":0,"grudge":0,"craft":0})");
    try {
        // The second argument is the path put before the key in the error, so a missing workRate
        // is reported as traits.workRate.
        BotTraits::fromJSON(partial, "traits");
        FAIL() << "read without workRate";
    } catch (const MapDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("traits.workRate"), std::string::npos) << e.what();
    }
}

TEST(BotTraits, SeededFromTheKey) {
    // From python3 (FNV-1a from the game's start value, SplitMix64, Lemire's bounded draw) for
    // the key 00 01 02 ... 1f.
    voveravu::Bytes counting(32);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    const auto drawn = fields(BotTraits::seeded(counting, BotStyle::climber));
    const std::vector<double> want{0.7351928445501312,  0.4691616050500812, 0.9057723990886671,
                                   0.35793352262890155, 0.6697969880058576, 0.6147269014496752};
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so rounding differences from the
    // reference numbers do not fail the test.
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_DOUBLE_EQ(drawn[i], want[i]) << i;

    // The fixed seed makes the 400 keys the same on every run, so a failure can be repeated.
    SeededRNG rng(2024);
    for (int i = 0; i < 400; ++i) {
        const auto key = keyFrom(rng);
        for (const BotStyle style : allBotStyles) {
            const BotTraits traits = BotTraits::seeded(key, style);
            EXPECT_EQ(traits, BotTraits::seeded(key, style));
            // A pace bot's aggression is 0, under the 0.02 floor the seeded traits otherwise keep,
            // so that value is passed over here and checked on its own below.
            for (const double value : fields(traits))
                if (style != BotStyle::pace || value != traits.aggression) {
                    EXPECT_GE(value, 0.02);
                    EXPECT_LE(value, 0.98);
                }
            if (style == BotStyle::pace) {
                EXPECT_EQ(traits.aggression, 0);
                EXPECT_EQ(traits.archetype(), BotArchetype::metronome);
            }
        }
    }
}

TEST(BotTraits, Archetypes) {
    struct Case {
        BotTraits traits;
        BotArchetype want;
    };
    // Several traits decide together, and the order of the rules matters where more than one fits.
    // Patience 0.6 with craft 0.7 makes a schemer, while the last row, with craft 0.69 and no
    // grudge, falls through to opportunist like the row of plain halves.
    for (const Case& c : std::vector<Case>{
             {{0.65, 0.39, 0.8, 0.5, 0.5, 0.3}, BotArchetype::terrier}, // a gambler too, but later
             {{0.6, 0.39, 0.7, 0.5, 0.5, 0.44}, BotArchetype::gambler},
             {{0.5, 0.5, 0.5, 0.29, 0.5, 0.6}, BotArchetype::wheelSucker},
             {{0.19, 0.5, 0.5, 0.9, 0.5, 0.5}, BotArchetype::metronome},
             {{0.49, 0.5, 0.5, 0.75, 0.5, 0.5}, BotArchetype::workhorse},
             {{0.5, 0.75, 0.55, 0.5, 0.5, 0.5}, BotArchetype::diesel},
             {{0.5, 0.6, 0.5, 0.5, 0.5, 0.7}, BotArchetype::schemer},
             {{0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, BotArchetype::opportunist},
             {{0.5, 0.6, 0.5, 0.5, 0.0, 0.69}, BotArchetype::opportunist},
         })
        EXPECT_EQ(c.traits.archetype(), c.want) << toRaw(c.want);
}

TEST(BotCast, Tables) {
    const auto all = BotCast::all();
    const auto roster = BotCast::roster();
    const auto others = BotCast::others();
    // The sizes are asserted first because the loops and the fixed indexes below, up to
    // others[51], read these tables without a further check.
    ASSERT_EQ(roster.size(), BotProfile::roster().size());
    ASSERT_EQ(others.size(), 52U);
    ASSERT_EQ(all.size(), roster.size() + 52);

    std::set<std::string> ids, firsts;
    for (const CastMember& member : all) {
        // insert reports false in second for a value already in the set, so this finds duplicate
        // ids, and the next line duplicate first names.
        EXPECT_TRUE(ids.insert(member.id).second) << member.id;
        EXPECT_TRUE(firsts.insert(member.first).second) << member.first;
        EXPECT_TRUE(NameRules::isAcceptable(member.name())) << member.name();
        EXPECT_NE(FlagChoice::byCode(member.flag), nullptr) << member.flag;
        // Addresses are compared, not values: the lookups must return the very entry that all()
        // lists, so all() has to be a view of the table and not a copy.
        EXPECT_EQ(BotCast::find(member.id), &member);
        EXPECT_EQ(BotCast::member(member.id), &member);
        // The lookup by name wants the full display name with " Bot" at the end; the first name
        // alone finds nothing.
        EXPECT_EQ(BotCast::findByName(member.first + " Bot"), &member);
        EXPECT_EQ(BotCast::findByName(member.first), nullptr);
    }

    // The cast's roster must keep the order of BotProfile::roster(), since entries are matched by
    // index and their shared fields must agree.
    for (std::size_t i = 0; i < roster.size(); ++i) {
        const BotProfile& rider = BotProfile::roster()[i];
        const CastMember& member = roster[i];
        EXPECT_EQ(member.id, rider.id);
        EXPECT_EQ(member.profile, rider.id);
        EXPECT_EQ(member.first, rider.shortName);
        EXPECT_EQ(member.gender, rider.gender());
        EXPECT_EQ(member.style, botStyleOf(rider.specialty));
        EXPECT_EQ(member.jersey, rider.colorHex);
        EXPECT_EQ(member.pattern, rider.pattern);
        EXPECT_EQ(member.personality, rider.personality);
    }
    EXPECT_EQ(roster[0].flag, "CH");
    EXPECT_EQ(roster[0].traits, BotTraits("656387"));
    EXPECT_EQ(roster[10].flag, "GB-SCT");
    EXPECT_EQ(roster[11].traits, BotTraits("747354"));

    for (std::size_t i = 0; i < others.size(); ++i) {
        const CastMember& member = others[i];
        EXPECT_FALSE(member.profile);
        // Personalities repeat in a cycle of eight down the table, so inserting or moving a row
        // changes those after it. Row 51 takes entry 51 % 8 = 3, which is the coach checked below.
        EXPECT_EQ(member.personality, allPersonalities[i % 8]);
        EXPECT_GE(member.first.size(), 3U);
        EXPECT_LE(member.first.size(), 5U);
        EXPECT_TRUE(member.first[0] >= 'A' && member.first[0] <= 'Z') << member.first;
        EXPECT_EQ(member.id, lowercased(member.first));
        // An id here must not also be a computer rider's id, or one id would stand for both a
        // profile and a cast member without one.
        EXPECT_FALSE(BotProfile::find(member.id)) << member.id;
    }
    // Rows as the table gives them: the first, a home nation and the last.
    const CastMember& first = others[0];
    EXPECT_EQ(first.flag, "AU");
    EXPECT_EQ(first.gender, RiderGender::woman);
    EXPECT_EQ(first.style, BotStyle::climber);
    EXPECT_EQ(first.traits, BotTraits("657115"));
    EXPECT_EQ(first.jersey, 0xFFD166U);
    EXPECT_EQ(first.pattern, JerseyPattern::chevrons());
    EXPECT_EQ(others[28].flag, "GB-WLS");
    EXPECT_EQ(others[34].traits, BotTraits("043487"));
    EXPECT_EQ(others[51].personality, Personality::coach);
    EXPECT_EQ(others[51].pattern, JerseyPattern::flames());
}

TEST(BotCast, TraitsOfABot) {
    voveravu::Bytes key(32, 7);
    const CastMember& member = BotCast::others()[3];
    // A known id gives the member's table traits whatever the key and style are. An unknown id and
    // no id both fall back to seeding from the key.
    EXPECT_EQ(BotCast::traits(member.id, key, BotStyle::pace), member.traits);
    EXPECT_EQ(BotCast::traits(std::string("nobody"), key, BotStyle::rouleur),
              BotTraits::seeded(key, BotStyle::rouleur));
    EXPECT_EQ(BotCast::traits(std::nullopt, key, BotStyle::rouleur),
              BotTraits::seeded(key, BotStyle::rouleur));
}

TEST(BotCast, Voices) {
    const CastMember& seraina = BotCast::roster()[0];
    // A member linked to an existing profile speaks with that profile unchanged; a new one is made
    // up only when there is no such link.
    EXPECT_EQ(seraina.voice(), BotProfile::roster()[0]);
    EXPECT_EQ(seraina.kokoroVoice(), BotProfile::roster()[0].kokoroVoice);

    const CastMember& tegan = *BotCast::find("tegan");
    // The made-up profile takes name, colour, pattern and style from the member, and its id gets
    // the prefix "cast-" to keep it apart from the roster's ids.
    const BotProfile made = tegan.voice();
    EXPECT_EQ(made.id, "cast-tegan");
    EXPECT_EQ(made.name, "Tegan Bot");
    EXPECT_EQ(made.shortName, "Tegan");
    EXPECT_EQ(made.emoji, "");
    EXPECT_EQ(made.colorHex, 0xFFD166U);
    EXPECT_EQ(made.specialty, Specialty::climber);
    EXPECT_EQ(made.personality, Personality::roaster);
    EXPECT_EQ(made.aggression, 6 / 9.0);
    EXPECT_EQ(made.chattiness, 0.8);
    EXPECT_EQ(made.voiceLanguage, "en-GB");
    EXPECT_EQ(made.elevenVoice, "George");
    EXPECT_EQ(made.openAIVoice, "alloy");
    EXPECT_EQ(made.pattern, JerseyPattern::chevrons());
    // The speed is 0.92 + 0.16 * 6 / 9, about 1.027. It is compared as float, the precision the
    // expected value is cast to.
    EXPECT_FLOAT_EQ(made.kokoroSpeed, static_cast<float>(0.92 + 0.16 * 6 / 9.0));
    EXPECT_FALSE(made.team);
    EXPECT_TRUE(made.lines.empty());

    // Voice sets by gender, indexed by the id's stable hash (python3: "tegan" 4 of 6, "arne" 1
    // of 7, "nia" 3 of 6).
    EXPECT_EQ(tegan.kokoroVoice(), "bf_isabella");
    EXPECT_EQ(made.kokoroVoice, "bf_isabella");
    EXPECT_EQ(BotCast::find("arne")->kokoroVoice(), "am_eric");
    EXPECT_EQ(BotCast::find("nia")->kokoroVoice(), "bf_emma");

    // A member naming a computer rider that no longer exists speaks with a made-up profile; one
    // without a gender takes the men's set.
    CastMember gone = seraina;
    // With this id the copy hashes as arne does, so without a gender it must reach the same
    // am_eric.
    gone.id = "arne";
    gone.profile = "retired";
    gone.gender = std::nullopt;
    EXPECT_EQ(gone.voice().id, "cast-arne");
    EXPECT_EQ(gone.kokoroVoice(), "am_eric");
    EXPECT_EQ(gone.voice().specialty, Specialty::climber);
    // The profile's specialty is worked out from the style at each call, and the pace style
    // becomes a rouleur.
    gone.style = BotStyle::pace;
    EXPECT_EQ(gone.voice().specialty, Specialty::rouleur);
}

TEST(BotCast, MembersCompareAndHashByEveryField) {
    const CastMember& a = BotCast::others()[0];
    CastMember b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<CastMember>{}(a), std::hash<CastMember>{}(b));
    b.traits.grudge = 0.99;
    EXPECT_NE(a, b);
    // Starting again from the original leaves gender as the single difference. Unequal members may
    // in general share a hash, but this pair must not.
    b = a;
    b.gender = RiderGender::man;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<CastMember>{}(a), std::hash<CastMember>{}(b));
}

TEST(BotNames, FlagCodeOfAComputerRider) {
    BotProfile rider;
    struct Case {
        std::string emoji, want;
    };
    // An emoji that matches no known flag, an empty one and a plain code instead of an emoji all
    // end at CHEQUERED. GB-WLS and RAINBOW show that codes beyond two letters work too.
    for (const Case& c : std::vector<Case>{{FlagChoice::emojiFor("CH"), "CH"},
                                           {FlagChoice::byCode("GB-WLS")->emoji, "GB-WLS"},
                                           {FlagChoice::byCode("RAINBOW")->emoji, "RAINBOW"},
                                           {FlagChoice::emojiFor("ZZ"), "CHEQUERED"},
                                           {"", "CHEQUERED"},
                                           {"CH", "CHEQUERED"}}) {
        rider.emoji = c.emoji;
        EXPECT_EQ(BotNames::flagCode(rider), c.want) << c.want;
    }
}
