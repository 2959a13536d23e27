// A net bot's riding along its lap and what it puts on the wire besides its crossings. Until these
// are built out, the rider holds its place, and the bot sends no state and no result: the step's
// activity machine around them is complete and calls them where they belong.
#include "RovanCore/Bots/NetBot.hpp"

namespace rovancore {

std::vector<rovanwire::CrossingMsg> NetBot::ride(double, std::span<const FieldRider>, double, bool, bool) {
    return {};
}

void NetBot::sendState(double, double) {}

void NetBot::publishResult(const std::vector<Standing>*) {}

} // namespace rovancore
