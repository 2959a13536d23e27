// The tactic a bot's race brain holds at a moment of a race. The raw value is the case's name; the
// title is a fixed English text for the panes, not translated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rovancore {

enum class RaceTactic : std::uint8_t {
    sitIn,
    pull,
    swingOff,
    attack,
    breakaway,
    cover,
    chase,
    bridge,
    sitUp,
    cracked,
    sprint,
    defend,
    tempo
};
inline constexpr std::array<RaceTactic, 13> allRaceTactics{
    RaceTactic::sitIn,  RaceTactic::pull,   RaceTactic::swingOff, RaceTactic::attack, RaceTactic::breakaway,
    RaceTactic::cover,  RaceTactic::chase,  RaceTactic::bridge,   RaceTactic::sitUp,  RaceTactic::cracked,
    RaceTactic::sprint, RaceTactic::defend, RaceTactic::tempo};

// "sitIn", "pull", "swingOff", ...
std::string_view toRaw(RaceTactic tactic);
std::optional<RaceTactic> raceTacticFromRaw(std::string_view raw);
// "Sitting in", "On the front", ...
std::string_view title(RaceTactic tactic);

} // namespace rovancore
