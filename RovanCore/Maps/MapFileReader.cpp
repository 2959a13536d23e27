// The strict reader of "map.json": every key has one type, required keys must be there (null counts
// as absent), the first problem is thrown at its JSON path, and keys this build doesn't know become
// warnings. Only types and presence are checked; value rules are the map checker's.
#include "RovanCore/Maps/MapFile.hpp"

#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore {

namespace {

using Warnings = std::vector<MapIssue>;
using Point = MapFile::Point;

// Reads one object at `path` with `body`, then reports its unread keys.
template <class Body>
auto object(const JSONValue& json, std::string_view path, Warnings& warnings, Body&& body) {
    // `fields` keeps track of which keys the body asks for, so a body has to ask for each key it
    // knows, even one it then finds absent; otherwise that key is reported as unknown.
    JSONFields fields(json, std::string(path));
    auto out = body(fields);
    // Has to follow the body, as before it no key has been asked for. Objects nested in the body
    // have finished by then, so their warnings come ahead of this object's own. If the body
    // throws, this step is skipped.
    MapFile::unknown(fields, warnings);
    return out;
}

// An optional object member: absent or null gives none.
template <class Body>
auto optObject(JSONFields& fields, std::string_view key, Warnings& warnings, Body&& body)
    -> std::optional<std::invoke_result_t<Body&, JSONFields&>> {
    const JSONValue* member = fields.value(key);
    if (!member) return std::nullopt;
    return object(*member, fields.at(key), warnings, body);
}

// A list member of objects, each read by `body` at its element path; `required` or else absent
// and null give the empty list.
template <class Body>
auto objects(JSONFields& fields, std::string_view key, bool required, Warnings& warnings, Body&& body) {
    // Each element gets a JSONFields of its own through `object`, so unknown keys are reported per
    // element, under that element's path.
    auto read = [&](const JSONValue& element, const std::string& path) {
        return object(element, path, warnings, body);
    };
    return required ? fields.list(key, read) : fields.optList(key, read);
}

MapFile::Box readBox(JSONFields& f) {
    // Braces evaluate left to right, so with both members bad it is the origin that gets reported.
    return {f.point("origin"), f.number("size")};
}

MapFile::Leg readLeg(JSONFields& f) {
    MapFile::Leg leg;
    leg.length = f.number("length");
    leg.grade = f.number("grade");
    leg.name = f.optString("name");
    // Without a "kind" the leg keeps the "road" that its default member initialiser set. Any other
    // string is stored as it is; the word isn't compared with the known kinds here.
    if (auto kind = f.optString("kind")) leg.kind = std::move(*kind);
    return leg;
}

std::vector<MapFile::Leg> readLegs(JSONFields& f, Warnings& warnings) {
    // The list itself is required, for a route and for each of its forks alike. Elements go
    // through Leg::read rather than readLeg, since that adds the path and the report of unknown
    // keys.
    return f.list("legs", [&](const JSONValue& element, const std::string& path) {
        return MapFile::Leg::read(element, path, warnings);
    });
}

MapFile::Terrain readTerrain(JSONFields& f, Warnings& warnings) {
    MapFile::Terrain terrain;
    terrain.roughness = optObject(f, "roughness", warnings, [](JSONFields& r) {
        MapFile::TerrainRoughness roughness;
        roughness.seed = r.integer("seed");
        roughness.origin = r.point("origin");
        roughness.scale = r.number("scale", 1);
        return roughness;
    });
    // An object here places the height grid; anything else is the base height.
    if (const JSONValue* base = f.value("base"); base && base->isObject()) {
        // The two shapes of "base" fill different fields. A "base" of 12.5 sets terrain.base and
        // leaves `grid` empty; an object sets `grid` and leaves terrain.base at 0.
        terrain.grid = object(*base, f.at("base"), warnings, [](JSONFields& g) {
            MapFile::TerrainBase grid;
            grid.origin = g.point("origin");
            grid.cell = g.number("cell");
            grid.low = g.number("low");
            grid.high = g.number("high");
            return grid;
        });
    } else if (base) {
        // Strings, lists and booleans come here too and fail as wrong types at the path of "base".
        terrain.base = JSONValue::number(*base, f.at("base"));
    }
    terrain.hills = objects(f, "hills", false, warnings, [](JSONFields& e) {
        MapFile::Hill hill;
        hill.centre = e.point("centre");
        hill.sigma = e.point("sigma");
        hill.rotation = e.number("rotation", 0);
        hill.height = e.number("height");
        return hill;
    });
    // A list of lists: the path of each coast is handed on to the inner list, so a bad point is
    // reported under its own coast.
    terrain.coasts = f.optList("coasts", [](const JSONValue& coast, const std::string& path) {
        return JSONValue::list(coast, path, &JSONValue::point);
    });
    terrain.lakes = objects(f, "lakes", false, warnings, [](JSONFields& e) {
        MapFile::Lake lake;
        lake.name = e.optString("name");
        lake.points = e.points("points");
        lake.level = e.number("level");
        // Asking for the value first keeps "absent" apart from a written 0: without the key `bank`
        // stays empty, with it the one-argument number read applies its type check. Depth,
        // snowline, a village's square and tightestBend follow the same pattern.
        if (e.value("bank")) lake.bank = e.number("bank");
        if (e.value("depth")) lake.depth = e.number("depth");
        lake.shore = e.optString("shore");
        return lake;
    });
    terrain.islets = objects(f, "islets", false, warnings, [](JSONFields& e) {
        MapFile::Islet islet;
        islet.at = e.point("at");
        islet.radius = e.number("radius");
        islet.height = e.number("height");
        islet.wooded = e.boolean("wooded", false);
        return islet;
    });
    terrain.rocks = objects(f, "rocks", false, warnings, [](JSONFields& e) {
        MapFile::SeaRock rock;
        rock.at = e.point("at");
        rock.radius = e.number("radius");
        rock.height = e.number("height");
        // A rock without a seed gets 0, so it compares equal to one that writes 0.
        rock.seed = e.optInteger("seed").value_or(0);
        return rock;
    });
    if (f.value("snowline")) terrain.snowline = f.number("snowline");
    return terrain;
}

MapFile::Network readNetwork(JSONFields& f, Warnings& warnings) {
    MapFile::Network network;
    // The network as a whole may be missing, but once it is there both of its lists are required.
    network.nodes = objects(f, "nodes", true, warnings, [](JSONFields& e) {
        MapFile::Node node;
        node.id = e.string("id");
        node.at = e.point("at");
        node.height = e.number("height");
        return node;
    });
    network.roads = objects(f, "roads", true, warnings, [](JSONFields& e) {
        MapFile::Road road;
        road.name = e.string("name");
        road.kind = e.string("kind");
        // The ends are taken as plain text; whether nodes with these ids exist isn't looked at
        // here.
        road.from = e.string("from");
        road.to = e.string("to");
        road.points = e.list("points", &JSONValue::point3);
        road.surface = e.optString("surface");
        return road;
    });
    return network;
}

} // namespace

