// What a bot is doing, as the engine reports it for the bots pane. The raw value is the English
// text the pane shows and the form the activity is stored in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rovancore {

enum class BotActivity : std::uint8_t {
    freeRide, // riding its lap with no event
    pen,      // entered an event and waiting at the start
    racing,
    finished, // finished or eliminated; waiting to publish the result and leave
    group,    // riding a group ride or group workout with its leader
};
inline constexpr std::array<BotActivity, 5> allBotActivities{
    BotActivity::freeRide, BotActivity::pen, BotActivity::racing, BotActivity::finished, BotActivity::group};

// "Free ride", "In the pen", "Racing", "Finished", "Group ride".
std::string_view toRaw(BotActivity activity);
std::optional<BotActivity> botActivityFromRaw(std::string_view raw);

} // namespace rovancore
