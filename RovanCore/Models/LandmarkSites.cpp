// The readers of a single placed model and of a set-piece site. A placed model's far is refused at
// its model and a site's four ranges together at the site, so one message names the whole rule.
// A site's paths are read in ascending order of name.
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LandmarkReading.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore::landmarkreading {

namespace {

// These limits apply to both signs through within, apart from mostHeight, which is paired with a
// floor of 0. The messages write the figures out, so the two must be changed together.
constexpr double mostY = 20'000;     // metres
constexpr double mostLift = 1'000;   // metres
constexpr double mostYaw = 3'600;    // degrees
constexpr double mostHeight = 2'000; // metres
constexpr double mostPathComponent = 100'000;
constexpr std::size_t mostPaths = 16;
constexpr std::size_t mostPathPoints = 4'096;

// Both ends are included, so -20,000 is within 20,000. NaN and infinity fail the comparison.
bool within(double x, double most) {
    return std::fabs(x) <= most;
}

LandmarkBook::Vec2 vec(JSONPoint point) {
    return {point.x, point.y};
}

// Decodes the whole list first, then judges name, count and distance in one test, so these faults
// share one message at the path's own entry.
std::vector<LandmarkBook::Vec3> path(const JSONValue& value, const std::string& at, std::string_view name) {
    const std::vector<JSONPoint3> points = JSONValue::list(value, at, &JSONValue::point3);
    // True for an empty list; the size test below is what refuses that.
    const bool near = std::all_of(points.begin(), points.end(), [](const JSONPoint3& p) {
        return within(p.x, mostPathComponent) && within(p.y, mostPathComponent) &&
               within(p.height, mostPathComponent);
    });
    if (!MapWad::isName(name) || points.size() < 2 || points.size() > mostPathPoints || !near)
        throw MapDecodeError(at, "a path is a name and 2\u20134,096 points within 100 km");
    std::vector<LandmarkBook::Vec3> out;
    out.reserve(points.size());
    for (const JSONPoint3& p : points)
        out.push_back({p.x, p.y, p.height});
    return out;
}

// Walks the object as entries does for a landmark's maps, with a cap on the number of names added.
std::map<std::string, std::vector<LandmarkBook::Vec3>, std::less<>> paths(JSONFields& fields) {
    std::map<std::string, std::vector<LandmarkBook::Vec3>, std::less<>> out;
    const JSONValue* value = fields.value("paths");
    if (!value) return out;
    const std::string at = fields.at("paths");
    // Checked before a path is decoded, so an object with 17 names is refused without reading
    // their points.
    if (!value->isObject() || value->size() > mostPaths)
        throw MapDecodeError(at, "paths is { \"name\": [[x, y, z], \u2026] }, up to 16");
    const JSONFields map(*value, at);
    // Ascending keys make the end of the map the right hint, and they fix which faulty path is
    // reported first.
    for (const JSONValue::Member* member : bookkit::inKeyOrder(*value))
        out.emplace_hint(out.end(), member->key(),
                         path(member->value(), map.at(member->key()), member->key()));
    return out;
}

} // namespace

LandmarkBook::Placed placedModel(const JSONValue& value, const std::string& at) {
    JSONFields fields(value, at);
    LandmarkBook::Placed placed;
    placed.model = fields.string("model");
    placed.far = fields.optString("far");
    // An absent far is fine; a present one must meet the same rule as the model.
    if (!MapProps::validRef(placed.model) || (placed.far && !MapProps::validRef(*placed.far)))
        throw MapDecodeError(fields.at("model"), "a model is its name, or \"library:name\"");
    placed.routes = fields.strings("routes");
    placed.at = vec(fields.point("at"));
    // Has no fallback, unlike yaw and table below, which keep the record's defaults when left out.
    placed.y = fields.number("y");
    placed.yaw = fields.number("yaw", placed.yaw);
    placed.table = fields.boolean("table", placed.table);
    bookkit::refuseUnread(fields, "a placed model (model, far, routes, at, y, yaw, table)");
    return placed;
}

// The caller gets a complete site or an exception. Ranges wait until lift, yaw, height and routes
// have been read, because one message covers four of the values.
LandmarkBook::Site site(const JSONValue& value, const std::string& at) {
    JSONFields fields(value, at);
    LandmarkBook::Site site;
    site.kind = fields.string("kind");
    site.at = vec(fields.point("at"));
    // Runs straight after the position is read, so a site off the map is reported before a bad y
    // or lift.
    bookkit::requireOnMap(site.at[0], site.at[1], fields.at("at"));
    // y stays unset when it's missing, which keeps a site without one distinct from a site at 0.
    if (const JSONValue* y = fields.value("y")) site.y = JSONValue::number(*y, fields.at("y"));
    site.lift = fields.number("lift", site.lift);
    site.yaw = fields.number("yaw", site.yaw);
    site.height = fields.number("height", site.height);
    site.routes = fields.strings("routes");
    // y is tested only when it was given. Lift and yaw may be negative but height may not: a lift
    // of -1,000 passes, a height of -1 is refused.
    if ((site.y && !within(*site.y, mostY)) || !within(site.lift, mostLift) || !within(site.yaw, mostYaw) ||
        !(site.height >= 0 && site.height <= mostHeight))
        throw MapDecodeError(at, "y within 20 km, lift within 1,000 m, yaw -3600\u20133600 degrees, height "
                                 "0\u20132,000 m");
    // Tests the form of the ids, not whether the map has such routes, and reports at the list and
    // not at the element.
    if (!std::all_of(site.routes.begin(), site.routes.end(),
                     [](const std::string& r) { return MapWad::isName(r); }))
        throw MapDecodeError(fields.at("routes"), "routes are the map's routes' ids");
    site.paths = paths(fields);
    bookkit::refuseUnread(fields, "a site (kind, at, y, lift, yaw, height, routes, paths)");
    return site;
}

} // namespace rovancore::landmarkreading
