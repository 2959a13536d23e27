// From a map's routes to route designs, and the island view of a world.
#include "RovanCore/Maps/MapConversion.hpp"

#include "RovanCore/Maps/MapThemeReading.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cmath>
#include <numbers>
#include <unordered_set>
#include <utility>

namespace rovancore {

namespace {

using Point = MapFile::Point;

// Gives one point for each point, in order, so an index into the map's list also fits the design's
// list.
std::vector<Point> unitPoints(const MapFile::Box& box, const std::vector<Point>& points) {
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points)
        out.push_back(box.unit(p));
    return out;
}

// Legs whose kind designLeg doesn't know are left out, so the result can be shorter than the input
// and indexes need not match.
std::vector<RouteDesign::Leg> designLegs(const std::vector<MapFile::Leg>& legs) {
    std::vector<RouteDesign::Leg> out;
    for (const MapFile::Leg& leg : legs)
        if (auto converted = MapConversion::designLeg(leg)) out.push_back(std::move(*converted));
    return out;
}

// The city lump a route rides: the one it names, else the only one, else none.
const MapFile::Lump* chosenCity(const MapFile::World& world, const MapFile::Route& route) {
    // Holds pointers into world.lumps, and the result is one of them: it is valid only while the
    // world lives and its lumps are not changed.
    std::vector<const MapFile::Lump*> cities;
    for (const MapFile::Lump& lump : world.lumps)
        if (lump.kind == "city") cities.push_back(&lump);
    // A name that matches no city is not an error. With one city in the world that city is used
    // anyway; with two or more the result is none.
    if (route.city)
        for (const MapFile::Lump* lump : cities)
            if (lump->name == *route.city) return lump;
    return cities.size() == 1 ? cities.front() : nullptr;
}

// Adds the lakes, hills, coasts, snowline and terrain grid of the world's terrain to a design.
void addTerrain(RouteDesign& design, const MapFile::Terrain& terrain, const MapFile::Box& box) {
    // Only the outline is converted to the box's units; level, bank and depth are copied as the
    // map gives them.
    for (const MapFile::Lake& lake : terrain.lakes) {
        RouteDesign::DesignLake out;
        out.name = lake.name;
        out.points = unitPoints(box, lake.points);
        out.level = lake.level;
        out.bank = lake.bank;
        out.depth = lake.depth;
        if (lake.shore) out.shore = MapColour::parse(*lake.shore);
        design.lakes.push_back(std::move(out));
    }
    for (const MapFile::Hill& hill : terrain.hills) {
        // Starts from a full copy, so whatever else a hill holds passes through unchanged; only
        // the centre and the spread depend on the box.
        MapFile::Hill out = hill;
        out.centre = box.unit(hill.centre);
        // sigma is an extent and not a position, so it is divided by the box's size without moving
        // it by the origin: 300 in a box of 6000 becomes 0.05.
        out.sigma = {hill.sigma.x / box.size, hill.sigma.y / box.size};
        design.hills.push_back(out);
    }
    for (const auto& coast : terrain.coasts)
        design.coasts.push_back(unitPoints(box, coast));
    design.snowline = terrain.snowline;
    design.terrainBase = terrain.grid;
    design.terrainRoughness = terrain.roughness;
}

JSONValue pair(Point p) {
    return JSONValue::makeArray({JSONValue(p.x), JSONValue(p.y)});
}

// The height comes last, so the first two numbers read the same as in pair.
JSONValue triple(double x, double y, double height) {
    return JSONValue::makeArray({JSONValue(x), JSONValue(y), JSONValue(height)});
}

JSONValue pairs(const std::vector<Point>& points) {
    std::vector<JSONValue> out;
    out.reserve(points.size());
    for (const Point& p : points)
        out.push_back(pair(p));
    return JSONValue::makeArray(std::move(out));
}

} // namespace

