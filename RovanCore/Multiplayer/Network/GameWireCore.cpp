/*
 * Turns the plain text of wire records into the model's own types: gender and age band go through
 * two shared readers, so cards and results are read alike, and absent and unknown text both give
 * none.
 */
#include "RovanCore/Multiplayer/Network/GameWireCore.hpp"

#include "RovanCore/Courses/CustomMapNet.hpp"

#include <algorithm>

namespace rovancore {

namespace {

std::optional<RiderGender> readGender(const std::optional<std::string>& text) {
    return text ? riderGenderFromRaw(*text) : std::nullopt;
}

std::optional<AgeBand> readAgeBand(const std::optional<std::string>& text) {
    return text ? ageBandFromRaw(*text) : std::nullopt;
}

} // namespace

std::optional<RiderGender> riderGender(const rovanwire::PeerCard& card) {
    return readGender(card.gender);
}

std::optional<RiderGender> riderGender(const rovanwire::ResultMsg& result) {
    return readGender(result.gender);
}

std::optional<AgeBand> riderAgeBand(const rovanwire::PeerCard& card) {
    return readAgeBand(card.ageBand);
}

std::optional<AgeBand> riderAgeBand(const rovanwire::ResultMsg& result) {
    return readAgeBand(result.ageBand);
}

std::set<std::string> hiddenMaps(const rovanwire::HideList& list) {
    std::set<std::string> hidden;
    // The first test guards the dereference in the loop below; the second makes unsigned maps hide
    // nothing, however well formed their identifiers are.
    if (!list.maps || !list.mapsAreSigned()) return hidden;
    for (const auto& map : *list.maps)
        if (rovancore::CustomMapNet::isMapID(map)) hidden.insert(map);
    return hidden;
}

} // namespace rovancore
