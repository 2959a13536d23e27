// Untrusted JSON as an offer list ({"maps": [...]} or the list alone), each element read on its
// own: nothing may crash or throw, at most 20 offers come back, each with a clean identifier, an
// https address with a host and network numbers of 128 to 255 that no other route holds.
#include "RovanCore/Maps/MapDownload.hpp"
#include "VoverAvu/Support/LowerHex.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

using rovancore::JSONValue;
using rovancore::MapOffer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<JSONValue> document;
    try {
        document = JSONValue::parse(std::span<const std::uint8_t>(data, size));
    } catch (const rovancore::JSONError&) {
        return 0;
    }
    const JSONValue* list = document->isObject() ? document->find("maps") : &*document;
    if (!list || !list->isArray()) return 0;
    std::vector<std::optional<MapOffer::Raw>> entries;
    for (const JSONValue& element : list->elements())
        entries.push_back(MapOffer::Raw::read(element));
    const MapOffer::Reading reading = MapOffer::read(entries);
    if (reading.offers.size() > MapOffer::maxCount) std::abort();
    std::set<std::int64_t> numbers;
    for (const MapOffer& offer : reading.offers) {
        if (!voveravu::isLowerHex(offer.id, 64) || offer.url.host().empty()) std::abort();
        for (const auto& [route, number] : offer.indexes)
            if (number < MapOffer::firstIndex || number > MapOffer::lastIndex ||
                !numbers.insert(number).second)
                std::abort();
    }
    return 0;
}
