// What a map check gives back and where it starts: MapReport, the one result of checking a package
// of either format (what was read, who signed it, every finding in order, a summary per accepted
// route and, for a folder package, what its files hold), MapRouteSummary, and MapValidation with
// the format-1 check, the walk over a map and the word sets. The bounds themselves are MapLimits.
// Reports are plain values, built by one check and then only read; the word sets are built once,
// thread-safely, on first use.
#pragma once

#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class MapLap;
struct RouteDesign;

// One route that passed its check.
struct MapRouteSummary {
    std::string id;
    std::string designID; // of the route design built from it
    std::string name;
    double lapLength = 0; // metres
    double ascent = 0;    // metres climbed per lap
    std::int64_t forks = 0;
    // One line per race segment: "KOM" or "Sprint", its name and "%.1f–%.1f km" of its start and end.
    std::vector<std::string> banners;
    std::string physicsHash; // enters race ids and ledger summaries
    bool multiplayer = false;
    std::shared_ptr<const MapLap> lap;
};

struct MapReport {
    // The height grid of a folder package.
    struct Heights {
        std::int64_t width = 0; // pixels of the height picture
        std::int64_t height = 0;
        std::int64_t bytes = 0;
        double cell = 0;       // metres per grid cell
        double roadGap = 0;    // metres: the largest gap between the ground and a road's own height
        std::string roadGapAt; // where: a route id and a per-cent position along its lap
        bool operator==(const Heights&) const = default;
    };

    std::optional<MapPackage> package;             // the format-1 package checked
    std::optional<MapFile> file;                   // the map read from map.json
    std::optional<voveravu::Digest32> contentHash; // the hash that names the map
    bool canonical = false;                        // map.json is byte for byte the map's canonical form
    std::optional<voveravu::Key32> signedBy;       // the author's key, when it signed validly
    std::vector<voveravu::Key32> endorsedBy;       // every other valid signature's key, in order
    std::vector<MapIssue> issues;                  // every finding, in the order found
    std::vector<MapRouteSummary> routes;           // per route that passed, in the map's order
    // What the folder package check fills; the format-1 check leaves these empty.
    std::optional<MapWad> wad;
    std::optional<MapTheme> theme;
    std::map<std::string, MapSkin> skins; // by id
    std::vector<MapCastRider> cast;
    std::vector<std::string> models;                      // with a near version, sorted
    std::map<std::string, std::int64_t> textures;         // width in pixels by name
    std::map<std::string, std::int64_t> triangles;        // near version
    std::map<std::string, std::int64_t> farTriangles;     // far version
    std::map<std::string, std::int64_t> lighterTriangles; // other lighter versions, by model and level
    std::map<std::string, std::int64_t> hiTriangles;      // most detailed version
    std::int64_t modelFamilies = 0;
    std::map<std::string, float> offGround; // metres a placed model floats over or sinks into the ground
    std::optional<std::int64_t> preview;    // width in pixels of an acceptable preview
    std::optional<Heights> heights;
    bool checkedByRovan = false; // a trusted maintainer signed validly

    MapReport() = default;
    // A report of that one finding and nothing else.
    explicit MapReport(MapIssue failure);

    // The issues of that severity, in order.
    std::vector<MapIssue> errors() const;
    std::vector<MapIssue> warnings() const;
    // No error among the issues; warnings don't count.
    bool ok() const;
    bool isSigned() const { return signedBy.has_value(); }
    // The route designs a checked folder package offers for riding: none unless the report is ok
    // and holds the package, its map and its hash; else the routes that passed, in the map's
    // order, each id carrying the content hash, with the theme, the skins by id and the cast.
    std::vector<RouteDesign> wadDesigns() const;
};

// The map checks' entry points: the format-1 package check, the walk over a map that both package
// formats share, the words a map may use for its roads, their surfaces, its regions' flavours and
// its lumps, and the check of a city lump's bytes. Nothing here throws for anything a package holds:
// every finding is an issue in the result, in the order found, and the checks go as far as the data
// allows. Pure computation on values; any thread may call any of it.
struct MapValidation {
    using Words = std::set<std::string, std::less<>>;

