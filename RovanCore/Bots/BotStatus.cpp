/*
 * Folds every field of a bot row into one hash, in declaration order, so that equal rows hash
 * alike.
 */
#include "RovanCore/Bots/BotStatus.hpp"

#include "RovanCore/Support/ValueHash.hpp"

namespace rovancore {

std::size_t BotStatus::hash() const {
    return ValueHash::of(id, shortID, name, flag, style, wkg, category, mapID, mapName, activity, event,
                         speedKph, power, lap, matches, links, place, gender, ageBand, fill, tactic,
                         archetype);
}

} // namespace rovancore
