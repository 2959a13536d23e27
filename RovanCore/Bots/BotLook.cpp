/*
 * Judges what a bot is doing from its power, threshold, flags and reserve, and supplies the words,
 * symbol and colours to show for it. The state comes from a chain of tests in which the first
 * match wins, and its enum value then indexes one table that the title, symbol, colour and raw
 * name are read from.
 */
#include "RovanCore/Bots/BotLook.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/EnumCases.hpp"

#include <cmath>

namespace rovancore {
namespace {

using Flags = rovanwire::RiderState::Flags;

// Rows are found by position alone, so a new State needs its row at the matching place in
// stateFacts, and an entry in allStates to be readable from its raw name.
struct StateFacts {
    std::string_view raw, title, titleNote, symbol;
    std::uint32_t color;
};

// In case order.
constexpr std::array<StateFacts, 6> stateFacts{{
    {"riding", "Riding", "What a bot is doing, on its sheet. Short.", "bicycle", 0x9AA6FF},
    {"sittingIn", "Sitting in", "What a bot is doing: riding in the draft behind others. Short.",
     "arrow.down.right.and.arrow.up.left", 0x22E4FF},
    {"onFront", "On the front", "What a bot is doing: leading the group into the wind. Short.", "wind",
     0xFFD166},
    {"attacking", "Attacking", "What a bot is doing. Short.", "bolt.fill", 0xFF2E88},
    {"sprinting", "Sprinting", "What a bot is doing. Short.", "flag.checkered", 0xFF8A3D},
    {"cracked", "Cracked", "What a bot is doing: exhausted, dropping back. Short.", "battery.0percent",
     0xFF2E4D},
}};

const StateFacts& factsOf(BotLook::State state) {
    return stateFacts[static_cast<std::size_t>(state)];
}

// A channel already within 0 ... 255, rounded half away from zero.
std::uint32_t channel(double value) {
    return static_cast<std::uint32_t>(std::lround(value));
}

} // namespace

BotLook::State BotLook::state(int power, std::optional<double> ftp, Flags flags, double matches) {
    if (flags.contains(Flags::sprinting)) return State::sprinting;
    // A threshold of 50 W or less is no real rider's: dividing by it would make every pedal stroke
    // an attack, or divide by zero.
    const double ratio = ftp ? power / (*ftp <= 50 ? 50 : *ftp) : 0;
    // Tested before the draft flag, so an exhausted rider in the bunch shows as cracked. At a
    // threshold of 250 W and a reserve of 0.03, 240 W (0.96) is cracked while 260 W (1.04) is not.
    if (matches < 0.06 && (!ftp || ratio < 1.02)) return State::cracked;
    // Comes before sittingIn so that a surge from within the draft shows: at a threshold of 250 W
    // it takes 288 W.
    if (ratio >= 1.15) return State::attacking;
    if (flags.contains(Flags::sittingIn)) return State::sittingIn;
    if (ratio >= 0.88 && !flags.contains(Flags::drafting)) return State::onFront;
    return State::riding;
}

std::uint32_t BotLook::reserveColor(double reserve) {
    // A reserve that is not a number shows as empty rather than as an undefined colour.
    const double x = std::isnan(reserve) || reserve <= 0 ? 0 : reserve > 1 ? 1 : reserve;
    double red, green, blue;
    if (x <= 0.5) {
        const double t = 2 * x;
        red = 255;
        // Both halves must meet at x = 0.5, where each gives 255, 196, 61; changing one alone
        // makes the colour jump there. A reserve of 0.25 gives 255, 121, 69, or 0xFF7945.
        green = 46 + 150 * t;
        blue = 77 - 16 * t;
    } else {
        const double t = 2 * (x - 0.5);
        red = 255 - 194 * t;
        green = 196 + 59 * t;
        blue = 61 + 93 * t;
    }
    return channel(red) * 65536 + channel(green) * 256 + channel(blue);
}

std::string_view toRaw(BotLook::State state) {
    return factsOf(state).raw;
}

std::optional<BotLook::State> botLookStateFromRaw(std::string_view raw) {
    return caseFromRaw(BotLook::allStates, raw);
}

std::string title(BotLook::State state) {
    return tr(factsOf(state).title, factsOf(state).titleNote);
}

std::string_view symbol(BotLook::State state) {
    return factsOf(state).symbol;
}

std::uint32_t color(BotLook::State state) {
    return factsOf(state).color;
}

} // namespace rovancore
