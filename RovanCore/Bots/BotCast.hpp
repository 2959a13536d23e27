// The bots' built-in cast of named characters: one member for each computer rider, then 52 more
// of this game's own. New bots take cast names in cast order; a bot with a cast member rides with
// its style, traits, flag and jersey, and speaks with its voice. The tables are built once on
// first use and only read afterwards, from any thread.
#pragma once

#include "RovanCore/Bots/BotArchetype.hpp"
#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Bots/BotTraits.hpp"
#include "RovanCore/Maps/Jerseys.hpp"
#include "RovanCore/Maps/Personality.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rovancore {

struct CastMember {
    std::string id;    // unique in the cast
    std::string first; // first name, unique in the cast
    std::string flag;  // flag code: a region code, "GB-SCT" or "GB-WLS"
    std::optional<RiderGender> gender;
    BotStyle style;
    BotTraits traits;
    Personality personality;
    std::uint32_t jersey; // 0xRRGGBB
    JerseyPattern pattern;
    std::optional<std::string> profile; // the computer rider this member is, by id

    // The riding name: the first name followed by " Bot".
    std::string name() const; // BotNames::name of the first name
    BotArchetype archetype() const { return traits.archetype(); }
    // The computer rider who speaks for the member: its own when it is one that still exists,
    // else a profile made for it.
    BotProfile voice() const;
    // The member's voice in the local speech voice set.
    std::string kokoroVoice() const;

    bool operator==(const CastMember&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct BotCast final {
    BotCast() = delete;

    // One member per computer rider, in the computer riders' order.
    static std::span<const CastMember> roster();
    // The game's own members.
    static std::span<const CastMember> others();
    // roster, then others: the order in which new bots take cast names.
    static std::span<const CastMember> all();

    // By id, or nullptr.
    static const CastMember* find(std::string_view id);
    static const CastMember* member(std::string_view id) { return find(id); }
    // By riding name ("Tegan Bot"; the bare first name finds nothing), or nullptr.
    static const CastMember* findByName(std::string_view name);

    // The member's traits when the id names one, else traits seeded from the key.
    static BotTraits traits(const std::optional<std::string>& cast, voveravu::ByteView key, BotStyle style);
};

} // namespace rovancore
