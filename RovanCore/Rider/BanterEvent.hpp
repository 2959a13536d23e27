// The moments of a ride a computer rider talks about. Each has a fixed English description of the
// situation, written as context for an AI chat model that speaks as the rider; the raw values key
// the built-in banter lines and the character lines of computer riders and cast riders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rovancore {

enum class BanterEvent : std::uint8_t {
    warmup,
    start,
    passedYou,
    youPassed,
    climbAhead,
    effortStart,
    effortEnd,
    harder,
    easier,
    lowCadence,
    leading,
    trailing,
    idle,
    halfway,
    finalKm,
    attack,
    beatYou,
    lostToYou,
    forkAhead,
    routeChoice,
    turnAround,
    coverAttack,
    cracked,
    segmentTaken,
    segmentLost,
    powerUp,
    leadOut,
    yourPR,
    jerseyYou
};
inline constexpr std::size_t banterEventCount = 29;
// In case order.
inline constexpr std::array<BanterEvent, banterEventCount> allBanterEvents = [] {
    std::array<BanterEvent, banterEventCount> events{};
    for (std::size_t i = 0; i < banterEventCount; ++i)
        events[i] = static_cast<BanterEvent>(i);
    return events;
}();

// The case name; reading is exact and case-sensitive.
std::string_view toRaw(BanterEvent event);
std::optional<BanterEvent> banterEventFromRaw(std::string_view raw);
// Fixed English text for an AI chat model, never translated.
std::string_view situation(BanterEvent event);

} // namespace rovancore
