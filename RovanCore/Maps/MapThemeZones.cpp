// Reading a theme's zones: stretches of one route's lap with a look of their own, optionally
// indoors and marked by a gate, and the limits on how many of them one route may carry.
#include "RovanCore/Maps/MapTheme.hpp"

#include "VoverAvu/Support/NumberText.hpp"

namespace rovancore {

namespace {

// Each value_or falls back on the default that Indoors itself declares, so the defaults live in
// one place. `lamps` has no fallback here: none stays distinct from any given colour.
MapTheme::Indoors readIndoors(JSONFields& fields) {
    MapTheme::Indoors indoors;
    indoors.light = colour(fields, "light").value_or(indoors.light);
    indoors.strength = ranged(fields, "strength", 0, 2).value_or(indoors.strength);
    indoors.lamps = colour(fields, "lamps");
    indoors.ceiling = ranged(fields, "ceiling", 2.5, 40).value_or(indoors.ceiling);
    indoors.width = ranged(fields, "width", 4, 100).value_or(indoors.width);
    indoors.clear = ranged(fields, "clear", 0, 200).value_or(indoors.clear);
    return indoors;
}

// A word that isn't known throws instead of falling back; the defaults of Gate serve only for
// members that are left out.
MapTheme::Gate readGate(JSONFields& fields) {
    MapTheme::Gate gate;
    if (const std::optional<std::string> at = fields.optString("at")) {
        const auto parsed = gateAtFromRaw(*at);
        if (!parsed)
            throw MapDecodeError(fields.at("at"), themereading::quoted(*at) + " isn't start, end or both");
        gate.at = *parsed;
    }
    if (const std::optional<std::string> look = fields.optString("look")) {
        const auto parsed = gateLookFromRaw(*look);
        if (!parsed)
            throw MapDecodeError(fields.at("look"), themereading::quoted(*look) + " isn't haze or grid");
        gate.look = *parsed;
    }
    gate.color = colour(fields, "color").value_or(gate.color);
    gate.accent = colour(fields, "accent").value_or(gate.accent);
    gate.radius = ranged(fields, "radius", 3, 12).value_or(gate.radius);
    gate.flash = ranged(fields, "flash", 0, 1).value_or(gate.flash);
    return gate;
}

// Checks the route and the stretch before building the zone, then reads the look, the indoors and
// the gate. Any throw loses this zone and ends the whole theme's read.
MapTheme::Zone readZone(const JSONValue& value, std::string path, const TextureNames& textures,
                        const std::optional<MapTheme::RouteIDs>& routes, std::vector<MapIssue>& issues) {
    JSONFields fields(value, std::move(path));
    std::string route = fields.string("route");
    // Without a set of routes the name isn't judged. An empty set is still a set, and refuses
    // every name.
    if (routes && !routes->contains(route))
        throw MapDecodeError(fields.at("route"), themereading::quoted(route) +
                                                     " isn't one of the map's routes (" +
                                                     themereading::joined(*routes) + ")");
    // Left out, the two give the whole lap, 0 to 1.
    const double from = fields.number("from", 0);
    const double to = fields.number("to", 1);
    if (from < 0 || from > 1 || to < 0 || to > 1)
        throw MapDecodeError(fields.at("from"), "from and to are fractions of the lap, 0\u20131");
    // Only equal ends are empty. From 0.9 to 0.1 passes, while a zone giving just "from": 1 fails,
    // since `to` is then 1 as well. 0 and 1 aren't equal here, so the whole lap stays possible.
    if (from == to)
        throw MapDecodeError(fields.at("to"), "a zone from " + voveravu::shortestText(from) + " to " +
                                                  voveravu::shortestText(to) +
                                                  " is empty (0 to 1 is the whole lap)");
    MapTheme::Zone zone;
    zone.route = std::move(route);
    zone.from = from;
    zone.to = to;
    zone.blend = ranged(fields, "blend", 0, 2000).value_or(zone.blend);
    // Ground blocks, layers or kinds given here aren't refused until checkWholeMap has the
    // finished theme.
    MapTheme::readLook(fields, zone.look, textures, issues);
    object(fields, "indoors", issues, [&](JSONFields& f) { zone.indoors = readIndoors(f); });
    object(fields, "gate", issues, [&](JSONFields& f) { zone.gate = readGate(f); });
    // Needs the stretch and the gate both set, so it follows their reads.
    if (zone.gate && zone.isWholeLap())
        throw MapDecodeError(fields.at("gate"), "a zone round the whole lap has no edge to stand a gate at");
    // Last, because a key counts as unread until something has asked for it.
    warnUnreadKeys(fields, issues);
    return zone;
}

// The first route, in ascending order, whose zones give the ground or water too often or too many
// different roads.
void checkRouteLimits(const std::vector<MapTheme::Zone>& zones, const std::string& path) {
    // The keys and pointers refer into `zones`, so the vector mustn't change while this runs. The
    // map's key order makes the route named in an error the same on every run, wherever its zones
    // stand in the file.
    std::map<std::string_view, std::vector<const MapTheme::Zone*>> byRoute;
    for (const MapTheme::Zone& zone : zones)
        byRoute[zone.route].push_back(&zone);
    for (const auto& [route, onRoute] : byRoute) {
        // Counts zones, not different grounds: two zones giving the same ground count twice,
        // unlike the roads below.
        const auto placing = std::count_if(onRoute.begin(), onRoute.end(),
                                           [](const MapTheme::Zone* z) { return z->placesGround(); });
        if (static_cast<std::size_t>(placing) > MapTheme::maxPlacingZones)
            throw MapDecodeError(path, std::to_string(placing) + " zones on " + std::string(route) +
                                           " give the ground or the water; at most " +
                                           std::to_string(MapTheme::maxPlacingZones) + " a route");
        // Holds each different road once, compared by value: zones giving roads A, B and A again
        // count as two. The list is finished before it is measured, so the message can state the
        // full number.
        std::vector<const MapTheme::Surface*> roads;
        for (const MapTheme::Zone* zone : onRoute)
            if (zone->placesRoad() &&
                std::none_of(roads.begin(), roads.end(),
                             [&](const MapTheme::Surface* road) { return *road == zone->look.road; }))
                roads.push_back(&zone->look.road);
        if (roads.size() > MapTheme::maxRoadZones)
            throw MapDecodeError(path, "the zones on " + std::string(route) + " give " +
                                           std::to_string(roads.size()) + " different roads; at most " +
                                           std::to_string(MapTheme::maxRoadZones) +
                                           " a route (zones giving the same road share it)");
    }
}

} // namespace

// Appends the zones in file order. An absent member leaves the theme without zones, and an empty
// list passes too.
void MapTheme::readZones(JSONFields& fields, MapTheme& theme, const TextureNames& textures,
                         const std::optional<RouteIDs>& routes, std::vector<MapIssue>& issues) {
    const JSONValue* member = fields.value("zones");
    if (!member) return;
    const std::string path = fields.at("zones");
    const std::span<const JSONValue> entries = JSONValue::array(*member, path);
    // Measured before any entry is read, so an overlong list fails at once with its full count.
    if (entries.size() > maxZones)
        throw MapDecodeError(path, "at most " + std::to_string(maxZones) + " zones; this has " +
                                       std::to_string(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
        theme.zones.push_back(
            readZone(entries[i], JSONValue::elementPath(path, i), textures, routes, issues));
    // Waits until every zone is in, since the limits count across a route's zones and the check
    // keeps pointers that a later push_back could invalidate.
    checkRouteLimits(theme.zones, path);
}

} // namespace rovancore
