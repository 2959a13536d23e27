/*
 * Builds the bots' cast from two sources, the computer riders' profiles and a fixed table of
 * further characters, and answers lookups on it. Both are joined into one list on first use, with
 * the computer riders at the front, and indexed by id and by riding name. Spans and pointers
 * handed out refer to that one list, which stays unchanged for the rest of the program. A member
 * can also be turned into a speaking profile, either its own computer rider's or one made up from
 * its traits and style.
 */
#include "RovanCore/Bots/BotCast.hpp"

#include "RovanCore/Bots/BotNames.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <array>
#include <map>
#include <vector>

namespace rovancore {
namespace {

// The computer riders' traits, by id; a rider missing here gets middling traits.
const std::map<std::string, std::string_view, std::less<>> rosterTraits{
    {"seraina", "656387"}, {"eirik", "353828"},     {"matteo", "478176"}, {"camille", "264618"},
    {"alfie", "385625"},   {"metronom9", "085705"}, {"nell", "645385"},   {"fenna", "817543"},
    {"callum", "354947"},  {"haruka", "475416"},    {"fraser", "828565"}, {"beatriz", "747354"}};
// Used when a computer rider has no entry in the table above, so a new rider joins the cast
// without an edit here.
constexpr std::string_view middlingTraits = "555555";

// The views point at string literals, so rows cost no allocation; makeOthers() copies them into
// owning strings.
struct Row {
    std::string_view first, flag;
    RiderGender gender;
    BotStyle style;
    std::string_view traits;
    std::uint32_t jersey;
    std::string_view pattern;
};

// The game's own members; their personalities run through the eight in order, row by row. The
// names are made up for this game. Never reorder: new bots take names in this order.
constexpr std::array<Row, 52> otherRows{{
    {"Tegan", "AU", RiderGender::woman, BotStyle::climber, "657115", 0xFFD166, "chevrons"},
    {"Poppy", "GB", RiderGender::woman, BotStyle::allRounder, "374575", 0xFFE14D, "chevrons"},
    {"Aroha", "NZ", RiderGender::woman, BotStyle::puncheur, "345388", 0xB8E0FF, "flames"},
    {"Logan", "CA", RiderGender::man, BotStyle::sprinter, "446224", 0x22E4FF, "chevrons"},
    {"Remi", "FR", RiderGender::man, BotStyle::rouleur, "403924", 0x118AB2, "lightning"},
    {"Nikau", "NZ", RiderGender::man, BotStyle::climber, "446254", 0xFF2E88, "solid"},
    {"Cian", "IE", RiderGender::man, BotStyle::sprinter, "488138", 0x9AA6FF, "checker"},
    {"Urs", "CH", RiderGender::man, BotStyle::rouleur, "643977", 0xFFB020, "checker"},
    {"Kenta", "JP", RiderGender::man, BotStyle::puncheur, "348607", 0xFF7A59, "solid"},
    {"Reto", "CH", RiderGender::man, BotStyle::rouleur, "464789", 0x2BE0A8, "lightning"},
    {"Vroni", "AT", RiderGender::woman, BotStyle::allRounder, "574443", 0xFFE14D, "checker"},
    {"Mirja", "CH", RiderGender::woman, BotStyle::allRounder, "354387", 0x3DB8FF, "solid"},
    {"Gian", "CH", RiderGender::man, BotStyle::allRounder, "369432", 0x3DB8FF, "flames"},
    {"Zosia", "PL", RiderGender::woman, BotStyle::sprinter, "194424", 0x3DB8FF, "lightning"},
    {"Ellie", "GB", RiderGender::woman, BotStyle::allRounder, "256505", 0xFF7A59, "lightning"},
    {"Kayla", "US", RiderGender::woman, BotStyle::puncheur, "717324", 0x9AA6FF, "stripes"},
    {"Arne", "NO", RiderGender::man, BotStyle::timeTrialist, "174720", 0xEF476F, "chevrons"},
    {"Jana", "DE", RiderGender::woman, BotStyle::rouleur, "266765", 0xE02A2A, "stripes"},
    {"Olle", "SE", RiderGender::man, BotStyle::allRounder, "446354", 0x8B5CFF, "lightning"},
    {"Iker", "ES", RiderGender::man, BotStyle::climber, "546263", 0x2BE0A8, "flames"},
    {"Silje", "NO", RiderGender::woman, BotStyle::rouleur, "536553", 0x1A1A22, "lightning"},
    {"Paola", "CO", RiderGender::woman, BotStyle::rouleur, "289716", 0xE02A2A, "stripes"},
    {"Frida", "DE", RiderGender::woman, BotStyle::allRounder, "644473", 0xFF7A59, "flames"},
    {"Maja", "DK", RiderGender::woman, BotStyle::rouleur, "165687", 0xE02A2A, "lightning"},
    {"Ida", "DK", RiderGender::woman, BotStyle::timeTrialist, "251988", 0x06D6A0, "stripes"},
    {"Loris", "CH", RiderGender::man, BotStyle::climber, "647148", 0xB8E0FF, "chevrons"},
    {"Joris", "NL", RiderGender::man, BotStyle::sprinter, "359256", 0x3DFF9A, "solid"},
    {"Daiki", "JP", RiderGender::man, BotStyle::allRounder, "755673", 0xE02A2A, "stripes"},
    {"Cerys", "GB-WLS", RiderGender::woman, BotStyle::puncheur, "856568", 0x5CFFB0, "lightning"},
    {"Femke", "NL", RiderGender::woman, BotStyle::climber, "569697", 0xFFB020, "lightning"},
    {"Resi", "AT", RiderGender::woman, BotStyle::rouleur, "558668", 0x7B2CBF, "flames"},
    {"Gaia", "IT", RiderGender::woman, BotStyle::sprinter, "169426", 0xFF6A1A, "solid"},
    {"Ewan", "GB-SCT", RiderGender::man, BotStyle::sprinter, "398254", 0xEF476F, "flames"},
    {"Tiago", "PT", RiderGender::man, BotStyle::puncheur, "533294", 0xB8E0FF, "flames"},
    {"Jure", "SI", RiderGender::man, BotStyle::climber, "043487", 0xE02A2A, "flames"},
    {"Spela", "SI", RiderGender::woman, BotStyle::timeTrialist, "274597", 0xB8E0FF, "chevrons"},
    {"Jonas", "DE", RiderGender::man, BotStyle::puncheur, "556102", 0x8B5CFF, "lightning"},
    {"Dario", "CO", RiderGender::man, BotStyle::puncheur, "557757", 0xB8E0FF, "stripes"},
    {"Mads", "DK", RiderGender::man, BotStyle::timeTrialist, "483727", 0x9AA6FF, "chevrons"},
    {"Marta", "IT", RiderGender::woman, BotStyle::sprinter, "036636", 0x1A1A22, "solid"},
    {"Owen", "CA", RiderGender::man, BotStyle::puncheur, "636306", 0xC6FF3D, "chevrons"},
    {"Angus", "GB-SCT", RiderGender::man, BotStyle::puncheur, "518735", 0xFF7A59, "flames"},
    {"Tore", "NO", RiderGender::man, BotStyle::climber, "672340", 0x22E4FF, "checker"},
    {"Elisa", "IT", RiderGender::woman, BotStyle::climber, "985275", 0xFF2E88, "solid"},
    {"Enzo", "IT", RiderGender::man, BotStyle::timeTrialist, "033869", 0x118AB2, "solid"},
    {"Tuva", "NO", RiderGender::woman, BotStyle::climber, "846375", 0xEF476F, "checker"},
    {"Rhys", "GB-WLS", RiderGender::man, BotStyle::allRounder, "454581", 0xE02A2A, "lightning"},
    {"Lukas", "DE", RiderGender::man, BotStyle::allRounder, "658326", 0xFF6A1A, "lightning"},
    {"Lotte", "DE", RiderGender::woman, BotStyle::allRounder, "595875", 0xF77F00, "solid"},
    {"Iwan", "GB-WLS", RiderGender::man, BotStyle::rouleur, "182645", 0xFF6A1A, "solid"},
    {"Leni", "AT", RiderGender::woman, BotStyle::sprinter, "589372", 0x2BE0A8, "checker"},
    {"Nia", "GB-WLS", RiderGender::woman, BotStyle::sprinter, "674461", 0x7B2CBF, "flames"},
}};

// Follows the order of BotProfile::roster(), so reordering the riders there reorders the front of
// the cast. Storing the rider's id as the profile is what later lets voice() find the way back to
// it.
std::vector<CastMember> makeRoster() {
    std::vector<CastMember> members;
    for (const BotProfile& p : BotProfile::roster()) {
        // The map's transparent comparison also accepts string views as keys, without building a
        // string for the search.
        const auto traits = rosterTraits.find(p.id);
        members.push_back(
            {.id = p.id,
             .first = p.shortName,
             .flag = BotNames::flagCode(p),
             .gender = p.gender(),
             .style = botStyleOf(p.specialty),
             .traits = BotTraits(traits == rosterTraits.end() ? middlingTraits : traits->second),
             .personality = p.personality,
             .jersey = p.colorHex,
             .pattern = p.pattern,
             .profile = p.id});
    }
    return members;
}

// Members from this table have no profile, which is how voice() and kokoroVoice() know to make
// something up for them.
std::vector<CastMember> makeOthers() {
    std::vector<CastMember> members;
    for (std::size_t i = 0; i < otherRows.size(); ++i) {
        const Row& row = otherRows[i];
        // The id is derived, not stored: "Tegan" becomes "tegan". Renaming a row therefore changes
        // its id too, and a lookup by the old id finds nothing.
        members.push_back({.id = lowercased(row.first),
                           .first = std::string(row.first),
                           .flag = std::string(row.flag),
                           .gender = row.gender,
                           .style = row.style,
                           .traits = BotTraits(row.traits),
                           .personality = allPersonalities[i % allPersonalities.size()],
                           .jersey = row.jersey,
                           .pattern = JerseyPattern::fromRaw(row.pattern).value_or(JerseyPattern::solid()),
                           .profile = std::nullopt});
    }
    return members;
}

// The two maps hold pointers into `all`, so that vector must not grow or be copied apart from them
// once they are filled.
struct Tables {
    std::vector<CastMember> all;
    std::size_t rosterCount = 0;
    std::map<std::string, const CastMember*, std::less<>> byID, byName;
};

// A function-local static is initialised once even when several threads arrive together, and it is
// const afterwards, so readers need no lock.
const Tables& tables() {
    static const Tables made = [] {
        Tables t;
        t.all = makeRoster();
        // Taken before the others are appended: this count is the border at which roster() and
        // others() split the list.
        t.rosterCount = t.all.size();
        for (CastMember& member : makeOthers())
            t.all.push_back(std::move(member));
        // The maps are filled only after the last push_back, since a growing vector may move its
        // elements and leave the pointers dangling. emplace keeps the first entry for a repeated
        // key, so a computer rider would win over a later member of the same id or name.
        for (const CastMember& member : t.all) {
            t.byID.emplace(member.id, &member);
            t.byName.emplace(member.name(), &member);
        }
        // Returning the local moves it or builds it in place. Moving a vector keeps its elements
        // where they are, so the pointers in the maps stay valid.
        return t;
    }();
    return made;
}

// Pace bots are given the rouleur specialty along with the rouleurs themselves.
Specialty specialtyOf(BotStyle style) {
    switch (style) {
    case BotStyle::climber:
        return Specialty::climber;
    case BotStyle::sprinter:
        return Specialty::sprinter;
    case BotStyle::puncheur:
        return Specialty::puncheur;
    case BotStyle::timeTrialist:
        return Specialty::timeTrialist;
    case BotStyle::allRounder:
        return Specialty::allRounder;
    case BotStyle::rouleur:
    case BotStyle::pace:
        break;
    }
    return Specialty::rouleur;
}

// A voice is picked by hash modulo the list's length, so adding or removing an entry here gives
// many members a different voice, and reordering does so for those whose entry moves.
constexpr std::array<std::string_view, 6> womenVoices{"af_heart", "af_bella",    "af_sky",
                                                      "bf_emma",  "bf_isabella", "bf_alice"};
constexpr std::array<std::string_view, 7> menVoices{"am_michael", "am_eric",   "am_onyx", "bm_george",
                                                    "bm_lewis",   "bm_daniel", "bm_fable"};

} // namespace

// The span views the static list, so callers may keep it, and pointers to its members, without
// copying.
std::span<const CastMember> BotCast::all() {
    return tables().all;
}

std::span<const CastMember> BotCast::roster() {
    return all().first(tables().rosterCount);
}

std::span<const CastMember> BotCast::others() {
    return all().subspan(tables().rosterCount);
}

const CastMember* BotCast::find(std::string_view id) {
    const auto& byID = tables().byID;
    const auto it = byID.find(id);
    return it == byID.end() ? nullptr : it->second;
}

// The key is the full riding name as name() builds it, and the match is exact, including upper and
// lower case.
const CastMember* BotCast::findByName(std::string_view name) {
    const auto& byName = tables().byName;
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

// An id that is no longer in the cast is treated like no id at all: the traits then come from the
// bot's key and style.
BotTraits BotCast::traits(const std::optional<std::string>& cast, voveravu::ByteView key, BotStyle style) {
    if (cast)
        if (const CastMember* member = find(*cast)) return member->traits;
    return BotTraits::seeded(key, style);
}

// Covers the same fields as the defaulted comparison, so equal members hash alike. A field left
// out of that comparison must not be added here, or equal members could hash differently.
std::size_t CastMember::hash() const {
    ValueHash h;
    h.field(id).field(first).field(flag);
    // Enums go in as their raw texts, so the hash does not depend on the numeric order of the
    // cases.
    h.optional(gender, [](ValueHash& v, RiderGender g) { v.text(toRaw(g)); });
    h.text(toRaw(style)).field(traits).text(toRaw(personality)).field(jersey).field(pattern).field(profile);
    return h.value;
}

std::string CastMember::kokoroVoice() const {
    // The stored id may name a rider that cannot be found; the member then falls through to a
    // hashed choice like any other.
    if (profile)
        if (const BotProfile* rider = BotProfile::find(*profile)) return rider->kokoroVoice;
    // Hashing the id gives a member the same voice on each run. A woman whose hash leaves
    // remainder 1 of 6 speaks with "af_bella".
    const auto h = static_cast<std::size_t>(voveravu::hashValueStable(id)); // never negative
    // A member with no gender set takes a voice from the men's list.
    if (gender == RiderGender::woman) return std::string(womenVoices[h % womenVoices.size()]);
    return std::string(menVoices[h % menVoices.size()]);
}

std::string CastMember::name() const {
    return BotNames::name(first);
}

// Returns a copy, so a caller may change the profile without touching the cast or the computer
// riders.
BotProfile CastMember::voice() const {
    if (profile)
        if (const BotProfile* rider = BotProfile::find(*profile)) return *rider;
    BotProfile made;
    // The prefix sets a made-up profile's id apart from the bare cast id: "tegan" becomes
    // "cast-tegan".
    made.id = "cast-" + id;
    made.name = name();
    made.shortName = first;
    made.colorHex = jersey;
    made.specialty = specialtyOf(style);
    made.personality = personality;
    made.strength = 1.0;
    // Of the traits, only aggression reaches the made-up profile, here and in the speaking speed
    // below; strength and chattiness are the same for all such members.
    made.aggression = traits.aggression;
    made.chattiness = 0.8;
    made.voiceLanguage = "en-GB";
    made.voicePitch = 1.0F;
    made.voiceRate = 0.5F;
    made.elevenVoice = "George";
    made.openAIVoice = "alloy";
    made.pattern = pattern;
    // Reaching this line means no computer rider was found, so the call ends in the hashed choice,
    // not in a rider's own voice.
    made.kokoroVoice = kokoroVoice();
    // More aggressive members talk faster: aggression 0 gives 0.92, 0.5 gives 1.00 and 1 gives
    // 1.08.
    made.kokoroSpeed = static_cast<float>(0.92 + 0.16 * traits.aggression);
    return made;
}

} // namespace rovancore
