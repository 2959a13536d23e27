// What a view shows about a bot from its live state alone: what it is doing (one of six looks, with
// a title, a symbol and a colour) and the colour of the reserve it has left. It reads only what any
// peer receives, so it serves our own bots and bots seen on the network alike. Stateless.
#pragma once

#include "RovanWire/RiderState.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct BotLook {
    enum class State : std::uint8_t { riding, sittingIn, onFront, attacking, sprinting, cracked };
    static constexpr std::array<State, 6> allStates{State::riding,    State::sittingIn, State::onFront,
                                                    State::attacking, State::sprinting, State::cracked};

    // power in watts; ftp the rider's threshold power in watts, when known; matches the share of
    // its anaerobic reserve left, 0 ... 1. Without an ftp a rider never looks attacking or on the
    // front, and one still pushing 1.02 times its threshold on an empty reserve is not cracked.
    static State state(int power, std::optional<double> ftp, rovanwire::RiderState::Flags flags,
                       double matches);
    // 0xRRGGBB for a reserve share: red at 0, amber at 0.5, green at 1.
    static std::uint32_t reserveColor(double reserve);
};

// "riding", "sittingIn", ...: the case names; reading is exact and case-sensitive.
std::string_view toRaw(BotLook::State state);
std::optional<BotLook::State> botLookStateFromRaw(std::string_view raw);
// "Riding", "Sitting in", ... in the current language.
std::string title(BotLook::State state);
// The name of a system symbol image.
std::string_view symbol(BotLook::State state);
// 0xRRGGBB.
std::uint32_t color(BotLook::State state);

} // namespace rovancore