// A flat projection around the origin, which holds the latitude in x and the longitude in y. At
// latitude 60 a point 0.01 degrees east gives x = 0.5 * 0.01 * 111320 = 556.6.
Point MapFile::Geo::metres(double latitude, double longitude) const {
    const double latitude0 = origin.x;
    const double longitude0 = origin.y;
    // The cosine is taken at the origin's latitude for every point, so the east-west scale is
    // constant and drifts from the true one as points lie further north or south.
    const double x = std::cos(std::numbers::pi * latitude0 / 180) * (longitude - longitude0) * 111320;
    // The subtraction is turned round because y grows southwards: 0.01 degrees north of the origin
    // gives y = -1105.74.
    const double y = (latitude0 - latitude) * 110574;
    return {x, y};
}

// Allows 3% of the box beyond each edge, the limits themselves excluded. In a box of 5000 metres,
// x = 1.02 lies 100 metres outside and still counts. A NaN fails the comparisons and is out of
// sight.
bool MapFile::inSight(Point unit) {
    return -0.03 < unit.x && unit.x < 1.03 && -0.03 < unit.y && unit.y < 1.03;
}

std::optional<RouteDesign::Point> RouteDesign::metres(double latitude, double longitude) const {
    // Without an origin there is nothing to measure from, so designs of worlds without geo data
    // answer none.
    if (!geoOrigin) return std::nullopt;
    return MapFile::Geo{*geoOrigin}.metres(latitude, longitude);
}

RouteDesign RouteDesign::fromMap(const MapFile& file, const MapFile::Route& route,
                                 std::optional<std::string> id) {
    const MapFile::World& world = file.world;
    const MapFile::Box& box = route.unitBox(world);
    const MapFile::Lump* city = chosenCity(world, route);

    RouteDesign d;
    // A given id replaces the route's own; this is how added maps get ids that carry their content
    // hash.
    d.id = id ? std::move(*id) : route.id;
    d.index = route.index.value_or(0);
    d.name = route.name;
    d.blurb = route.blurb;
    d.isLoop = true;
    // Words that name no biome are dropped without a report, as are unknown course types below, so
    // either list may end up shorter or empty.
    for (const std::string& word : route.scenery)
        if (const auto biome = biomeFromFileName(word)) d.lockedTo.push_back(*biome);
    for (const std::string& word : route.suits)
        if (const auto type = courseTypeFromRaw(word)) d.suits.push_back(*type);
    d.points = unitPoints(box, route.points);
    for (const MapFile::Fork& fork : route.forks)
        d.splits.push_back({fork.start, fork.end, unitPoints(box, fork.points), designLegs(fork.legs),
                            fork.name, fork.nodes});
    d.startAt = route.startAt;
    d.legs = designLegs(route.legs);
    for (const MapFile::Wind& wind : route.wind)
        d.wind.push_back({wind.start, wind.end, wind.speed, wind.from});
    // The points were divided by the box, so one unit of the design is the full side of the box in
    // metres.
    d.metresPerUnit = box.size;
    // A design holds one river, so only the world's first is taken. Its width is copied unscaled,
    // unlike its points.
    if (!world.rivers.empty()) {
        d.river = unitPoints(box, world.rivers.front().points);
        d.riverWidth = world.rivers.front().width;
    }
    // Landmarks belong to the whole world while a route may have a smaller box, so those out of
    // its sight are left out.
    for (const MapFile::Landmark& landmark : world.landmarks) {
        const Point at = box.unit(landmark.at);
        if (MapFile::inSight(at)) d.landmarks.push_back({landmark.kind, at, landmark.yaw});
    }
    // A city comes before a road network: the file's own id is used only when no city was chosen.
    // With neither, dataFile stays empty.
    if (city) {
        std::string name = city->name;
        constexpr std::string_view json = ".json";
        // A lump named "harbour.json" gives the data file "harbour"; a name without the ending is
        // kept whole.
        if (name.ends_with(json)) name.resize(name.size() - json.size());
        d.dataFile = std::move(name);
    } else if (world.network) {
        d.dataFile = file.id;
    }
    // The data box is set here only along with a data file. rideDesigns sets it in every case,
    // after its own choice of data file.
    if (d.dataFile) {
        d.dataLo = box.origin;
        d.dataSize = box.size;
    }
    if (world.geo) d.geoOrigin = world.geo->origin;
    for (const MapFile::Street& street : route.streets)
        d.streets.push_back({street.start, street.name});
    d.nodes = route.nodes;
    d.startHeight = route.startHeight;
    d.racing = route.racing;
    // Regions keep the world's coordinates, for region copies centre and radius as they are. They
    // must not be mixed with the design's unit points.
    for (const MapFile::Region& region : world.regions)
        d.regions.push_back(MapConversion::region(region));
    d.followRegions = world.followRegions;
    d.tightestBend = world.tightestBend;
    // An explicit setting wins; without one, a route with a chosen city uses one road both ways
    // and other routes do not.
    d.oneRoadBothWays = world.oneRoadBothWays.value_or(city != nullptr);
    d.labels = route.labels;
    d.routeTimes = route.time;
    d.routeWeather = route.weather;
    return d;
}

