// A named rider of a map's cast (cast.json): who the rider is, the skin it wears, how it races and
// talks, and the lines it says at given moments of a ride. The reader trusts nothing in the file and
// reports what it finds as issues; the rules for names, emoji and lines are pure functions. A plain
// value, equal and hashed over all its fields; any thread may use it.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/Personality.hpp"
#include "RovanCore/Maps/Specialty.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct BotProfile;
struct MapSkin;
struct MapWadLimits;

struct MapCastRider {
    std::string id; // unique within the cast
    std::string name;
    std::string emoji;
    std::optional<std::string> skin; // a skin of the package
    Specialty specialty = Specialty::allRounder;
    Personality personality = Personality::friendly;
    double strength = 1;     // 0.8 to 1.2
    double aggression = 0.5; // 0 to 1
    double chattiness = 0.5; // 0 to 1
    std::string bio{};
    // Per ride event, the lines the rider may say.
    std::map<std::string, std::vector<std::string>, std::less<>> lines{};

    // The file's specialty words: two differ from Specialty's raw values ("all-rounder",
    // "time-trialist").
    static constexpr std::array<std::pair<std::string_view, Specialty>, 8> specialties{{
        {"climber", Specialty::climber},
        {"rouleur", Specialty::rouleur},
        {"sprinter", Specialty::sprinter},
        {"all-rounder", Specialty::allRounder},
        {"diesel", Specialty::diesel},
        {"time-trialist", Specialty::timeTrialist},
        {"puncheur", Specialty::puncheur},
        {"breakaway", Specialty::breakaway},
    }};
    // The ride events a rider's lines may be given for: the keys of a bot profile's lines.
    static constexpr std::array<std::string_view, 20> events{
        "warmup",       "start",       "passedYou", "youPassed", "climbAhead", "attack",  "coverAttack",
        "cracked",      "leading",     "trailing",  "halfway",   "finalKm",    "beatYou", "lostToYou",
        "segmentTaken", "segmentLost", "powerUp",   "leadOut",   "forkAhead",  "idle"};
    // What a line may hold in braces, filled in when it is spoken.
    static constexpr std::array<std::string_view, 6> placeholders{"user", "gap", "grade",
                                                                  "len",  "cad", "left"};
    // Scalars no rider's emoji may contain.
    static constexpr std::array<char32_t, 2> rudeEmoji{U'\U0001F595', U'\U0001F51E'};
    static constexpr std::int64_t linesPerEvent = 20;
    static constexpr std::int64_t lineLength = 140; // characters
    static constexpr std::int64_t bioLength = 200;  // characters
    // The most events a rider's "lines" object may hold, known or not.
    static constexpr std::int64_t mostEvents = 64;

    // What reading cast.json gives: every rider with the warnings, or no rider with the issues that
    // end in the error.
    struct Read;
    // Reads cast.json: `skins` are the package's skin names; of limits only castBytes and
    // castRiders are used. Never throws for anything in the data.
    static Read read(voveravu::ByteView data, const std::set<std::string, std::less<>>& skins,
                     const MapWadLimits& limits);

    // What is wrong with a rider's name, as a sentence, or none.
    static std::optional<std::string> riderNameProblem(std::string_view name);
    // What is wrong with one spoken line, as a sentence, or none.
    static std::optional<std::string> lineProblem(std::string_view line);
    // Exactly one character that is an emoji: its first scalar beyond ASCII, at most 16 scalars,
    // each an emoji, a joiner, the emoji variation selector or a tag.
    static bool isEmoji(std::string_view text);
    // Whether the text holds one of rudeEmoji.
    static bool isRude(std::string_view text);

    // "cast-" + id: the id of the rider's bot profile.
    std::string botID() const { return "cast-" + id; }
    // The rider as a computer rider, dressed in `skin` when it has one; `index` is its position
    // among the bots being made (from 0) and picks a kit colour when there is no skin.
    BotProfile bot(const MapSkin* skin, std::int64_t index) const;

    bool operator==(const MapCastRider&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct MapCastRider::Read {
    std::vector<MapCastRider> riders;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
