// The map checker behind every map package check: one value per check that holds the map, the
// limits and the findings so far, judges the header, the world and its road network, and offers the
// small checks the world and route checks share. Internal to the map checks. A checker never throws and
// never stops at a finding; it only reads the map it was given, which must outlive it, and is used
// by one thread at a time.
#pragma once

#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "RovanCore/Maps/MapText.hpp"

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

using Words = std::set<std::string, std::less<>>;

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
