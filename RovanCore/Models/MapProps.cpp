// The strict reader of props.json. Members are read in a fixed order (the thing, then the place,
// then the numbers and the variation), so a file with several faults always reports the same one.
#include "RovanCore/Models/MapProps.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/PropReading.hpp"
#include "RovanCore/Support/EnumCases.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cmath>
#include <limits>

namespace rovancore {

namespace {

using Billboard = MapProps::Billboard;
using Placement = MapProps::Placement;
using Thing = MapProps::Thing;

// Thrown at the placement's own path, whether no thing is named or several are, since no single
// member is then at fault.
constexpr std::string_view oneThing =
    "a placement has a \"model\", a \"scene\" or a \"billboard\" (one of them)";
constexpr std::string_view onePlace = "a placement has one of \"at\", \"along\" or \"scatter\"";

// Only the byte cap follows the caller's limits. The depth, value count and string length are
// fixed here, so raising limits.placements alone doesn't make room: 2,000,000 values over the
// standard 20,000 placements leave 100 for each on average.
bookkit::BookFile file(const MapProps::Limits& limits) {
    return {.name = "props.json",
            .maxBytes = limits.bytes,
            .limits = {.depth = 8, .values = 2'000'000, .stringBytes = 256},
            .refusal = bookkit::BookFile::Refusal::count};
}

// A map point, within 1,000 km of the origin either way.
MapProps::Point within(JSONFields& fields, std::string_view key) {
    const JSONPoint p = fields.point(key);
    bookkit::requireOnMap(p.x, p.y, fields.at(key));
    return {p.x, p.y};
}

// The order of the reads below decides which fault a row with several reports, so moving one
// changes the message a user sees.
MapProps::Along readAlong(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    MapProps::Along along;
    along.route = fields.string("route");
    // Only the form of the id is tested here. Whether the map has such a route is for
    // MapProps::check, which holds the package's names.
    if (!MapWad::isName(along.route))
        throw MapDecodeError(fields.at("route"), "a route's id, as map.json names it");
    along.from = fields.number("from", 0);
    along.to = fields.number("to", 1);
    // Written as what must hold, so a NaN fails it as well.
    const auto fraction = [](double x) { return x >= 0 && x <= 1; };
    // The two aren't compared with each other, because from 0.9 to 0.1 is a valid row: on a 5,000
    // m lap it starts at 4,500 m, its end of 500 m becomes 5,500 m, and it covers 1,000 m over the
    // start line. Equal fractions give a whole lap. A fault in either one is reported at "from".
    if (!fraction(along.from) || !fraction(along.to))
        throw MapDecodeError(fields.at("from"),
                             "from and to are fractions of the lap, " + bookkit::bounds(0, 1));
    // Read ahead of "every", because it decides whether that member may be left out.
    along.bend = fields.boolean("bend", false);
    // A bent row without a spacing lays its segments end to end, using the model's own length
    // times the placement's scale. A straight row has no such length to fall back on, so it must
    // give one.
    if (const JSONValue* every = fields.value("every")) {
        const double metres = JSONValue::number(*every, fields.at("every"));
        if (!(metres >= 1 && metres <= 100'000))
            throw MapDecodeError(fields.at("every"), "every is 1\u2013100,000 m");
        along.every = metres;
    } else if (!along.bend) {
        throw MapDecodeError(fields.at("every"),
                             "is missing: how many metres between copies (a bent segment may leave it out)");
    }
    if (const std::optional<std::string> side = fields.optString("side")) {
        const std::optional<MapProps::Side> known = propSideFromRaw(*side);
        if (!known) throw MapDecodeError(fields.at("side"), "side is left, right or both");
        along.side = *known;
    }
    along.offset = bookkit::number(fields, "offset", 0, -2000, 2000, "offset is within 2,000 m");
    // Has to come after every read above, since it refuses whatever member none of them asked for.
    // A new member must be read before this line and named in its list.
    bookkit::refuseUnread(fields, "along (route, from, to, every, side, offset, bend)");
    return along;
}

// Holds one scatter to its own limit; the total over the file is summed up in MapProps::read.
MapProps::Scatter readScatter(const JSONValue& value, std::string path, const MapProps::Limits& limits) {
    JSONFields fields(value, std::move(path));
    MapProps::Scatter scatter;
    scatter.centre = within(fields, "centre");
    scatter.radius = fields.number("radius");
    // A radius of 0 is refused, and the negated form turns away a NaN too.
    if (!(scatter.radius > 0 && scatter.radius <= 50'000))
        throw MapDecodeError(fields.at("radius"), "radius is up to 50,000 m");
    scatter.count = fields.integer("count");
    if (scatter.count < 1 || scatter.count > limits.scatter)
        throw MapDecodeError(fields.at("count"), "count is 1\u2013" + std::to_string(limits.scatter));
    // Without this member the seed stays 1, so two scatters that both leave it out draw from the
    // same sequence.
    if (const JSONValue* seed = fields.value("seed")) {
        const std::string at = fields.at("seed");
        // A negative number of any kind breaks the same rule, so it gets the same sentence.
        if (seed->isNumber() && seed->asDouble() < 0)
            throw MapDecodeError(at, "seed is a whole number, 0 or more");
        scatter.seed = JSONValue::uint64(*seed, at);
    }
    // These factors multiply the placement's own scale: with scale 2, a copy that draws 1.5 stands
    // at 3. Without the member no number is drawn for it.
    if (const JSONValue* scale = fields.value("scale"))
        scatter.scale = ModelVary::readRange(*scale, fields.at("scale"), 0.01, 100);
    bookkit::refuseUnread(fields, "scatter (centre, radius, count, seed, scale)");
    return scatter;
}

// "name.jpg" or "name.png", the name a wad name.
bool isPicture(std::string_view image) noexcept {
    // Both endings are four characters long, which is why a single remove_suffix(4) serves either
    // and can't run past the start. The match is case-sensitive, so "sign.JPG" is refused.
    if (!image.ends_with(".jpg") && !image.ends_with(".png")) return false;
    image.remove_suffix(4);
    return MapWad::isName(image);
}

Billboard readBillboard(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    Billboard board;
    const JSONPoint size = fields.point("size");
    // Each side has its own upper bound, so the order matters: [25, 3] is accepted and [3, 25]
    // refused.
    if (!(size.x >= 0.5 && size.x <= 40 && size.y >= 0.5 && size.y <= 20))
        throw MapDecodeError(fields.at("size"),
                             "size is [across, high] in metres: 0.5\u201340 by 0.5\u201320");
    board.size = {size.x, size.y};
    if (const std::optional<std::string> mount = fields.optString("mount")) {
        const std::optional<Billboard::Mount> known = billboardMountFromRaw(*mount);
        if (!known) throw MapDecodeError(fields.at("mount"), "mount is stand, wall or bridge");
        board.mount = *known;
    }
    // A board may go without a picture. The check then only warns, and only when the package has
    // no pictures at all.
    board.image = fields.optString("image");
    if (board.image && !isPicture(*board.image))
        throw MapDecodeError(fields.at("image"), "a picture in billboards/: name.jpg or name.png");
    board.sides = fields.optInteger("sides").value_or(1);
    if (board.sides != 1 && board.sides != 2) throw MapDecodeError(fields.at("sides"), "sides is 1 or 2");
    board.lit = fields.boolean("lit", false);
    bookkit::refuseUnread(fields, "a billboard (size, mount, image, sides, lit)");
    return board;
}

// All three members are fetched before one is chosen, so a second thing is noticed whichever comes
// first. Whether a model, scene or picture exists isn't asked here.
Thing readThing(JSONFields& fields) {
    std::optional<std::string> model = fields.optString("model");
    std::optional<std::string> scene = fields.optString("scene");
    const JSONValue* board = fields.value("billboard");
    if (model) {
        if (scene || board) throw MapDecodeError(fields.path(), std::string(oneThing));
        if (!MapProps::validRef(*model))
            throw MapDecodeError(fields.at("model"),
                                 "a model is its name in models/ (\"gate\") or \"base:<name>\"");
        return {Thing::Model{std::move(*model)}};
    }
    if (scene) {
        if (board) throw MapDecodeError(fields.path(), std::string(oneThing));
        if (!MapProps::validRef(*scene))
            throw MapDecodeError(fields.at("scene"), "a scene is its name in scenes/ (\"roadhouse\")");
        return {Thing::Scene{std::move(*scene)}};
    }
    if (board) return {readBillboard(*board, fields.at("billboard"))};
    throw MapDecodeError(fields.path(), std::string(oneThing));
}

MapProps::Place readPlace(JSONFields& fields, const MapProps::Limits& limits) {
    const JSONValue* at = fields.value("at");
    const JSONValue* along = fields.value("along");
    const JSONValue* scatter = fields.value("scatter");
    // Counts the members present: "at" with "scatter" gives 2 and an empty placement 0, and both
    // are refused at the placement's path. Past this test, if neither of the first two is set,
    // scatter can't be null.
    if ((at ? 1 : 0) + (along ? 1 : 0) + (scatter ? 1 : 0) != 1)
        throw MapDecodeError(fields.path(), std::string(onePlace));
    if (at) return within(fields, "at");
    if (along) return readAlong(*along, fields.at("along"));
    return readScatter(*scatter, fields.at("scatter"), limits);
}

Placement readPlacement(const JSONValue& value, const std::string& path, const MapProps::Limits& limits) {
    JSONFields fields(value, path);
    // A braced list is evaluated from left to right, so the thing is read before the place. A
    // placement with a bad model and a bad route therefore reports the model.
    Placement placement{.thing = readThing(fields), .place = readPlace(fields, limits)};
    placement.yaw = propreading::yaw(fields);
    placement.scale = propreading::scale(fields);
    placement.clear =
        bookkit::number(fields, "clear", 0, 0, 500, bookkit::rangeMessage("clear", 0, 500) + " m");
    placement.lift = bookkit::number(fields, "lift", 0, -1000, 1000, "lift is within 1,000 m");

    const auto* along = std::get_if<MapProps::Along>(&placement.place);
    const bool board = std::holds_alternative<Billboard>(placement.thing.value);
    // The tests run from the thing to the place, so a billboard at a point is told about
    // billboards, not about copies. What gets through is a model along a route or scattered.
    if (const JSONValue* vary = fields.value("vary")) {
        const std::string at = fields.at("vary");
        if (board) throw MapDecodeError(at, "a billboard doesn't vary (its size and picture are its own)");
        if (std::holds_alternative<Thing::Scene>(placement.thing.value))
            throw MapDecodeError(at, "a scene doesn't vary (its pieces are as the scene lays them out)");
        if (std::holds_alternative<MapProps::Point>(placement.place))
            throw MapDecodeError(at, "vary is for many copies (along or scatter)");
        placement.vary = ModelVary::read(*vary, at);
    }
    // Tested here because readThing doesn't see the place and readAlong doesn't see the thing.
    if (board && along && along->bend)
        throw MapDecodeError(fields.at("along"), "a billboard isn't a bent segment");
    bookkit::refuseUnread(fields,
                          "a placement (model, scene, billboard, at, along, scatter, yaw, scale, clear, "
                          "lift, vary)");
    return placement;
}

} // namespace

std::string_view toRaw(MapProps::Side side) {
    switch (side) {
    case MapProps::Side::left:
        return "left";
    case MapProps::Side::right:
        return "right";
    case MapProps::Side::both:
        return "both";
    }
    // Reached only by a value outside the enumerators. It matches the default of Along::side.
    return "right";
}

std::string_view toRaw(MapProps::Billboard::Mount mount) {
    switch (mount) {
    case Billboard::Mount::stand:
        return "stand";
    case Billboard::Mount::wall:
        return "wall";
    case Billboard::Mount::bridge:
        return "bridge";
    }
    return "stand";
}

// A new side needs an entry in allSides, a case in toRaw and in the copies' multipliers, and a
// place in readAlong's message.
std::optional<MapProps::Side> propSideFromRaw(std::string_view raw) {
    return caseFromRaw(MapProps::allSides, raw);
}

std::optional<MapProps::Billboard::Mount> billboardMountFromRaw(std::string_view raw) {
    return caseFromRaw(Billboard::allMounts, raw);
}

// Takes in every member that the defaulted == compares. A new member should be added here as well,
// or boards differing only in it will share a hash.
std::size_t MapProps::Billboard::hash() const noexcept {
    ValueHash h;
    h.number(size.x).number(size.y).text(toRaw(mount));
    h.optional(image, [](ValueHash& into, const std::string& name) { into.text(name); });
    return h.field(sides).field(lit).value;
}

// For a model or scene the view points into this Thing's own string, so it must not outlive the
// Thing or a change to it.
std::string_view MapProps::Thing::name() const noexcept {
    if (const auto* model = std::get_if<Model>(&value)) return model->ref;
    if (const auto* scene = std::get_if<Scene>(&value)) return scene->name;
    return "billboard";
}

std::size_t MapProps::Thing::hash() const noexcept {
    ValueHash h;
    // The index goes in first so that a model and a scene both called "gate" feed different input.
    // Reordering the variant's cases changes the hashes.
    h.add(value.index());
    // name() is the same word for every board, so a board adds its own hash instead.
    if (const auto* board = std::get_if<Billboard>(&value)) return h.add(board->hash()).value;
    return h.text(name()).value;
}

// "gate" is tested whole and "base:gull" as two names, while "a:b:c" fails because its second part
// still holds a colon. With the colon at the very end, substr gives an empty name, not an error.
bool MapProps::validRef(std::string_view ref) noexcept {
    const std::size_t colon = ref.find(':');
    if (colon == std::string_view::npos) return MapWad::isName(ref);
    const std::string_view name = ref.substr(colon + 1);
    return name.find(':') == std::string_view::npos && MapWad::isName(ref.substr(0, colon)) &&
           MapWad::isName(name);
}

MapProps MapProps::read(std::span<const std::uint8_t> data, const Limits& limits) {
    // Kept in a local for the whole read, because the list below is a span and doesn't own its
    // elements.
    const JSONValue json = bookkit::parse(data, file(limits));
    JSONFields top(json, "");
    const std::span<const JSONValue> list = JSONValue::array(top.need("props"), "props");
    bookkit::refuseUnread(top, "props.json (props)");
    if (list.size() > limits.placements)
        throw MapDecodeError("props", std::to_string(list.size()) + " placements; a map may have " +
                                          std::to_string(limits.placements));

    MapProps out;
    out.props.reserve(list.size());
    std::int64_t copies = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Placement placement = readPlacement(list[i], JSONValue::elementPath("props", i), limits);
        // Points into placement, so the count must be added before placement is moved into the
        // list.
        const auto* scatter = std::get_if<Scatter>(&placement.place);
        // Only limits far beyond the standard ones could carry the sum past 64 bits; it then
        // stays at the top, still over any limit.
        if (__builtin_add_overflow(copies, scatter ? scatter->count : 1, &copies))
            copies = std::numeric_limits<std::int64_t>::max();
        out.props.push_back(std::move(placement));
    }
    // Tested after the loop, so a fault inside any placement is reported ahead of the total. With
    // the standard limits, ten scatters of 5,000 just fit, and one more point makes 50,001 and is
    // refused. A row counts 1 here however many copies it will lay.
    if (copies > limits.copies)
        throw MapDecodeError("props", std::to_string(copies) + " copies scattered; a map may have " +
                                          std::to_string(limits.copies));
    return out;
}

// Views the same bytes without copying them, so both overloads share one reader and give the same
// faults.
MapProps MapProps::read(std::string_view data, const Limits& limits) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), limits);
}

} // namespace rovancore
