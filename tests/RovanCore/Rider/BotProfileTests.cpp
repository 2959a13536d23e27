/*
 * Checks the built-in riders against a table typed out by hand, then checks lookup by id, the
 * lead-out pair, equality and the text names of the two enums. The table and the roster are
 * matched by position, so row i must describe roster entry i, and several tests lean on fixed
 * places: index 2 is led out by index 8, index 5 is the robot and index 10 carries the Scottish
 * flag. A rider added, removed or moved therefore means edits to the table and to those indices.
 * The tests share no changeable state and can run in any order.
 */
#include "RovanCore/Rider/BotProfile.hpp"

#include "RovanCore/Language/CaseMapping.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace rovancore;

namespace {

using S = Specialty;
using P = Personality;

// The roster's numbers, row by row in roster order.
struct Row {
    // Fields follow the order of the braces in the table below, because the rows are filled by
    // position. A null team stands for a rider without one, and an empty gender for the robot.
    std::uint32_t colour;
    Specialty specialty;
    Personality personality;
    double strength, aggression, chattiness;
    const char* voiceLanguage;
    float pitch, rate;
    const char* pattern;
    const char* team;
    const char* openAIVoice;
    float kokoroSpeed;
    std::optional<RiderGender> gender;
    // Just the number of signature lines and preferred voices is kept here, so their wording can
    // change without touching the table.
    std::size_t signatures, voices;
};

constexpr auto W = RiderGender::woman;
constexpr auto M = RiderGender::man;

const Row rows[] = {
    {0xFF4FD8, S::climber, P::roaster, 1.0, 0.7, 0.9, "en-ZA", 1.0F, 0.52F, "chevrons", nullptr, "shimmer",
     1.05F, W, 4, 0},
    {0x3DB8FF, S::rouleur, P::friendly, 1.0, 0.35, 0.8, "en-IE", 0.96F, 0.48F, "solid", nullptr, "onyx",
     0.92F, M, 4, 0},
    {0xFFB020, S::sprinter, P::hype, 0.99, 0.8, 1.0, "en-GB", 1.0F, 0.54F, "stripes", "Turbo", "verse", 1.1F,
     M, 4, 2},
    {0x5CFFB0, S::allRounder, P::coach, 1.0, 0.25, 0.7, "en-GB", 1.0F, 0.5F, "solid", nullptr, "sage", 0.98F,
     W, 5, 3},
    {0xC6FF3D, S::diesel, P::friendly, 0.98, 0.3, 0.85, "en-GB", 0.97F, 0.47F, "checker", nullptr, "fable",
     0.9F, M, 6, 2},
    {0x9AA6FF, S::timeTrialist, P::deadpan, 1.0, 0.0, 0.7, "en-US", 0.75F, 0.5F, "lightning", nullptr, "echo",
     0.85F, std::nullopt, 4, 3},
    {0xFFE14D, S::puncheur, P::rival, 1.0, 0.65, 0.8, "en-GB", 1.0F, 0.53F, "flames", nullptr, "coral", 1.08F,
     W, 3, 4},
    {0xFF7A59, S::breakaway, P::chaotic, 1.0, 0.9, 0.95, "en-US", 1.04F, 0.55F, "stripes", nullptr, "nova",
     1.12F, W, 5, 4},
    {0xFF6A1A, S::rouleur, P::rival, 1.0, 0.45, 0.7, "en-GB", 0.9F, 0.5F, "stripes", "Turbo", "ash", 0.95F, M,
     3, 2},
    {0xB8E0FF, S::climber, P::philosopher, 1.0, 0.5, 0.6, "en-US", 0.98F, 0.45F, "solid", nullptr, "sage",
     0.88F, W, 4, 3},
    {0xE02A2A, S::breakaway, P::roaster, 0.99, 0.85, 0.85, "en-GB", 0.92F, 0.52F, "chevrons", nullptr,
     "ballad", 0.95F, M, 3, 2},
    {0x2BE0A8, S::puncheur, P::hype, 1.0, 0.75, 0.9, "en-US", 1.03F, 0.55F, "flames", nullptr, "coral", 1.1F,
     W, 3, 2},
};

// Looks for the ASCII digits 0 to 9 and no other numerals.
bool hasDigit(std::string_view s) {
    return s.find_first_of("0123456789") != std::string_view::npos;
}

} // namespace