std::vector<RouteDesign> MapConversion::rideDesigns(const MapFile& file, const MapFile::Origin& origin,
                                                    const std::optional<MapTheme>& theme,
                                                    std::span<const MapSkin> skins,
                                                    std::span<const MapCastRider> cast) {
    std::vector<RouteDesign> out;
    out.reserve(file.routes.size());
    // The route is copied on purpose: its scenery may be filled in below, and file is const.
    for (MapFile::Route route : file.routes) {
        // This has to come before fromMap, which turns the scenery words into the biomes the
        // design is locked to.
        if (route.scenery.empty()) route.scenery = MapFile::regionScenery(file.world, route);
        const MapFile::Box& box = route.unitBox(file.world);
        RouteDesign design;
        if (origin.kind == MapFile::Origin::Kind::builtIn) {
            design = RouteDesign::fromMap(file, route);
            // Replaces the city name or file id that fromMap may have chosen with the pack's name.
            design.dataFile = origin.pack;
        } else {
            design = RouteDesign::fromMap(file, route, designID(route.id, origin.contentHash));
            design.index = 0;
            // fromMap may have set a data file from a city or network; an added map has to end up
            // without one.
            design.dataFile.reset();
            if (file.world.terrain) addTerrain(design, *file.world.terrain, box);
        }
        // Set for both kinds of origin, because fromMap leaves the box unset when it finds no data
        // file.
        design.dataLo = box.origin;
        design.dataSize = box.size;
        design.theme = theme;
        design.skins.assign(skins.begin(), skins.end());
        design.cast.assign(cast.begin(), cast.end());
        out.push_back(std::move(design));
    }
    return out;
}

std::vector<RouteDesign> MapConversion::designs(const MapFile& file,
                                                std::optional<std::span<const std::uint8_t>> contentHash) {
    std::vector<RouteDesign> out;
    out.reserve(file.routes.size());
    for (const MapFile::Route& route : file.routes) {
        std::optional<std::string> id;
        // Without a content hash id stays empty and fromMap falls back to the route's own id.
        if (contentHash) id = designID(route.id, *contentHash);
        out.push_back(RouteDesign::fromMap(file, route, std::move(id)));
    }
    return out;
}

std::string MapConversion::designID(std::string_view route, std::span<const std::uint8_t> contentHash) {
    // A route "loop" with a hash starting 0a 1b 2c 3d 4e 5f becomes "loop@0a1b2c3d4e5f". The
    // minimum is needed because calling first with more than the span holds is undefined
    // behaviour.
    return std::string(route) + "@" +
           voveravu::hex(contentHash.first(std::min<std::size_t>(6, contentHash.size())));
}

std::optional<RouteDesign::Leg> MapConversion::designLeg(const MapFile::Leg& leg) {
    RouteDesign::Leg::Kind kind;
    if (leg.kind == "road")
        kind = RouteDesign::Leg::Kind::road;
    else if (leg.kind == "sprint")
        kind = RouteDesign::Leg::Kind::sprint;
    else
        return std::nullopt;
    return RouteDesign::Leg{leg.length, leg.grade, leg.name, kind};
}

// The reverse of designLeg. Both kinds that designLeg can produce come back as the word they were
// read from.
MapFile::Leg MapConversion::mapLeg(const RouteDesign::Leg& leg) {
    return {leg.metres, leg.grade, leg.name, leg.kind == RouteDesign::Leg::Kind::sprint ? "sprint" : "road"};
}

