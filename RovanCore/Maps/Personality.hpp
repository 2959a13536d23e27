// How a computer rider (or a map's cast rider) talks: the personality picks its banter lines and is
// described to an AI chat model that speaks as the rider.
#pragma once

#include "RovanCore/Support/EnumCases.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

enum class Personality : std::uint8_t {
    roaster,
    friendly,
    hype,
    coach,
    deadpan,
    rival,
    chaotic,
    philosopher
};
inline constexpr auto allPersonalities = casesThrough<Personality::philosopher>();

// The case names; reading is exact and case-sensitive.
std::string_view toRaw(Personality personality);
std::optional<Personality> personalityFromRaw(std::string_view raw);
// The short name in the current language ("Show-off" for hype).
std::string title(Personality personality);
// Fixed English text for an AI chat model, never translated.
std::string_view promptDescription(Personality personality);

} // namespace rovancore
