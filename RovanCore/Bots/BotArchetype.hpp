// A bot's racing character: the one word the panes show for its six racing traits, with a blurb,
// a symbol and a visor colour. The raw value is the case's name.
#pragma once

#include "RovanCore/Support/EnumCases.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct BotTraits;

enum class BotArchetype : std::uint8_t {
    terrier,
    gambler,
    wheelSucker,
    metronome,
    workhorse,
    diesel,
    schemer,
    opportunist
};
inline constexpr auto allBotArchetypes = casesThrough<BotArchetype::opportunist>();

// "terrier", "gambler", "wheelSucker", ...
std::string_view toRaw(BotArchetype archetype);
std::optional<BotArchetype> botArchetypeFromRaw(std::string_view raw);
std::string title(BotArchetype archetype);
std::string blurb(BotArchetype archetype);
std::string_view symbol(BotArchetype archetype);
// 24-bit RGB.
std::uint32_t visor(BotArchetype archetype);
// The archetype that sums up a bot's traits (its grudge plays no part).
BotArchetype botArchetypeOf(const BotTraits& traits);

} // namespace rovancore