MapRegion MapConversion::region(const MapFile::Region& region) {
    // An unknown biome word falls back to village so that the region is kept; unknown scenery
    // words in fromMap are dropped instead.
    return {region.name, biomeFromFileName(region.biome).value_or(Biome::village), region.centre,
            region.radius};
}

std::optional<MapIsland> MapIsland::of(const MapFile::World& world) {
    if (!world.terrain || !world.network) return std::nullopt;
    const MapFile::Terrain& terrain = *world.terrain;
    const MapFile::Network& network = *world.network;

    MapIsland island;
    // The island keeps the world's own coordinates throughout; unlike in a design, nothing is
    // divided by the box's size.
    island.lo = world.box.origin;
    island.size = world.box.size;
    island.base = terrain.base;
    island.hills = terrain.hills;
    island.coasts = terrain.coasts;
    for (const MapFile::Region& region : world.regions)
        island.regions.push_back(MapConversion::region(region));
    // Points into the world's terrain, and null stands for no lake. The same pointer later decides
    // whether the JSON gets its lake members.
    const MapFile::Lake* lake = terrain.lakes.empty() ? nullptr : &terrain.lakes.front();
    if (lake) {
        island.lake = lake->points;
        island.lakeLevel = lake->level;
    }

    std::vector<JSONValue> roads;
    roads.reserve(network.roads.size());
    for (const MapFile::Road& road : network.roads) {
        std::vector<JSONValue> points;
        points.reserve(road.points.size());
        for (const MapFile::Point3& p : road.points)
            points.push_back(triple(p.x, p.y, p.height));
        // The one-letter keys are name, kind, from, to and points; each point is an array of x, y
        // and height.
        roads.push_back(JSONValue::makeObject({{"n", JSONValue(road.name)},
                                               {"k", JSONValue(road.kind)},
                                               {"a", JSONValue(road.from)},
                                               {"b", JSONValue(road.to)},
                                               {"p", JSONValue::makeArray(std::move(points))}}));
    }
    std::vector<std::pair<std::string, JSONValue>> nodes;
    // Holds views of the ids inside network, which outlives the set. Skipping repeats keeps a key
    // from appearing twice in the "nodes" object.
    std::unordered_set<std::string_view> seen; // the first node of an id wins
    for (const MapFile::Node& node : network.nodes)
        if (seen.insert(node.id).second)
            nodes.emplace_back(node.id, triple(node.at.x, node.at.y, node.height));
    std::vector<JSONValue> coasts;
    for (const auto& coast : terrain.coasts)
        coasts.push_back(pairs(coast));
    std::vector<JSONValue> regions;
    // The biome is written here as the map's own word. In island.regions the same region has a
    // parsed biome, so an unknown word shows as village there but unchanged in the JSON.
    for (const MapFile::Region& region : world.regions)
        regions.push_back(JSONValue::makeObject({{"n", JSONValue(region.name)},
                                                 {"b", JSONValue(region.biome)},
                                                 {"c", pair(region.centre)},
                                                 {"r", JSONValue(region.radius)}}));
    std::vector<std::pair<std::string, JSONValue>> members{
        {"lo", pair(world.box.origin)},
        {"size", JSONValue(world.box.size)},
        {"roads", JSONValue::makeArray(std::move(roads))},
        {"nodes", JSONValue::makeObject(std::move(nodes))},
        {"coasts", JSONValue::makeArray(std::move(coasts))},
        {"regions", JSONValue::makeArray(std::move(regions))}};
    // Without a lake both keys are missing from the JSON, which tells it apart from a lake whose
    // level is 0; in the struct, the empty lake list does that.
    if (lake) {
        members.emplace_back("lake", pairs(lake->points));
        members.emplace_back("lakeLevel", JSONValue(lake->level));
    }
    std::string text;
    // Only saves regrowth while writing; a longer text still fits.
    text.reserve(4096);
    JSONValue::makeObject(std::move(members)).writeCanonical(text);
    island.networkJSON.assign(text.begin(), text.end());
    return island;
}

} // namespace rovancore
