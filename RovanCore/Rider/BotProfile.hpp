// A computer rider of the rider application: a character with a riding specialty, a personality
// that sets how it talks, a strength, a kit colour and pattern, and voices for several speech
// services. The built-in roster heads the bots' cast, so server bots can ride as these characters.
// Plain values; the roster is built once on first use and then only read, from any thread.
#pragma once

#include "RovanCore/Maps/Jerseys.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Maps/Personality.hpp"
#include "RovanCore/Maps/Specialty.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct BotProfile {
    std::string id{};           // stable, lower-case
    std::string name{};         // full display name
    std::string shortName{};    // `short`, one word
    std::string emoji{};        // the character's flag
    std::uint32_t colorHex = 0; // 0xRRGGBB
    Specialty specialty = Specialty::allRounder;
    Personality personality = Personality::friendly;
    std::string bio{};
    double strength = 1;         // 0.98 to 1.0 in the roster
    double aggression = 0;       // 0 to 1
    double chattiness = 0;       // 0 to 1
    std::string voiceLanguage{}; // the platform speech voice's language tag, such as "en-GB"
    float voicePitch = 1;
    float voiceRate = 0.5F;
    std::vector<std::string> preferredVoices{}; // platform voices to try first, in order
    std::vector<std::string> signature{};       // the character's signature lines
    std::string elevenVoice = "George";
    std::string openAIVoice = "alloy";
    std::string openAIStyle{}; // spoken-style instruction for that service
    JerseyPattern pattern{};
    std::optional<std::string> team{};     // shared by team-mates
    std::optional<std::string> leadsOut{}; // the id of the team-mate this rider leads out in sprints
    std::string kokoroVoice = "af_heart";
    float kokoroSpeed = 1;
    // Character lines by banter event raw value.
    std::map<std::string, std::vector<std::string>, std::less<>> lines{};
    std::optional<Kit> kit{};
    std::optional<std::string> jerseyTexture{};
    std::optional<std::string> jerseyTint{};
    std::map<MapSkin::Part, std::string> attach{}; // a model per body part
    std::optional<MapSkin::Hides> hides{};         // hides the rider model when present

    // The twelve built-in computer riders, in their fixed order.
    static std::span<const BotProfile> roster();
    // The roster's genders by id; the robot has none.
    static const std::map<std::string, RiderGender, std::less<>>& genders();
    // The first roster profile with exactly that id (case-sensitive), or nullptr.
    static const BotProfile* find(std::string_view id);
    // genders()[id], none when the id has no entry.
    std::optional<RiderGender> gender() const;

    bool operator==(const BotProfile&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
