// The riding specialty of a computer rider or of a map's cast rider. Its raw values are those of
// the profiles and of cast files; the bots' riding style is a coarser vocabulary made from it.
#pragma once

#include "RovanCore/Support/EnumCases.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

enum class Specialty : std::uint8_t {
    climber,
    rouleur,
    sprinter,
    allRounder,
    diesel,
    timeTrialist,
    puncheur,
    breakaway
};
inline constexpr auto allSpecialties = casesThrough<Specialty::breakaway>();

// "climber", "rouleur", "sprinter", "allRounder", "diesel", "timeTrialist", "puncheur",
// "breakaway"; reading is exact and case-sensitive.
std::string_view toRaw(Specialty specialty);
std::optional<Specialty> specialtyFromRaw(std::string_view raw);
// The short name in the current language.
std::string title(Specialty specialty);
std::string_view symbol(Specialty specialty);
// One line on where the rider is strong, in the current language.
std::string strength(Specialty specialty);

} // namespace rovancore
