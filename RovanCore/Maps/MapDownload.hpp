// Maps that can be downloaded besides the built-in ones: MapOffer, one offer of a list (a map's
// identifier, the https address of its package and the network numbers of its routes), and
// MapDownload, the check that accepts or refuses the bytes fetched for an offer. Nothing here
// fetches or stores: the caller downloads, and keeps what an accepted download hands back.
// Pure functions of plain values; any thread may call any of it.
#pragma once

#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Support/URL.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace rovancore {

struct MapOffer {
    // An offer as it arrives: {"id", "url", "indexes"}, each member absent or null when not given.
    struct Raw {
        std::optional<std::string> id;
        std::optional<std::string> url;
        std::optional<std::map<std::string, std::int64_t>> indexes; // route id -> network number

        bool operator==(const Raw&) const = default;

        // One element of an offer list; none when it doesn't decode (not an object, or a member of
        // the wrong type, "indexes" holding anything but whole numbers). Other members are ignored.
        static std::optional<Raw> read(const JSONValue& element);
    };

    // The offers kept, in list order, and one line per entry or number left out.
    struct Reading {
        std::vector<MapOffer> offers;
        std::vector<std::string> problems;
    };

    static constexpr std::size_t maxCount = 20; // entries of a list read
    // Network numbers of downloaded routes; lower ones belong to the catalogue's own maps.
    static constexpr std::int64_t firstIndex = 128;
    static constexpr std::int64_t lastIndex = 255;

    std::string id;                              // the map's identifier, 64 lower-case hex digits
    URL url;                                     // https, with a host
    std::map<std::string, std::int64_t> indexes; // route id -> network number, unique in the list

    bool operator==(const MapOffer&) const = default;

    // Cleans a list: an absent entry stands for an element that didn't decode. Never fails; what
    // is left out is described by a line beginning with "maps[i]", i its position in the list.
    static Reading read(std::span<const std::optional<Raw>> entries);
};

struct MapDownload {
    static constexpr std::int64_t maxBytes = 25'165'824; // 24 MiB, the package size limit

    // Why a download was refused, as one sentence.
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
        bool operator==(const Failure& other) const { return message() == other.message(); }
    };

    struct Checked {
        MapPackage package;
        MapFile file;                     // as the map check read it
        std::string dataKey;              // 12 hex digits of the identifier: the data files' folder
        std::vector<RouteDesign> designs; // one per route, in route order
        // Entries of signatures.json passed over beside a trusted signature: ones that don't read,
        // and those past 16 (trusted keys kept first). The package holds none of them.
        std::vector<MapIssue> warnings;
    };

    // Accepts the bytes fetched for the offer, or throws a Failure: too big, not a package, another
    // map than offered, not signed by one of `trusting` (Ed25519 keys, 64 lower-case hex digits,
    // compared as text), terrain, a failed map check, or no routes. The map check takes `trusting`
    // as its maintainers' keys, so signatures that don't verify beside a trusted one are warnings.
    static Checked check(voveravu::ByteView data, const MapOffer& offer,
                         std::span<const std::string> trusting);

    // The designs of a checked map as a download keeps them: ids route + "@" + 12 hex digits of the
    // hash, the offer's numbers (0 for a route it doesn't number), data files under
    // "maps/" + dataKey. Throws a Failure for a data file that isn't a plain file name, so the
    // path stays inside that folder whatever the map says, and for a map without routes.
    static std::vector<RouteDesign> designs(const MapFile& file, const voveravu::Digest32& contentHash,
                                            const MapOffer& offer);
};

} // namespace rovancore