void MapFile::unknown(const JSONFields& fields, std::vector<MapIssue>& warnings) {
    for (const std::string& key : fields.unknownKeys())
        warnings.push_back(
            MapIssue::warning(fields.at(key), "isn't a field this version of Rovan knows; it's ignored"));
}

MapFile::World MapFile::World::read(const JSONValue& json, std::string_view path,
                                    std::vector<MapIssue>& warnings) {
    return object(json, path, warnings, [&](JSONFields& f) {
        World world;
        // `need` makes the box mandatory, unlike geo, terrain and network below, which go through
        // optObject and may be missing.
        world.box = object(f.need("box"), f.at("box"), warnings, readBox);
        world.geo = optObject(f, "geo", warnings, [](JSONFields& g) { return Geo{g.point("origin")}; });
        world.terrain =
            optObject(f, "terrain", warnings, [&](JSONFields& t) { return readTerrain(t, warnings); });
        world.regions = objects(f, "regions", false, warnings, [](JSONFields& e) {
            Region region;
            region.name = e.string("name");
            region.biome = e.string("biome");
            region.centre = e.point("centre");
            region.radius = e.number("radius");
            region.flavour = e.optString("flavour");
            return region;
        });
        world.rivers = objects(f, "rivers", false, warnings, [](JSONFields& e) {
            River river;
            river.name = e.optString("name");
            river.points = e.points("points");
            river.width = e.number("width");
            return river;
        });
        world.landmarks = objects(f, "landmarks", false, warnings, [](JSONFields& e) {
            Landmark landmark;
            landmark.kind = e.string("kind");
            landmark.at = e.point("at");
            landmark.yaw = e.number("yaw", 0);
            return landmark;
        });
        world.network =
            optObject(f, "network", warnings, [&](JSONFields& n) { return readNetwork(n, warnings); });
        world.lumps = objects(f, "lumps", false, warnings, [](JSONFields& e) {
            Lump lump;
            lump.name = e.string("name");
            lump.kind = e.string("kind");
            lump.sha256 = e.string("sha256");
            lump.bytes = e.integer("bytes");
            return lump;
        });
        world.villages = objects(f, "villages", false, warnings, [](JSONFields& e) {
            Village village;
            village.name = e.string("name");
            village.kind = e.string("kind");
            village.centre = e.point("centre");
            village.radius = e.number("radius");
            if (e.value("square")) village.square = e.number("square");
            return village;
        });
        // For these two flags a missing key and a written false give the same value, unlike
        // oneRoadBothWays further down.
        world.followRegions = f.boolean("followRegions", false);
        world.regionsFollowGround = f.boolean("regionsFollowGround", false);
        if (f.value("tightestBend")) world.tightestBend = f.number("tightestBend");
        // Three outcomes have to stay apart: no key leaves the optional empty, while true and
        // false are stored as written. The fallback false never decides anything, because the read
        // only happens when a value is there.
        if (f.value("oneRoadBothWays")) world.oneRoadBothWays = f.boolean("oneRoadBothWays", false);
        return world;
    });
}

