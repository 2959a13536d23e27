// What a bot's race tactics ask of its pacing brain for one step: the tactic held, a multiple on
// what the brain would ride of itself, an optional floor and cap in multiples of threshold, and
// whether the bot sits in or has lost the wheel. A plain value.
#pragma once

#include "RovanCore/Bots/RaceTactic.hpp"

#include <optional>

namespace rovancore {

struct RacePlan {
    // Under tempo the brain keeps its own finish kick; under every other tactic the plan decides.
    RaceTactic tactic = RaceTactic::sitIn;
    double scale = 1;
    std::optional<double> floor{};
    std::optional<double> cap{};
    bool sitIn = true;
    bool outOfWheel = false;

    bool operator==(const RacePlan&) const = default;
};

} // namespace rovancore
