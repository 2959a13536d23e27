// Names and flags for the fleet's bots. So far: the flag code a computer rider rides under.
// Stateless; any thread.
#pragma once

#include "RovanCore/Model/BotProfile.hpp"

#include <string>

namespace rovancore {

struct BotNames final {
    BotNames() = delete;

    // The code of the first flag choice whose emoji is the rider's emoji; "CHEQUERED" when none is.
    static std::string flagCode(const BotProfile& rider);
};

} // namespace rovancore