MapFile::Leg MapFile::Leg::read(const JSONValue& json, std::string_view path,
                                std::vector<MapIssue>& warnings) {
    return object(json, path, warnings, [&](JSONFields& f) { return readLeg(f); });
}

MapFile::Route MapFile::Route::read(const JSONValue& json, std::string_view path,
                                    std::vector<MapIssue>& warnings) {
    return object(json, path, warnings, [&](JSONFields& f) {
        Route route;
        route.id = f.string("id");
        // No index stays an empty optional instead of becoming 0, which would look like a written
        // index.
        route.index = f.optInteger("index");
        route.name = f.string("name");
        route.blurb = f.optString("blurb").value_or("");
        route.scenery = f.strings("scenery");
        route.suits = f.strings("suits");
        route.multiplayer = f.boolean("multiplayer", false);
        // The one flag here that defaults to true: a route has to write false to opt out of
        // racing.
        route.racing = f.boolean("racing", true);
        route.labels = f.boolean("labels", false);
        route.time = MapTheme::allowed<TimeOfDay>(f, "time", timeOfDayFromRaw, MapTheme::timeWords);
        route.weather = MapTheme::allowed<Weather>(f, "weather", weatherFromRaw, MapTheme::weatherWords);
        route.points = f.points("points");
        route.startAt = f.number("startAt", 0);
        route.startHeight = f.number("startHeight", 0);
        route.legs = readLegs(f, warnings);
        route.forks = objects(f, "forks", false, warnings, [&](JSONFields& e) {
            Fork fork;
            fork.start = e.number("start");
            fork.end = e.number("end");
            // A fork may leave out its points and gets an empty list, whereas the route itself
            // must have the key. Its start, end and legs are still required.
            fork.points = e.optPoints("points");
            fork.legs = readLegs(e, warnings);
            fork.name = e.optString("name");
            fork.nodes = e.strings("nodes");
            return fork;
        });
        route.wind = objects(f, "wind", false, warnings, [](JSONFields& e) {
            // Wind is filled by position, so this order has to match the order of its fields. All
            // four are doubles, and a swap would compile without complaint.
            return Wind{e.number("start"), e.number("end"), e.number("speed"), e.number("from")};
        });
        route.streets = objects(f, "streets", false, warnings, [](JSONFields& e) {
            Street street;
            street.start = e.number("start");
            street.name = e.string("name");
            return street;
        });
        route.nodes = f.strings("nodes");
        // Left empty when absent rather than filled from the world, which this function doesn't
        // see; unitBox makes that choice later.
        route.box = optObject(f, "box", warnings, readBox);
        // Only the text is kept; matching it to one of the world's lumps isn't done here.
        route.city = f.optString("city");
        return route;
    });
}