TEST(BotProfile, RosterHoldsTheTable) {
    const auto roster = BotProfile::roster();
    // This has to stop the test on a mismatch, since the loop runs over the roster and uses the
    // same index on the table. A longer roster would otherwise read past its last row.
    ASSERT_EQ(roster.size(), std::size(rows));
    for (std::size_t i = 0; i < roster.size(); ++i) {
        const BotProfile& p = roster[i];
        const Row& r = rows[i];
        // Adds the position, counted from 1, and the id to any failure below, so the robot at
        // index 5 is reported as profile 6.
        SCOPED_TRACE("profile " + std::to_string(i + 1) + " " + p.id);
        EXPECT_EQ(p.colorHex, r.colour);
        EXPECT_EQ(p.specialty, r.specialty);
        EXPECT_EQ(p.personality, r.personality);
        // Exact comparison of floating-point numbers works here because the values are stored as
        // given and not calculated. If a value came from arithmetic, it would need a tolerance.
        EXPECT_EQ(p.strength, r.strength);
        EXPECT_EQ(p.aggression, r.aggression);
        EXPECT_EQ(p.chattiness, r.chattiness);
        EXPECT_EQ(p.voiceLanguage, r.voiceLanguage);
        EXPECT_EQ(p.voicePitch, r.pitch);
        EXPECT_EQ(p.voiceRate, r.rate);
        EXPECT_EQ(p.pattern.rawValue(), r.pattern);
        // The null pointer is turned into an empty optional first, because building a std::string
        // from a null pointer is undefined behaviour.
        EXPECT_EQ(p.team, r.team ? std::optional<std::string>(r.team) : std::nullopt);
        EXPECT_EQ(p.openAIVoice, r.openAIVoice);
        EXPECT_EQ(p.kokoroSpeed, r.kokoroSpeed);
        EXPECT_EQ(p.gender(), r.gender);
        EXPECT_EQ(p.signature.size(), r.signatures);
        EXPECT_EQ(p.preferredVoices.size(), r.voices);

        // Built-in riders use none of the optional looks: no extra lines, attachments, kit, jersey
        // texture or tint, and nothing hidden.
        EXPECT_TRUE(p.lines.empty());
        EXPECT_TRUE(p.attach.empty());
        EXPECT_FALSE(p.kit || p.jerseyTexture || p.jerseyTint || p.hides);
        EXPECT_FALSE(p.name.empty() || p.bio.empty() || p.emoji.empty() || p.openAIStyle.empty());
        EXPECT_FALSE(p.elevenVoice.empty() || p.kokoroVoice.empty());
        for (const auto& line : p.signature)
            EXPECT_FALSE(line.empty());
    }
    // Twelve riders less the robot, which has no gender, leaves eleven entries.
    EXPECT_EQ(BotProfile::genders().size(), 11u);
}

TEST(BotProfile, IDsAndShortNames) {
    std::set<std::string> ids;
    for (const auto& p : BotProfile::roster()) {
        // The second part of what insert returns is false when the id was already in the set,
        // which is how a duplicate shows up.
        EXPECT_TRUE(ids.insert(p.id).second) << p.id << " twice";
        EXPECT_EQ(p.shortName.find(' '), std::string::npos) << p.shortName;
        // Ids must already be in lower case and free of spaces, hyphens and underscores, because
        // lookup compares them exactly.
        EXPECT_EQ(lowercased(p.id), p.id);
        EXPECT_EQ(p.id.find_first_of(" -_"), std::string::npos) << p.id;
        // Having a gender separates the characters from the robot. A character's id must equal its
        // short name in lower case, while the robot's must hold a digit.
        if (p.gender())
            EXPECT_EQ(p.id, lowercased(p.shortName)) << "a character's id is its short name";
        else
            EXPECT_TRUE(hasDigit(p.id)) << "the robot's id holds a digit";
    }
    // The Scottish rider carries the flag of Scotland's tag sequence, not two regional letters.
    EXPECT_EQ(BotProfile::roster()[10].emoji,
              "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");
}

TEST(BotProfile, Find) {
    const auto roster = BotProfile::roster();
    const BotProfile* robot = BotProfile::find(roster[5].id);
    ASSERT_NE(robot, nullptr);
    // Compares addresses and not contents: find gives back a pointer to the roster's own entry.
    // This also needs roster() to refer to shared entries, since a fresh copy on each call would
    // have other addresses.
    EXPECT_EQ(robot, &roster[5]);
    EXPECT_EQ(robot->specialty, Specialty::timeTrialist);
    EXPECT_FALSE(robot->gender());

    EXPECT_EQ(BotProfile::find(roster[0].id), &roster[0]);
    // Lookup is case-sensitive, so the upper-case form of a valid id finds nobody.
    EXPECT_EQ(BotProfile::find(uppercased(roster[0].id)), nullptr);
    EXPECT_EQ(BotProfile::find(""), nullptr);
}

