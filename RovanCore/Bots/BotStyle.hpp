// The seven riding styles of a bot: each fixes the rider's body-mass range, its anaerobic reserve
// and how it rides the terrain. The raw name is also the style's id and its key in the fleet's mix.
#pragma once

#include "RovanCore/Maps/Specialty.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

enum class BotStyle : std::uint8_t { climber, sprinter, rouleur, puncheur, timeTrialist, allRounder, pace };
inline constexpr std::array<BotStyle, 7> allBotStyles{
    BotStyle::climber,      BotStyle::sprinter,   BotStyle::rouleur, BotStyle::puncheur,
    BotStyle::timeTrialist, BotStyle::allRounder, BotStyle::pace};

// "climber", "sprinter", "rouleur", "puncheur", "time-trialist", "all-rounder", "pace".
std::string_view toRaw(BotStyle style);
// Exactly the seven raw names; anything else gives none.
std::optional<BotStyle> botStyleFromRaw(std::string_view raw);
// The style a computer rider of that specialty rides: each specialty that is also a style keeps its
// name; diesels and breakaway artists ride as rouleurs.
BotStyle botStyleOf(Specialty specialty);
std::string title(BotStyle style);
std::string blurb(BotStyle style);
std::string_view symbol(BotStyle style);

struct BodyMass {
    double low, high; // kilograms, both included
};
BodyMass bodyMass(BotStyle style);
// The anaerobic reserve W' in joules.
double wPrime(BotStyle style);
// True for climbers and puncheurs, false for sprinters, rouleurs and time-trialists; no opinion for
// all-rounders and pace bots.
std::optional<bool> likesHills(BotStyle style);

} // namespace rovancore