MapFile MapFile::fromJSON(const JSONValue& json, std::vector<MapIssue>& warnings) {
    // Warnings gather here and reach the caller's list only at the end, so a throw anywhere in
    // between leaves that list as it was.
    Warnings found;
    JSONFields f(json, "");
    MapFile map;
    // Read before everything else, so a map in a newer format is refused with the advice to update
    // and not with an error about some key whose meaning has changed. Formats 1 and 2 pass, 0 and
    // 3 throw.
    map.format = f.integer("format");
    if (map.format < 1) throw MapDecodeError("format", "must be 1 or more");
    if (map.format > newestFormat)
        throw MapDecodeError("format", "this map was made for a newer Rovan (format " +
                                           std::to_string(map.format) +
                                           "); this version reads formats 1 to " +
                                           std::to_string(newestFormat) + ". Update Rovan to ride it.");
    // Checked ahead of the map's contents for the same reason: a map that relies on an unknown
    // feature should name that feature as the problem.
    map.requires_ = f.strings("requires");
    std::vector<std::string> unmet; // in file order, with repeats
    const auto known = knownRequirements();
    // Collects all the unmet names before throwing, so one message lists them together. With no
    // known names, a list of "a", "b", "a" is reported as "a, b, a".
    for (const std::string& name : map.requires_)
        if (std::find(known.begin(), known.end(), name) == known.end()) unmet.push_back(name);
    if (!unmet.empty()) {
        std::string names;
        for (std::size_t i = 0; i < unmet.size(); ++i)
            names += (i == 0 ? "" : ", ") + unmet[i];
        throw MapDecodeError("requires", "this map needs features this version of Rovan doesn't have (" +
                                             names + "). Update Rovan to ride it.");
    }
    map.id = f.string("id");
    map.name = f.string("name");
    map.blurb = f.optString("blurb").value_or("");
    map.version = f.integer("version");
    map.created = f.optString("created");
    // Nested objects write their warnings to `found`, not to the caller's `warnings`; passing the
    // latter would let some through from a read that fails later.
    map.author = object(f.need("author"), f.at("author"), found, [](JSONFields& a) {
        return Author{a.string("name"), a.optString("key")};
    });
    map.license = f.optString("license");
    map.credits = f.optString("credits");
    map.world = World::read(f.need("world"), f.at("world"), found);
    map.routes = f.list("routes", [&](const JSONValue& element, const std::string& path) {
        return Route::read(element, path, found);
    });
    // Comes after the last read of `f`. Any earlier, and keys still to be read, such as "routes",
    // would be reported as unknown.
    unknown(f, found);
    // Appends behind whatever the caller's list already holds. The order is author, world, routes,
    // then the top level's own unknown keys.
    warnings.insert(warnings.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    return map;
}

MapFile MapFile::read(std::span<const std::uint8_t> data, std::vector<MapIssue>& warnings) {
    JSONValue json;
    try {
        // The limits cap nesting, the number of values and string length during parsing, before
        // any record is built from the document.
        json =
            JSONValue::parse(data, JSONParseLimits{.depth = 48, .values = 8'000'000, .stringBytes = 65'536});
    } catch (const JSONParseError& error) {
        // Turns the parser's exception into the type that callers of `read` expect, keeping its
        // text.
        throw MapDecodeError("map.json", std::string("isn't valid JSON (") + error.what() + ")");
    }
    // Outside the try block, as errors from here on are already MapDecodeErrors with a JSON path
    // of their own.
    return fromJSON(json, warnings);
}

MapFile MapFile::read(std::string_view data, std::vector<MapIssue>& warnings) {
    // Views the same characters as bytes without copying them and hands over to the overload
    // above, so both forms share its limits and errors.
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), warnings);
}

} // namespace rovancore