TEST(BotProfile, TurboLeadOut) {
    const auto roster = BotProfile::roster();
    // The link is stored as the id of the rider being helped, so renaming the id at index 2 means
    // changing leadsOut at index 8 too. Both must also be on the same team.
    EXPECT_EQ(roster[8].leadsOut, roster[2].id);
    EXPECT_EQ(roster[8].team, roster[2].team);
    std::size_t leaders = 0;
    for (const auto& p : roster)
        if (p.leadsOut) ++leaders;
    // Index 8 is the one rider with a lead-out duty. The link does not run both ways, so index 2
    // names nobody.
    EXPECT_EQ(leaders, 1u);
}

TEST(BotProfile, EqualityCoversEveryField) {
    // A copy of the roster entry, so the edits below never reach the shared roster. Each variant
    // starts from a known profile and changes one thing, which ties a failure to one field.
    const BotProfile base = BotProfile::roster()[0];
    EXPECT_EQ(base, BotProfile::roster()[0]);
    EXPECT_EQ(base.hash(), BotProfile::roster()[0].hash());

    BotProfile withKit = base;
    // A kit at its defaults still differs from no kit at all: being present counts by itself.
    withKit.kit = Kit();
    EXPECT_NE(withKit, base);
    BotProfile otherKit = withKit;
    // Both sides hold a kit here, so the difference must be found inside it, by comparing the
    // kits' own fields.
    otherKit.kit->skinHex = 0x5A3624;
    EXPECT_NE(otherKit, withKit);

    BotProfile attached = base;
    attached.attach[MapSkin::Part::helmet] = "antlers";
    EXPECT_NE(attached, base);
    BotProfile hidden = base;
    hidden.hides = MapSkin::Hides::rider;
    EXPECT_NE(hidden, base);
    BotProfile talking = base;
    talking.lines["warmup"] = {"Let's go."};
    EXPECT_NE(talking, base);
}

TEST(BotProfile, SpecialtyAndPersonalityVocabulary) {
    // The names stand in the order of allSpecialties and are matched by index. The loop takes its
    // length from allSpecialties, so a specialty added there needs its name added here at the same
    // place.
    const std::vector<std::string> specialties{"climber", "rouleur",      "sprinter", "allRounder",
                                               "diesel",  "timeTrialist", "puncheur", "breakaway"};
    for (std::size_t i = 0; i < allSpecialties.size(); ++i) {
        EXPECT_EQ(toRaw(allSpecialties[i]), specialties[i]);
        EXPECT_EQ(specialtyFromRaw(specialties[i]), allSpecialties[i]);
    }
    // Parsing accepts the exact raw spelling, here "allRounder". The hyphenated form, which
    // resembles the display title "All-rounder", and forms with another capital letter give no
    // value.
    for (const char* refused : {"all-rounder", "AllRounder", "time-trialist", "Climber", ""})
        EXPECT_FALSE(specialtyFromRaw(refused)) << refused;

    const std::vector<std::string> personalities{"roaster", "friendly", "hype",    "coach",
                                                 "deadpan", "rival",    "chaotic", "philosopher"};
    for (std::size_t i = 0; i < allPersonalities.size(); ++i) {
        EXPECT_EQ(toRaw(allPersonalities[i]), personalities[i]);
        EXPECT_EQ(personalityFromRaw(personalities[i]), allPersonalities[i]);
    }
    EXPECT_FALSE(personalityFromRaw("Hype"));
    // Resembles the display title of hype, not its raw name. Titles are for showing and cannot be
    // parsed back.
    EXPECT_FALSE(personalityFromRaw("show-off"));

    EXPECT_EQ(title(Personality::hype), "Show-off");
    EXPECT_EQ(title(Specialty::breakaway), "Breakaway artist");
    EXPECT_EQ(title(Specialty::allRounder), "All-rounder");
    EXPECT_EQ(symbol(Specialty::breakaway), "figure.run");
    EXPECT_EQ(strength(Specialty::diesel), "Slow to start, strongest late on");
    // The full sentence is pinned, so rewording the description means changing it here as well.
    EXPECT_EQ(promptDescription(Personality::deadpan),
              "a robot with dry, literal, statistical humour and no visible emotion");
}
