/*
 * Turns the bot engine's state, the bot list and the bots' log into what the bots pane shows. Each
 * function works from its arguments alone and keeps nothing between calls, so they can be called
 * in any order. The log function returns a view into its argument; the others return values of
 * their own.
 */
#include "Monitor/BotsPaneTexts.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>

namespace monitor {

using Kind = rovancore::BotEngine::State::Kind;

std::string botsStateLine(const rovancore::BotEngine::State& state, std::size_t riding,
                          std::string_view network, std::string_view operatorID) {
    switch (state.kind) {
    case Kind::preparing:
        return state.text + "\u2026";
    case Kind::failed:
        return "Couldn't start: " + state.text;
    case Kind::stopped:
        return "Not running. Set up a fleet on the left and deploy it.";
    // Only a running fleet gets past the switch, so the rider count, network and operator matter
    // for this kind alone.
    case Kind::running:
        break;
    }
    std::string line = voveravu::integerText(static_cast<std::uint64_t>(riding));
    line += " riding on the ";
    line += network == rovanwire::VoverAvuwork::main ? "main" : "test";
    line += " network as operator ";
    line += operatorID;
    return line;
}

std::vector<ActivityCount> activityCounts(const std::vector<rovancore::BotStatus>& bots) {
    std::vector<ActivityCount> out;
    for (const auto activity : headerActivities) {
        const auto count = std::count_if(bots.begin(), bots.end(), [&](const rovancore::BotStatus& bot) {
            return bot.activity == activity;
        });
        // With two bots in the pen and one racing, the result is just pen 2, then racing 1.
        if (count == 0) continue;
        out.push_back(
            {activity, static_cast<std::int64_t>(count), rovancore::lowercased(rovancore::toRaw(activity))});
    }
    return out;
}

std::span<const LogLine> newestBotLines(const std::vector<LogLine>& log) {
    // The span borrows the log's storage, so it must not outlive the vector or a change to it. The
    // minimum keeps first() in range for a log shorter than the limit.
    return std::span<const LogLine>(log).first(std::min(log.size(), botLogShown));
}

} // namespace monitor
