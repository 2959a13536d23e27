// The game-wire records carry a rider's gender and age band, and the maps a moderation list hides,
// as plain text so that the wire stays independent of the model. These readings give them in the
// model's own types. Raw values match exactly: letter case and surrounding spaces count.
#pragma once

#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanWire/HideList.hpp"
#include "RovanWire/PeerCard.hpp"
#include "RovanWire/RaceMessages.hpp"

#include <optional>
#include <set>
#include <string>

namespace rovancore {

// The `gender` text read as a RiderGender raw value ("F", "M"); none when absent or any other text.
std::optional<RiderGender> riderGender(const rovanwire::PeerCard& card);
std::optional<RiderGender> riderGender(const rovanwire::ResultMsg& result);
// The `ageBand` text read as an AgeBand raw value; none when absent or not a raw value.
std::optional<AgeBand> riderAgeBand(const rovanwire::PeerCard& card);
std::optional<AgeBand> riderAgeBand(const rovanwire::ResultMsg& result);

// The map identifiers a list hides: empty unless its maps are signed (HideList::mapsAreSigned);
// otherwise its maps that are exactly 64 lower-case hex digits, others skipped. It does not ask
// whether the maintainer is trusted: ask it only of a list already adopted.
std::set<std::string> hiddenMaps(const rovanwire::HideList& list);

} // namespace rovancore
