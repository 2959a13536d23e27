// The map checker behind every map package check: one value per check that holds the map, the
// limits and the findings so far, judges the header, the world and its road network, and offers the
// small checks the world and route checks share. Internal to the map checks. A checker never throws and
// never stops at a finding; it only reads the map it was given, which must outlive it, and is used
// by one thread at a time.
#pragma once

#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore::mapcheck {

// A length or coordinate in whole metres as the findings write it: the digits of the value
// truncated toward zero, however large ("0" for -0), and "nan", "inf" or "-inf" for the
// non-finite, so a wild value in a map still makes a readable finding.
std::string wholeMetres(double metres);

// low ... high, both ends included; a value that is not a number is outside.
constexpr bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

// Within 10,000 km of the plane's zero on both axes, as a box or a noise field must lie; a
// coordinate that is not a number is not.
constexpr bool nearOrigin(MapFile::Point origin) {
    constexpr double farthest = 10'000'000; // metres
    return within(origin.x, -farthest, farthest) && within(origin.y, -farthest, farthest);
}

// A map's own word as the findings quote it: in straight double quotes.
std::string inQuotes(std::string_view text);

using Words = MapValidation::Words;

// Who vouches for a package, from the signatures that verified: the author when the key map.json
// names (hex in either case) is among them, every other key in order, and whether one of
// `maintainerKeys` (lower-case hex, compared as text) signed. `authorNamed` tells whether map.json
// names a key that reads as hex at all.
struct Vouching {
    bool authorNamed = false;
    std::optional<voveravu::Key32> signedBy;
    std::vector<voveravu::Key32> endorsedBy;
    bool checkedByRovan = false;
};
Vouching vouching(std::span<const MapPackage::Signature> good, const std::optional<std::string>& authorKey,
                  std::span<const std::string> maintainerKeys);

// The finding on a signature that doesn't verify, at signatures.json: an error, or only a warning
// when a maintainer's signature verifies. No signature covers signatures.json, so whoever passes a
// package on can append to it; a bad signature beside a good maintainer's can't get the map refused.
MapIssue badSignature(const MapPackage::Signature& bad, bool checkedByRovan);

// The words in ascending order, joined with ", ", as the findings list what is accepted.
std::string joined(const Words& words);

struct Checker {
    using IDs = Words;

    const MapFile& file;
    MapLimits limits;
    bool bundled = false; // one of the program's own maps
    std::vector<MapIssue> issues;
    bool warnedIndex = false; // the route check has warned about route indexes once

    Checker(const MapFile& file, MapLimits limits, bool bundled);
    Checker(MapFile&&, MapLimits, bool) = delete; // the map must outlive the checker

    // The top of map.json: id, name, blurb, version, created, license, credits and the author.
    void checkHeader(bool maintainerSigned);
    // The world: its box and anchor, the terrain, regions, rivers and landmarks, then the road
    // network, then the flags, the tightest bend, the villages and the lumps. Each kind set is what
    // the package's landmark or village book defines: absent, kinds are not judged; empty, the
    // package has no such book.
    void checkWorld(const std::optional<Words>& landmarkKinds, const std::optional<Words>& villageKinds);
    // The world's road network: sizes, junctions, roads, their ends, their points and the first
    // steep step.
    void checkNetwork(const MapFile::Network& network);
    // One route at `path` ("routes[2]"): every field, then the drawn loop against the designed legs
    // and each fork against the main road, then the lap built from the route. The summary comes
    // back only when the route raised no error of its own before its lap was built; errors found
    // in the lap are reported beside it. Errors found before the call don't count against the
    // route. A content hash gives the route's design its own id ("route@" and 12 hex digits) on a
    // map that is not built in.
    std::optional<MapRouteSummary> checkRoute(const MapFile::Route& route, std::string_view path,
                                              const std::optional<voveravu::Digest32>& contentHash);
    // A list of legs at `path`: 1 to `max` of them, each with its length, grade, kind and name.
    void legs(std::span<const MapFile::Leg> list, std::string_view path, std::int64_t max);
    // A list of junction names at `path`: every name a junction of the world's road network and,
    // when `joinedByRoads`, each one joined to the next by a road. Only the first problem is told.
    void nodePath(std::span<const std::string> names, std::string_view path, bool joinedByRoads);

    void text(std::string_view value, std::string_view path, MapText::Kind kind);
    void identifier(std::string_view value, std::string_view path);
    // The count of a polyline against min..max, then its first point far outside the world's box.
    void points(std::span<const MapFile::Point> points, std::string_view path, std::int64_t min,
                std::int64_t max);

    // Whether a point in metres lies within a quarter of the box's side of the world's box; a
    // coordinate that is not a number never does.
    bool nearBox(MapFile::Point metres) const;

    // The identifiers of all the world's junctions; empty without a network.
    const IDs& nodeIDs() const { return nodeIDs_; }

    // The legs' grades in per cent, changed so that the lap ends at the height it starts: the net
    // rise comes off the flat road legs, in proportion to their lengths, or off the longest leg when
    // there are none. `lengths` holds one length in metres per leg.
    static std::vector<double> closed(std::span<const MapFile::Leg> legs, std::span<const double> lengths);

    void error(std::string path, std::string message);
    void warning(std::string path, std::string message);

private:
    IDs nodeIDs_;
};

} // namespace rovancore::mapcheck
