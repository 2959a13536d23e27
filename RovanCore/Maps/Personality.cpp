/*
 * Looks up the fixed texts of a personality in one table, each function handing out one column of
 * the row. The enum value itself is the row index, so the enum and the table must change together.
 * Raw names and prompts come back as views of string literals, valid for the whole run, while a
 * title is a new string made by tr.
 */
#include "RovanCore/Maps/Personality.hpp"

#include "RovanCore/Language/Language.hpp"

namespace rovancore {
namespace {

struct PersonalityFacts {
    // All four are string views, so two texts swapped within a row still compile.
    std::string_view raw, title, titleNote, prompt;
};

// In case order.
const std::array<PersonalityFacts, 8> personalityFacts{{
    {"roaster", "Roaster", "A computer rider's personality: teases the player. Short.",
     "a smug, sharp-tongued trash-talker who roasts the human relentlessly but wittily"},
    {"friendly", "Friendly", "A computer rider's personality. Short.",
     "warm, cheerful and encouraging, a great training buddy who chats about life"},
    {"hype", "Show-off", "A computer rider's personality: boasts about themselves. Short.",
     "a loud, flashy, arrogant show-off who talks about themselves in glowing terms"},
    {"coach", "Coach", "A computer rider's personality: gives riding tips. Short.",
     "a calm, knowledgeable coach who gives short practical tips and encouragement"},
    {"deadpan", "Deadpan", "A computer rider's personality: dry humour, no emotion. Short.",
     "a robot with dry, literal, statistical humour and no visible emotion"},
    {"rival", "Rival", "A computer rider's personality. Short.",
     "a fiercely competitive but fair rival who loves banter and respects a good fight"},
    {"chaotic", "Chaotic", "A computer rider's personality: random and upbeat. Short.",
     "a chaotic, random, upbeat influencer who says odd non-sequiturs"},
    {"philosopher", "Philosopher", "A computer rider's personality: speaks in calm riddles. Short.",
     "a serene mountain monk who speaks in calm, slightly cryptic koans about suffering, hills and the self"},
}};

const PersonalityFacts& personalityFactsOf(Personality personality) {
    // Needs one of the eight cases, as operator[] checks no range: coach has the value 3 and picks
    // the fourth row.
    return personalityFacts[static_cast<std::size_t>(personality)];
}

} // namespace

std::string_view toRaw(Personality personality) {
    return personalityFactsOf(personality).raw;
}

std::optional<Personality> personalityFromRaw(std::string_view raw) {
    // The candidates end at philosopher, the bound given in the header; a case added after it has
    // to move that bound to be found here.
    return caseFromRaw(allPersonalities, raw);
}

std::string title(Personality personality) {
    return tr(personalityFactsOf(personality).title, personalityFactsOf(personality).titleNote);
}

std::string_view promptDescription(Personality personality) {
    return personalityFactsOf(personality).prompt;
}

} // namespace rovancore
