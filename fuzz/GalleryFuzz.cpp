// Reads untrusted bytes as a gallery index. The bytes are read as they are, and then, when they
// inspect as a gallery, once more re-signed with a fixed maintainer key so that the members of a
// trusted index are reached. Nothing may crash; a re-signed index must verify and can only be
// refused for its serial (or for growing past the size cap when written canonically); a read index
// must hold to the caps and rules its readers promise.
#include "RovanCore/Maps/MapGallery.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

using rovancore::JSONValue;
using rovancore::MapGallery;

namespace {

const voveravu::Identity& maintainer() {
    static const voveravu::Identity id(*voveravu::SigningKey::fromSeed(voveravu::Bytes(32, 1)), 0);
    return id;
}

bool lowerHex(const std::string& text, std::size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void check(const MapGallery& g, const std::vector<std::string>& trusted) {
    if (g.maps.size() > MapGallery::maxEntries || g.curators.size() > MapGallery::maxCurators ||
        g.tallies.size() > MapGallery::maxTallies)
        std::abort();
    if (g.problems.size() > MapGallery::maxCurators + 1 + MapGallery::maxEntries + 1) std::abort();
    std::unordered_set<std::string> ids;
    for (const MapGallery::Entry& e : g.maps) {
        if (!lowerHex(e.id, 64) || !ids.insert(e.id).second) std::abort();
        if (e.name.empty() || e.version < 1 || e.bytes < 0) std::abort();
        if (e.urls.empty() || e.urls.size() > MapGallery::Entry::maxURLs) std::abort();
        for (const auto& url : e.urls)
            if (url.host().empty()) std::abort();
        if (e.routes.empty() || e.routes.size() > MapGallery::Entry::maxRoutes) std::abort();
        for (const auto& r : e.routes)
            if (!(r.length > 0 && r.length < 1e6 && r.climb >= 0 && r.climb < 1e5) ||
                r.profile.size() > MapGallery::Entry::maxProfile ||
                r.segments.size() > MapGallery::Entry::maxSegments)
                std::abort();
        if (e.main() == nullptr) std::abort();
    }
    for (const auto& c : g.curators)
        if (!c.isValid(trusted)) std::abort();
    for (const auto& t : g.tallies)
        if (!lowerHex(t, 64)) std::abort();
    if (g.ratings) {
        if (g.ratings->maps.size() > rovancore::GalleryRatings::maxMaps) std::abort();
        for (const auto& [id, m] : g.ratings->maps)
            if (!lowerHex(id, 64) || m.mean < 0 || m.mean > 5 || m.score < 0 || m.score > 5 || m.count < 0 ||
                m.weight < 0 || m.stars.size() > 5 || m.routes.size() > rovancore::GalleryRatings::maxRoutes)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> trusted = {voveravu::hex(maintainer().publicKey())};
    const std::span<const std::uint8_t> input(data, size);
    try {
        check(MapGallery::read(input, trusted), trusted);
    } catch (const MapGallery::Failure&) {
    }

    MapGallery::Inspection inspection;
    try {
        inspection = MapGallery::inspect(input);
    } catch (const MapGallery::Failure&) {
        return 0;
    }
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& m : inspection.doc.members())
        if (m.key() != "maintainer" && m.key() != "signature")
            members.emplace_back(std::string(m.key()), m.value());
    members.emplace_back("maintainer", JSONValue(trusted[0]));
    const auto signature = maintainer().sign(MapGallery::signedBytes(JSONValue::makeObject(members)));
    if (!signature) std::abort();
    members.emplace_back("signature", JSONValue(voveravu::hex(*signature)));
    const std::string resigned = JSONValue::makeObject(std::move(members)).canonicalString();
    try {
        check(MapGallery::read(resigned, trusted), trusted);
    } catch (const MapGallery::Failure& e) {
        using Reason = MapGallery::Failure::Reason;
        if (e.reason != Reason::badSerial &&
            !(e.reason == Reason::tooLarge && resigned.size() > MapGallery::maxBytes))
            std::abort();
    }
    return 0;
}