    // A region's flavours, in the order messages list them; also the keys of the forest book's
    // "forests" and "meadows", and the flavours the roadside book deals for.
    static constexpr std::array<std::string_view, 4> flavourNames{"mediterranean", "alpine", "temperate",
                                                                  "other"};

    // What the walk over a map finds: every issue in order and one summary per route that passed.
    struct Validation {
        std::vector<MapIssue> issues;
        std::vector<MapRouteSummary> routes;
    };

    // A format-1 package (".rovanmap") from its bytes: a container that doesn't decode within the
    // limits gives a report of that one error at the empty path and nothing else; otherwise the
    // report of check(package, ...).
    static MapReport check(voveravu::ByteView data, const MapLimits& limits, bool bundled);
    static MapReport check(voveravu::ByteView data, const MapLimits& limits, bool bundled,
                           std::span<const std::string> maintainerKeys);
    // A decoded format-1 package, in this order: map.json read (a map that doesn't read is the
    // report's one error, with no `file`), its format (anything but 1 ends the check after one
    // error, `file` kept), its canonical form, the lumps against world.lumps (sizes first, a lump
    // is hashed only when its size is right; city lumps then checked), the signatures, the author's
    // signature, and then validate(...). `contentHash` is the SHA-256 of map.json as stored.
    // `maintainerKeys`, 64 lower-case hex digits each, are the keys whose valid signature sets
    // `checkedByRovan`; without them, the build's own (build::maintainerKeyTexts()). A
    // signature that doesn't verify is an error, or only a warning once `checkedByRovan` holds.
    static MapReport check(const MapPackage& package, const MapLimits& limits, bool bundled);
    static MapReport check(const MapPackage& package, const MapLimits& limits, bool bundled,
                           std::span<const std::string> maintainerKeys);

    // A folder package (".rovanwad") from its bytes: an archive that doesn't decode within
    // `wadLimits` gives a report of that one error at the empty path and nothing else; otherwise
    // the report of checkWad(...).
    static MapReport checkWadData(voveravu::ByteView data, const MapLimits& limits,
                                  const MapWadLimits& wadLimits, std::span<const std::string> maintainerKeys);
    // Every file of a folder package judged, in phases: sizes and paths, map.json (the only
    // finding that ends the check early is a map.json missing or not decoding), the format-2
    // rules, the signatures, validate(...), the theme, the height grid and its road gap, skins and
    // cast, models, pictures, scenery books and materials. `maintainerKeys`, 64 lower-case hex
    // digits each, are the keys whose valid signature sets `checkedByRovan`; signatures that don't
    // verify are judged as in the format-1 check. The package ends up in the report's `wad`: pass
    // it as an rvalue to move it there rather than copy it.
    static MapReport checkWad(MapWad wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                              std::span<const std::string> maintainerKeys);

    // The walk over a map model that both package formats share: the header, the world with its
    // road network, then the routes: 1 to limits.routes of them, a repeated route id or index an
    // error at the later route, and each route's check. `contentHash` names the package the map
    // came from (a map that is not `bundled` gets route design ids "route@" + 12 hex digits of
    // it); `maintainerSigned` lets a reserved author name pass; a kind set is what the package's
    // landmark or village book defines (absent: kinds aren't judged; empty: there is no book).
    static Validation validate(const MapFile& file, const std::optional<voveravu::Digest32>& contentHash,
                               const MapLimits& limits, bool bundled, bool maintainerSigned,
                               const std::optional<Words>& landmarkKinds,
                               const std::optional<Words>& villageKinds);
    static const Words& roadKinds(); // tarmac, dirt, tunnel, bridge
    static const Words& surfaces();  // tarmac, gravel, cobbles, boardwalk, concrete
    static const Words& flavours();  // flavourNames
    static const Words& lumpKinds(); // city

    // The findings on the bytes of one lump of kind "city", every path beginning with `path` (the
    // lump's name): JSON that doesn't read or isn't an object is one error and nothing more;
    // otherwise its lists and lap, their sizes against the city limits, and every text in it,
    // reporting the first five with a link and the first five the word filter hides. An object's
    // members are visited in ascending byte order of their keys. Never throws for any bytes.
    static std::vector<MapIssue> cityIssues(voveravu::ByteView data, std::string_view path,
                                            const MapLimits& limits);
};

} // namespace rovancore
