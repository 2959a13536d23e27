#include "RovanCore/Bots/BotNames.hpp"

#include "RovanCore/Multiplayer/Names.hpp"

namespace rovancore {

std::string BotNames::flagCode(const BotProfile& rider) {
    for (const FlagChoice& choice : FlagChoice::all())
        if (choice.emoji == rider.emoji) return choice.code;
    return "CHEQUERED";
}

} // namespace rovancore
