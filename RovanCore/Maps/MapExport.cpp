// Route designs to a map file, and the helpers around the export.
#include "RovanCore/Maps/MapExport.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Maps/MapConversion.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "RovanCore/Support/ResourceFolder.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

namespace rovancore {

namespace fs = std::filesystem;

namespace {

using Point = MapFile::Point;
using voveravu::integerText;
using voveravu::shortestText;

// Largest difference at which two fork ends, as fractions of the lap, count as the same, so that
// rounding doesn't part a fork from its design.
constexpr double forkMatch = 1e-12;
const std::string cityKind = "city";

// Unit coordinates to metres of one box, counting the points that don't convert back exactly.
struct MetresWriter {
    // Held by reference: the box must stay alive and unchanged while points are being converted.
    const MapFile::Box& box;
    std::int64_t inexact = 0;

    Point operator()(Point unit) {
        const MapFile::Box::Metres metres = box.metres(unit);
        if (!metres.exact) ++inexact;
        return metres.point;
    }
    // Goes through the single-point call, so each point of the list is counted in `inexact` too.
    std::vector<Point> operator()(const std::vector<Point>& units) {
        std::vector<Point> out;
        out.reserve(units.size());
        for (const Point& unit : units)
            out.push_back((*this)(unit));
        return out;
    }
};

std::vector<MapFile::Leg> mapLegs(const std::vector<RouteDesign::Leg>& legs) {
    std::vector<MapFile::Leg> out;
    out.reserve(legs.size());
    for (const RouteDesign::Leg& leg : legs)
        out.push_back(MapConversion::mapLeg(leg));
    return out;
}

// The listed design must equal this one in full, not just share its id: an edited copy of a
// multiplayer course is exported as not multiplayer.
bool multiplayer(const RouteDesign& design) {
    if (!MapLibrary::isMultiplayer(design.id)) return false;
    const MapLibrary::Design listed = MapLibrary::find(design.id);
    return listed && *listed == design;
}

std::string nameOrNothing(const std::optional<std::string>& name) {
    return name ? *name : "nothing";
}

// The design's river, landmarks and data file as its route reads back from the map.
void noteRoundTrip(const MapFile& file, const MapFile::Route& route, const RouteDesign& design,
                   std::vector<std::string>& notes) {
    // Builds the design that the finished map would give and compares it with the source.
    // Differences become notes and never stop the export, so a world that can't serve a design's
    // river or landmarks still gives a map.
    const RouteDesign back = RouteDesign::fromMap(file, route);
    if (back.river != design.river || back.riverWidth != design.riverWidth)
        notes.push_back(design.id + ": the world's river doesn't give back the design's");
    if (back.landmarks != design.landmarks)
        notes.push_back(design.id + ": the world's landmarks don't give back the design's");
    if (back.dataFile != design.dataFile)
        notes.push_back(design.id + ": reads " + nameOrNothing(back.dataFile) + " instead of " +
                        nameOrNothing(design.dataFile));
}

// "alps" gives "Alps": the first character in upper case, the rest as it is.
std::string firstUpper(std::string_view text) {
    if (text.empty()) return {};
    std::size_t first = 1; // the bytes of the first UTF-8 sequence
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence. For "é" (C3 A9) `first` ends at 2, so
    // the character is upper-cased whole and never split.
    while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
        ++first;
    return uppercased(text.substr(0, first)) + std::string(text.substr(first));
}

// Reads the file whole; none when it doesn't read, for whatever reason.
std::optional<voveravu::Bytes> cityFile(const fs::path& file) {
    // Read under the limit for a lump, since that is what the data becomes in the package.
    voveravu::FileRead read =
        voveravu::AtomicFile::read(file, static_cast<std::uint64_t>(MapLimits::standard.lumpBytes));
    if (read.status != voveravu::FileRead::Status::ok) return std::nullopt;
    return std::move(read.bytes);
}

} // namespace

MapPackage MapExport::package() const {
    return MapPackage::fromFile(file, lumps);
}

// Works out the forks first, as they are what can still fail once the design is known to be a
// loop, then copies the other fields. The caller's `inexact` and `notes` are touched only at the
// end, so a throw for a fork leaves both as they were.
MapFile::Route MapExport::route(const RouteDesign& design, const MapFile::Box& box, std::int64_t& inexact,
                                std::vector<std::string>& notes) {
    if (!design.isLoop) throw MapExportError(design.id + ": format 1 routes are loops, and this one isn't");

    MetresWriter metres{box};
    // Kept apart from `notes` until the route is complete.
    std::vector<std::string> forkNotes;
    MapLap::Shared lap; // built only for a fork whose legs the lap has to give
    MapFile::Route route;
    for (std::size_t i = 0; i < design.splits.size(); ++i) {
        const RouteDesign::SplitDesign& split = design.splits[i];
        std::vector<MapFile::Leg> legs;
        // Designed legs are copied as they stand. Without them, the other road's legs are taken
        // from the segments the lap gave it.
        if (!split.altLegs.empty()) {
            legs = mapLegs(split.altLegs);
        } else {
            // The lap is built from this design as it is now: a cached lap under the same id may
            // be of an earlier version of it.
            if (!lap) lap = MapLap::uncached(design);
            const auto& forks = lap->forks();
            // Matched by both ends and not by position: a lap can leave forks out, so the design's
            // fork 2 may be the lap's fork 1.
            const auto fork = std::find_if(forks.begin(), forks.end(), [&](const CourseFork& f) {
                return std::abs(f.u0 - split.u0) < forkMatch && std::abs(f.u1 - split.u1) < forkMatch;
            });
            if (fork == forks.end())
                throw MapExportError(design.id + ": fork " + integerText(static_cast<std::uint64_t>(i)) +
                                     " has no designed legs and its lap leaves it out");
            // One leg per segment, in the lap's order, so a road of five segments is written as
            // five designed legs.
            for (const Segment& segment : fork->altSegments)
                legs.push_back({segment.length, segment.grade, segment.label, "road"});
            forkNotes.push_back(design.id + ": fork " + integerText(static_cast<std::uint64_t>(i)) +
                                "'s other road was generated in code; written out as " +
                                integerText(static_cast<std::uint64_t>(legs.size())) +
                                " designed legs (its sign will say the road's name, not HILLS/FLATS)");
        }
        // The fork's points go through the same writer as the route's own, so a single count
        // covers both.
        route.forks.push_back(
            {split.u0, split.u1, metres(split.alt), std::move(legs), split.altName, split.altNodes});
    }

    route.id = design.id;
    // An index of 0 means the design has no network number, as MapDownload::designs also sets it;
    // the route's index then stays unset.
    if (design.index > 0) route.index = design.index;
    route.name = design.name;
    route.blurb = design.blurb;
    for (const Biome biome : design.lockedTo)
        route.scenery.emplace_back(fileName(biome));
    for (const CourseType type : design.suits)
        route.suits.emplace_back(toRaw(type));
    route.multiplayer = multiplayer(design);
    route.racing = design.racing;
    route.labels = design.labels;
    route.time = design.routeTimes;
    route.weather = design.routeWeather;
    route.points = metres(design.points);
    route.startAt = design.startAt;
    route.startHeight = design.startHeight;
    route.legs = mapLegs(design.legs);
    for (const RouteDesign::WindZone& zone : design.wind)
        route.wind.push_back({zone.u0, zone.u1, zone.speed, zone.fromDeg});
    for (const RouteDesign::StreetSpan& street : design.streets)
        route.streets.push_back({street.u, street.name});
    route.nodes = design.nodes;

    // Added, not assigned: exportMap passes one counter through all its designs.
    inexact += metres.inexact;
    notes.insert(notes.end(), forkNotes.begin(), forkNotes.end());
    return route;
}

// A format-1 box has one origin and one size, so the design's scale and its data box have to agree
// before either can be written.
MapFile::Box MapExport::box(const RouteDesign& design) {
    if (!design.metresPerUnit)
        throw MapExportError(
            design.id + ": format 1 routes are drawn true to scale, and this design has no metresPerUnit");
    const double size = *design.metresPerUnit;
    if (!design.dataFile) return {{0, 0}, size};
    // Compared exactly, without a tolerance: a single size has to serve both the points and the
    // city data.
    if (design.dataSize != size)
        throw MapExportError(design.id + ": its data box (" + shortestText(design.dataSize) +
                             " m) and its scale (" + shortestText(size) + " m) differ");
    return {design.dataLo, size};
}

// Prefers a box that was given, and makes a new one only when none holds the rest. With (0, 0)
// size 1000 and (200, 300) size 500, the inner box ends at (700, 800), so the first is returned
// unchanged.
MapFile::Box MapExport::box(const std::vector<MapFile::Box>& boxes) {
    if (boxes.empty()) return {{0, 0}, 0};
    // Touching edges count as inside, so a box holds itself. The search below therefore needn't
    // skip the candidate, and a lone box comes back as it is.
    const auto holds = [](const MapFile::Box& outer, const MapFile::Box& inner) {
        return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
               inner.origin.x + inner.size <= outer.origin.x + outer.size &&
               inner.origin.y + inner.size <= outer.origin.y + outer.size;
    };
    for (const MapFile::Box& candidate : boxes)
        if (std::all_of(boxes.begin(), boxes.end(),
                        [&](const MapFile::Box& other) { return holds(candidate, other); }))
            return candidate;
    Point lo = boxes.front().origin;
    Point hi = {lo.x + boxes.front().size, lo.y + boxes.front().size};
    for (const MapFile::Box& b : boxes) {
        lo = {std::min(lo.x, b.origin.x), std::min(lo.y, b.origin.y)};
        hi = {std::max(hi.x, b.origin.x + b.size), std::max(hi.y, b.origin.y + b.size)};
    }
    // The longer side keeps the result square. Boxes of size 1000 at (0, 0) and (600, 200) reach
    // to (1600, 1200), giving origin (0, 0) and size 1600.
    return {lo, std::max(hi.x - lo.x, hi.y - lo.y)};
}

// Turns each design into a route, gathers the city data the routes read, then assembles the file
// and reads every route back. `world` is taken by value because city lumps are added to its list
// on the way.
MapExport MapExport::exportMap(const std::string& id, const std::string& name, const std::string& blurb,
                               std::span<const RouteDesign> designs, MapFile::World world,
                               const std::map<std::string, voveravu::Bytes>& cityData) {
    MapExport out;
    std::vector<MapFile::Route> routes;
    routes.reserve(designs.size());
    for (const RouteDesign& design : designs) {
        const MapFile::Box designBox = box(design);
        MapFile::Route route = MapExport::route(design, designBox, out.inexact, out.notes);
        // The points are already in metres of designBox. A route without a box of its own is thus
        // one whose box equals the world's; leaving a different one unset would misplace its
        // points.
        if (designBox != world.box) route.box = designBox;
        if (design.dataFile) {
            const std::string& dataFile = *design.dataFile;
            if (const auto data = cityData.find(dataFile); data != cityData.end()) {
                std::string lumpName = dataFile + ".json";
                // A downloaded design's data file ("maps/<key>/<name>") can't be a package entry,
                // and a package that names it would not read back.
                if (!MapPackage::isEntryName(lumpName))
                    throw MapExportError(design.id + ": its city data \u201c" + lumpName +
                                         "\u201d isn't a name a map package can hold");
                // Designs that share a data file share one lump: the first adds it, and later ones
                // only refer to it by name.
                if (!out.lumps.contains(lumpName)) {
                    out.lumps.emplace(lumpName, data->second);
                    // A world that already lists the file (a pack's own city) keeps its one entry.
                    const bool listed =
                        std::any_of(world.lumps.begin(), world.lumps.end(),
                                    [&](const MapFile::Lump& lump) { return lump.name == lumpName; });
                    // The empty hash and the size 0 are placeholders, which packaging replaces
                    // with the lump's real values.
                    if (!listed) world.lumps.push_back({lumpName, cityKind, "", 0});
                }
                // Moved last, since the lookups and the listing above still need the name.
                route.city = std::move(lumpName);
            } else if (!world.network || dataFile != id) {
                // Without city data, a design passes only if the world has a road network and its
                // dataFile is the map's id: dataFile "alps" does in a network map with id "alps",
                // but not in one with id "coast".
                throw MapExportError(design.id + " reads Resources/" + dataFile +
                                     ".json: pass it as city data");
            }
        }
        routes.push_back(std::move(route));
    }
    // Counted once every design has added its lumps, because a later one may bring a second city.
    // Cities the world listed from the start count too.
    const auto cities = std::count_if(world.lumps.begin(), world.lumps.end(),
                                      [](const MapFile::Lump& lump) { return lump.kind == cityKind; });
    // With a single city there is nothing to choose between, so the routes drop its name. With two
    // or more, each route keeps the one it reads.
    if (cities == 1)
        for (MapFile::Route& route : routes)
            route.city.reset();

    out.file.format = 1;
    out.file.id = id;
    out.file.name = name;
    out.file.blurb = blurb;
    out.file.version = 1;
    out.file.author = MapFile::Author::rovan;
    out.file.world = std::move(world);
    out.file.routes = std::move(routes);

    // Runs on the assembled file, after the world has moved in and the city names are settled,
    // since both affect what a route reads back as. Routes were added in the order of the designs,
    // so index i pairs them.
    for (std::size_t i = 0; i < designs.size(); ++i)
        noteRoundTrip(out.file, out.file.routes[i], designs[i], out.notes);
    return out;
}

// Builds a world from the design's own box, river and landmarks, then hands over to the general
// export with a list of one. That world has no road network, so a design with a data file but no
// `cityData` makes the export throw.
MapExport MapExport::exportMap(const RouteDesign& design, std::optional<voveravu::ByteView> cityData) {
    MapFile::World world;
    world.box = box(design);
    // Counts the river and landmark points, which the general export never sees; it counts only
    // those of routes and forks.
    MetresWriter metres{world.box};
    if (!design.river.empty())
        world.rivers.push_back({std::nullopt, metres(design.river), design.riverWidth});
    for (const RouteDesign::LandmarkSpot& landmark : design.landmarks)
        world.landmarks.push_back({landmark.kind, metres(landmark.at), landmark.yaw});

    // Stays empty unless the design names a data file and the caller gave its bytes, so city data
    // passed for a design without one is ignored.
    std::map<std::string, voveravu::Bytes> data;
    if (design.dataFile && cityData)
        data.emplace(*design.dataFile, voveravu::Bytes(cityData->begin(), cityData->end()));

    MapExport out =
        exportMap(design.id, design.name, design.blurb, std::span(&design, 1), std::move(world), data);
    // Only the count is read here: the writer's box belongs to `world`, which has been moved from
    // by now.
    out.inexact += metres.inexact;
    return out;
}

MapFile::Network MapExport::network(voveravu::ByteView roadsJSON, std::string_view name) {
    const JSONValue document = JSONValue::parse(roadsJSON, JSONParseLimits{48, 8'000'000, 65'536});
    JSONFields fields(document, std::string(name));

    MapFile::Network network;
    const std::string nodesPath = fields.at("nodes");
    const JSONValue& nodes = fields.need("nodes");
    if (!nodes.isObject())
        throw MapDecodeError(MapDecodeError::Reason::expectedObject, nodesPath, "expected an object");
    // Pointers into `document`, which outlives them, so sorting moves no JSON values.
    std::vector<const JSONValue::Member*> members;
    members.reserve(nodes.size());
    for (const JSONValue::Member& member : nodes.members())
        members.push_back(&member);
    // Makes the node order independent of the order in the file. Keys compare as text, so "10"
    // comes before "9".
    std::sort(members.begin(), members.end(),
              [](const JSONValue::Member* a, const JSONValue::Member* b) { return a->key() < b->key(); });
    network.nodes.reserve(members.size());
    for (const JSONValue::Member* member : members) {
        const std::string path = nodesPath + "." + std::string(member->key());
        const auto values = JSONValue::array(member->value(), path);
        // [12, 40, 3.5] becomes a node at (12, 40) with height 3.5; any other count is refused
        // with the node's own path.
        if (values.size() != 3)
            throw MapDecodeError(MapDecodeError::Reason::point3Count, path, "expected [x, y, height]");
        // All three are tested before asDouble is called on any, and the error names the node
        // rather than the position within it.
        for (const JSONValue& value : values)
            if (!value.isNumber())
                throw MapDecodeError::expected(MapDecodeError::Reason::expectedNumber, path, value);
        network.nodes.push_back(
            {std::string(member->key()), {values[0].asDouble(), values[1].asDouble()}, values[2].asDouble()});
    }

    // Roads keep the order of the file, unlike the nodes. Each nested reader gets its own path, so
    // an error points at the road or point concerned.
    network.roads = fields.list("roads", [](const JSONValue& value, const std::string& path) {
        JSONFields road(value, path);
        MapFile::Road out;
        out.name = road.string("n");
        out.kind = road.string("k");
        out.from = road.string("a");
        out.to = road.string("b");
        out.points = road.list("p", [](const JSONValue& point, const std::string& pointPath) {
            return JSONValue::point3(point, pointPath);
        });
        return out;
    });
    return network;
}

std::vector<MapExport> MapExport::builtIns(const fs::path& resources,
                                           std::span<const BuiltInPacks::Pack> packs) {
    std::vector<MapExport> out;
    out.reserve(packs.size());
    // A city file that doesn't read isn't reported here: cityData stays empty, and exportMap
    // throws if one of the pack's designs needs it. For a pack named "alps" the file is
    // Cities/Alps/alps.json.
    for (const BuiltInPacks::Pack& pack : packs) {
        std::map<std::string, voveravu::Bytes> cityData;
        if (!pack.file.world.network)
            if (auto data = cityFile(resources / "Cities" / firstUpper(pack.name) / (pack.name + ".json")))
                cityData.emplace(pack.name, std::move(*data));
        MapExport exported =
            exportMap(pack.file.id, pack.file.name, pack.file.blurb, pack.designs, pack.file.world, cityData);
        // Copied afterwards, because exportMap takes no license or credits and leaves both unset.
        exported.file.license = pack.file.license;
        exported.file.credits = pack.file.credits;
        out.push_back(std::move(exported));
    }
    return out;
}

std::optional<fs::path> MapExport::findResources(const fs::path& from) {
    // The walk yields the "Maps" folder itself, so its parent is the resources folder that
    // builtIns expects.
    if (const auto maps = ResourceFolder::walkUp(from, "Maps", BuiltInPacks::isMapsFolder))
        return maps->parent_path();
    return std::nullopt;
}

} // namespace rovancore
