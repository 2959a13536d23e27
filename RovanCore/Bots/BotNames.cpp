/*
 * Picks a name and flag for a new bot and, in the other direction, works out a gender from a name
 * and a flag code from a profile. Picking goes from the cast to the given names, then to the same
 * names with a number, and last to the bot's key. Reading a gender back relies on the given name
 * being the first word, so the way names are put together and the way they are read must change
 * together.
 */
#include "RovanCore/Bots/BotNames.hpp"

#include "RovanCore/Bots/BotCast.hpp"
#include "RovanCore/Language/Names.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <vector>

namespace rovancore {

namespace {

enum class Kind : std::uint8_t { woman, man, neither };

struct GivenName {
    std::string_view name;
    Kind kind;
};

constexpr Kind W = Kind::woman, M = Kind::man, N = Kind::neither;

// Women's, men's and neutral names interleaved, so neighbouring new bots differ.
constexpr std::array<GivenName, 70> givenNames{{
    {"Anouk", W},  {"Anders", M}, {"Sasha", N},   {"Brielle", W}, {"Bram", M},   {"Dagny", W},
    {"Ciaran", M}, {"Edda", W},   {"Dieter", M},  {"Robin", N},   {"Ffion", W},  {"Emil", M},
    {"Greta", W},  {"Finnur", M}, {"Hanne", W},   {"Goran", M},   {"Kai", N},    {"Ines", W},
    {"Hamish", M}, {"Jolien", W}, {"Ivo", M},     {"Kirsi", W},   {"Jannik", M}, {"Alex", N},
    {"Linnea", W}, {"Kasper", M}, {"Maren", W},   {"Lars", M},    {"Noor", W},   {"Milo", M},
    {"Noa", N},    {"Orla", W},   {"Niels", M},   {"Pia", W},     {"Oskar", M},  {"Rosalie", W},
    {"Pieter", M}, {"Jules", N},  {"Saskia", W},  {"Quentin", M}, {"Thea", W},   {"Rune", M},
    {"Ulla", W},   {"Sven", M},   {"Wren", N},    {"Vesna", W},   {"Tomas", M},  {"Ximena", W},
    {"Ueli", M},   {"Yara", W},   {"Viggo", M},   {"Zelie", W},   {"Wim", M},    {"Astrid", W},
    {"Xabi", M},   {"Birte", W},  {"Yannick", M}, {"Carys", W},   {"Zeno", M},   {"Clodagh", W},
    {"Alvaro", M}, {"Dunja", W},  {"Bastian", M}, {"Elin", W},    {"Cosmin", M}, {"Freya", W},
    {"Davide", M}, {"Giulia", W}, {"Eero", M},    {"Hedda", W},
}};

struct Tables {
    std::vector<std::string_view> all, women, men;
};

// Built once, on first use, and never changed afterwards, so the spans handed out below stay
// valid. The views point at string literals and own nothing.
const Tables& tables() {
    static const Tables built = [] {
        Tables t;
        for (const GivenName& given : givenNames) {
            t.all.push_back(given.name);
            if (given.kind == Kind::woman) t.women.push_back(given.name);
            if (given.kind == Kind::man) t.men.push_back(given.name);
        }
        return t;
    }();
    return built;
}

// Without a requested gender every name will do. With one, neutral names fit neither request, so
// they go only to bots whose gender was left open.
bool eligible(Kind kind, std::optional<RiderGender> gender) {
    if (!gender) return true;
    return kind == (*gender == RiderGender::woman ? Kind::woman : Kind::man);
}

} // namespace

std::span<const std::string_view> BotNames::firstNames() {
    return tables().all;
}
std::span<const std::string_view> BotNames::womensNames() {
    return tables().women;
}
std::span<const std::string_view> BotNames::mensNames() {
    return tables().men;
}

std::string BotNames::name(std::string_view first) {
    std::string out(first);
    out += ' ';
    out += suffix;
    return out;
}

BotNames::Pick BotNames::next(BotStyle style, std::optional<RiderGender> gender, const Taken& taken,
                              voveravu::ByteView key) {
    // Pace bots skip the cast and go straight to the given names.
    if (style != BotStyle::pace) {
        for (const CastMember& member : BotCast::all()) {
            if (member.style != style) continue;
            if (gender && member.gender != gender) continue;
            std::string candidate = member.name();
            // A result from NameRules::check that tests true means the name is refused, so the
            // search moves on to the next member.
            if (taken.contains(candidate) || NameRules::check(candidate)) continue;
            return {std::move(candidate), member.flag, member.profile, member.id};
        }
    }
    // Pass 1 uses the plain names; from pass 2 on the pass number is appended. All names are tried
    // on one pass before the next begins, so numbers appear only once the plain names that fit
    // have run out.
    for (int pass = 1; pass <= maxPasses; ++pass) {
        for (std::size_t i = 0; i < givenNames.size(); ++i) {
            if (!eligible(givenNames[i].kind, gender)) continue;
            std::string candidate = name(givenNames[i].name);
            if (pass > 1) candidate += ' ' + std::to_string(pass);
            // A name belonging to a cast member is refused even when not taken: gender() asks the
            // cast first and would answer for that member instead of this bot.
            if (taken.contains(candidate) || NameRules::check(candidate) || BotCast::findByName(candidate))
                continue;
            // Adding the pass shifts the flags by one each time round, so a given name and its
            // numbered form do not simply repeat the same pairing.
            const std::size_t flag = (i + static_cast<std::size_t>(pass)) % flags.size();
            return {std::move(candidate), std::string(flags[flag]), std::nullopt, std::nullopt};
        }
    }
    // Every numbered name is taken or refused: the key's short id keeps the name apart from
    // the others without searching on.
    const std::string shortID = voveravu::Identity::shortID(key);
    // The first key byte picks the flag; an empty key has no such byte and takes the first flag.
    const std::size_t flag = key.empty() ? 0 : key[0] % flags.size();
    return {std::string(suffix) + ' ' + shortID, std::string(flags[flag]), std::nullopt, std::nullopt};
}

std::optional<RiderGender> BotNames::gender(std::string_view name) {
    // The whole name is tried against the cast before the first word is looked at, so a cast
    // member's recorded gender wins over what the given name suggests.
    if (const CastMember* member = BotCast::findByName(name)) return member->gender;
    const std::size_t begin = name.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::nullopt;
    const std::string_view rest = name.substr(begin);
    // Leading spaces are already gone, so this is the first word, or the whole rest when no space
    // follows. Anything after it, such as the suffix or a pass number, has no influence.
    const std::string_view word = rest.substr(0, rest.find(' '));
    for (const BotProfile& profile : BotProfile::roster())
        if (profile.shortName == word) return profile.gender();
    for (const GivenName& given : givenNames) {
        if (given.name != word) continue;
        if (given.kind == Kind::woman) return RiderGender::woman;
        if (given.kind == Kind::man) return RiderGender::man;
        // A neutral name ends the search with no answer, which callers cannot tell from an unknown
        // name.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string BotNames::flagCode(const BotProfile& rider) {
    // The emoji is the only link between a profile and the flag choices; the first match wins, and
    // a profile whose emoji is not among them gets the chequered code.
    for (const FlagChoice& choice : FlagChoice::all())
        if (choice.emoji == rider.emoji) return choice.code;
    return "CHEQUERED";
}

} // namespace rovancore
