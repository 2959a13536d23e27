// What the bots pane's header and empty state say, without the toolkit: the state line of the
// fleet, the counts of its bots per activity in the pane's own order, and the newest lines of the
// bots' log. Worked out afresh from the model on every redraw. Pure; any thread may call it.
#pragma once

#include "Monitor/LogLine.hpp"
#include "RovanCore/Bots/BotEngine.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// The header's order of activities: group rides come second, unlike their declaration.
inline constexpr std::array<rovancore::BotActivity, 5> headerActivities{
    rovancore::BotActivity::freeRide, rovancore::BotActivity::group, rovancore::BotActivity::pen,
    rovancore::BotActivity::racing, rovancore::BotActivity::finished};

struct ActivityCount {
    rovancore::BotActivity activity = rovancore::BotActivity::freeRide;
    std::int64_t count = 0;
    std::string label; // the activity's text in lower case: "free ride"

    bool operator==(const ActivityCount&) const = default;
};

// "Not running. ...", "Getting ready…", "Couldn't start: <reason>", or "12 riding on the main
// network as operator 3F2A" (`operatorID` the monitor's short id; "test" for any network but main).
std::string botsStateLine(const rovancore::BotEngine::State& state, std::size_t riding,
                          std::string_view network, std::string_view operatorID);
// The activities that have bots, in the header's order; none without bots.
std::vector<ActivityCount> activityCounts(const std::vector<rovancore::BotStatus>& bots);

// The empty state shows at most this many of the bots' log lines.
inline constexpr std::size_t botLogShown = 8;
// The newest lines of the log (kept newest first).
std::span<const LogLine> newestBotLines(const std::vector<LogLine>& log);

} // namespace monitor
