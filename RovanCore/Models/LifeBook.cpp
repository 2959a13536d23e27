// The reader of life.json: the document, the field readers the whole book shares, and the movers
// with their three motions. Members are read in a fixed order, so a file with several faults
// always reports the same one (apart from the entries of a tint map, taken in key order here).
#include "RovanCore/Models/LifeBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LifeReading.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/PropReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <array>
#include <cmath>

namespace rovancore {

namespace lifereading {

// For a required number. Both bounds are allowed, the negated test refuses a NaN, and the message
// is built from the key and the bounds, so callers supply no text.
double needIn(JSONFields& fields, std::string_view key, double low, double high) {
    const double x = fields.number(key);
    if (!(x >= low && x <= high)) throw MapDecodeError(fields.at(key), bookkit::rangeMessage(key, low, high));
    return x;
}

// The optional counterpart of needIn: the caller names the value that stands in for a missing
// member.
double numberIn(JSONFields& fields, std::string_view key, double fallback, double low, double high) {
    return bookkit::number(fields, key, fallback, low, high, bookkit::rangeMessage(key, low, high));
}

// Returns nothing for a missing member instead of a default, so a caller can tell it from a
// written number. followedPath depends on this to see whether a speed or a period was given.
std::optional<double> optIn(JSONFields& fields, std::string_view key, double low, double high) {
    if (!fields.value(key)) return std::nullopt;
    return needIn(fields, key, low, high);
}

std::optional<std::string> name(JSONFields& fields) {
    std::optional<std::string> name = fields.optString("name");
    // A missing name is allowed; a present one must have the form of a name.
    if (name && !MapWad::isName(*name))
        throw MapDecodeError(fields.at("name"), "a name is 1\u201364 of a\u2013z 0\u20139 - _");
    return name;
}

// Goes through LifeBook::point, so a position off the map is refused at this member's path.
LifeBook::Vec2 mapPoint(JSONFields& fields, std::string_view key) {
    const JSONPoint p = fields.point(key);
    return LifeBook::point({p.x, p.y}, fields.at(key));
}

// Returns the index in keys of the one that is present. With none or several, the fault is put at
// the enclosing object, since no single member is to blame.
std::size_t oneOf(JSONFields& fields, std::span<const std::string_view> keys, std::string_view message) {
    std::size_t chosen = keys.size();
    std::size_t present = 0;
    // Runs through the whole list without stopping at the first hit, because a second hit has to
    // be counted. With two present, chosen holds the later one, but the throw below keeps it from
    // being used.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (fields.value(keys[i])) {
            chosen = i;
            ++present;
        }
    if (present != 1) throw MapDecodeError(fields.path(), std::string(message));
    return chosen;
}

} // namespace lifereading

namespace {

using namespace lifereading;

// Handed to bookkit::parse together with the bytes, so these limits belong to the parsing step
// that comes before the member readers.
constexpr bookkit::BookFile file{.name = LifeBook::entry,
                                 .maxBytes = LifeBook::maxBytes,
                                 .limits = {.depth = 10, .values = 400'000, .stringBytes = 256},
                                 .refusal = bookkit::BookFile::Refusal::count};

LifeBook::Vec2 vec(JSONPoint p) {
    return {p.x, p.y};
}

// Works on the inner object that motion has opened, and leaves the check for unknown keys to
// motion.
LifeBook::Drift drift(JSONFields& fields) {
    LifeBook::Drift drift;
    drift.reach = vec(fields.point("reach"));
    // Zero is allowed along either axis, so a drift may stay on a line: a reach of [300, 0]
    // passes.
    if (!(drift.reach[0] >= 0 && drift.reach[0] <= 50'000 && drift.reach[1] >= 0 && drift.reach[1] <= 50'000))
        throw MapDecodeError(fields.at("reach"), "reach is 0\u201350,000 m");
    drift.centre = mapPoint(fields, "centre");
    drift.rise = numberIn(fields, "rise", 0, 0, 5'000);
    // The nullopt makes periods required, while phases below fall back to three zeros. Each period
    // must be at least 1.
    drift.periods = LifeBook::triple(fields, "periods", std::nullopt, 1, 100'000);
    drift.phases = LifeBook::triple(fields, "phases", LifeBook::Vec3{0, 0, 0}, -1'000, 1'000);
    return drift;
}

LifeBook::Circuit circuit(JSONFields& fields) {
    LifeBook::Circuit circuit;
    circuit.radii = vec(fields.point("radii"));
    // A zero radius is refused although the message's range starts at 0.
    if (!(circuit.radii[0] > 0 && circuit.radii[0] <= 50'000 && circuit.radii[1] > 0 &&
          circuit.radii[1] <= 50'000))
        throw MapDecodeError(fields.at("radii"), "radii are 0\u201350,000 m");
    circuit.centre = mapPoint(fields, "centre");
    // Required and at least 1, while phase and clockwise have defaults and phase has no range.
    circuit.period = needIn(fields, "period", 1, 100'000);
    circuit.phase = fields.number("phase", 0);
    circuit.clockwise = fields.boolean("clockwise", true);
    return circuit;
}

// [x, y] or [x, y, height]; the height is kept as written.
LifeBook::Vec3 pathPoint(const JSONValue& value, const std::string& path) {
    // The size is settled first because it picks the reader: two numbers go to point, three to
    // point3.
    if (!value.isArray() || (value.size() != 2 && value.size() != 3))
        throw MapDecodeError(path, "a point is [x, y] or [x, y, height]");
    LifeBook::Vec3 point{};
    if (value.size() == 2) {
        const JSONPoint p = JSONValue::point(value, path);
        // A missing height is stored as 0, just like a written 0. followedPath records separately
        // whether a point gave a height.
        point = {p.x, p.y, 0};
    } else {
        const JSONPoint3 p = JSONValue::point3(value, path);
        point = {p.x, p.y, p.height};
    }
    // Tests x and y; the height has no limit here.
    bookkit::requireOnMap(point[0], point[1], path);
    return point;
}

// A path takes its line from its own points, from the names in follow, or from both. The later
// checks depend on which of these were given.
LifeBook::Path followedPath(JSONFields& fields) {
    LifeBook::Path path;
    path.follow = fields.strings("follow");
    for (const std::string& name : path.follow)
        if (!MapWad::isName(name))
            throw MapDecodeError(fields.at("follow"), bookkit::quoted(name) + " isn't a path's name");
    if (const JSONValue* points = fields.value("points")) {
        // One point with three numbers sets heights for the whole path: [[0, 0], [5, 5, 10]] sets
        // it, and the first point has height 0. Testing isArray first matters because pathPoint
        // hasn't checked the elements yet.
        for (const JSONValue& point : JSONValue::array(*points, fields.at("points")))
            path.heights = path.heights || (point.isArray() && point.size() == 3);
        path.points = JSONValue::list(*points, fields.at("points"), pathPoint);
    }
    const std::size_t count = path.points.size();
    // No points at all is fine when follow has a name, but a single point is refused even then,
    // since it makes no line.
    if (!((count >= 2 && count <= LifeBook::maxPoints) || (count == 0 && !path.follow.empty())))
        throw MapDecodeError(fields.at("points"),
                             "a path is 2\u20134000 points (or follows a set piece's paths)");
    path.speed = optIn(fields, "speed", 0.01, 500);
    path.period = optIn(fields, "period", 1, 1'000'000);
    // At least one is needed, and giving both is accepted.
    if (!path.speed && !path.period)
        throw MapDecodeError(fields.path(), "a path has a speed (m/s) or a period (seconds a lap)");
    // A period doesn't replace the speed here: follow with a period of 60 and no speed passes the
    // test above and is refused by this one.
    if (!path.speed && !path.follow.empty())
        throw MapDecodeError(fields.path(), "a path that follows a set piece's lines goes at a speed");
    path.closed = fields.boolean("closed", true);
    path.smooth = fields.boolean("smooth", false);
    return path;
}

// The order is tied to the switch in motion, where index 0 is a drift, 1 a circuit and the default
// a path. Reordering the names alone would send an object to the wrong reader.
constexpr std::array<std::string_view, 3> motions = {"drift", "circuit", "path"};

// Finds which of the three members the mover has, opens that object and passes it to the matching
// reader, which returns one alternative of the variant.
LifeBook::Motion motion(JSONFields& mover) {
    const std::size_t chosen = oneOf(mover, motions, "a mover has one of \"drift\", \"circuit\" or \"path\"");
    const std::string_view key = motions[chosen];
    JSONFields fields(mover.need(key), mover.at(key));
    // A starting value that each branch of the switch replaces.
    LifeBook::Motion motion{LifeBook::Drift{}};
    switch (chosen) {
    case 0:
        motion = drift(fields);
        break;
    case 1:
        motion = circuit(fields);
        break;
    default:
        motion = followedPath(fields);
        break;
    }
    // One call serves the three motions, so their readers don't make it themselves. It has to
    // follow the switch, once the members have been read.
    bookkit::refuseUnread(fields, key);
    return motion;
}

// Brings both spellings to one list: a tint gives a list of one, tints gives its entries in order,
// and neither gives an empty list.
std::vector<LifeBook::Tint> moverTints(JSONFields& fields) {
    std::vector<LifeBook::Tint> tints;
    if (const JSONValue* tint = fields.value("tint"))
        tints.push_back(LifeBook::tints(*tint, fields.at("tint")));
    if (const JSONValue* list = fields.value("tints")) {
        // The list can hold something here only if tint was present, so this is the test for both
        // being given.
        if (!tints.empty())
            throw MapDecodeError(fields.at("tints"),
                                 "give tint (every copy alike) or tints (each copy in turn), not both");
        tints = JSONValue::list(*list, fields.at("tints"), &LifeBook::tints);
        // A written but empty list is refused, so an empty result means the mover has no tint of
        // its own.
        if (tints.empty() || tints.size() > 64) throw MapDecodeError(fields.at("tints"), "1\u201364 tints");
    }
    return tints;
}

LifeBook::Bob bob(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    LifeBook::Bob bob;
    // Height and period are required once bob is given, and the period's floor of 0.1 keeps it
    // above zero. The phase may be any number and defaults to 0.
    bob.height = needIn(fields, "height", 0, 1'000);
    bob.period = needIn(fields, "period", 0.1, 100'000);
    bob.phase = fields.number("phase", 0);
    bookkit::refuseUnread(fields, "bob (height, period, phase)");
    return bob;
}

LifeBook::Lean lean(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    LifeBook::Lean lean;
    // The angle is required and may lean either way, from -90 to 90; the sway is optional and
    // can't be negative.
    lean.angle = needIn(fields, "angle", -90, 90);
    lean.sway = numberIn(fields, "sway", 0, 0, 10);
    bookkit::refuseUnread(fields, "lean (angle, sway)");
    return lean;
}

} // namespace

// Parses the bytes, reads the four lists in turn and returns the book, or throws at the first
// fault. References to models and routes aren't looked up here; that is left to check.
LifeBook LifeBook::read(std::span<const std::uint8_t> data) {
    const JSONValue document = bookkit::parse(data, file);
    JSONFields fields(document, "");
    LifeBook book;
    book.movers = fields.optList("movers", mover);
    book.flocks = fields.optList("flocks", flock);
    book.moving = fields.optList("moving", movingThing);
    book.timelines = fields.optList("timelines", timeline);
    bookkit::refuseUnread(fields, "life.json (movers, flocks, moving, timelines)");
    // The moving list isn't part of the sum. 200 movers, 200 flocks and 113 timelines make 513,
    // one more than the message allows. This runs after the lists are read, so a fault inside an
    // entry is reported first.
    if (book.movers.size() + book.flocks.size() + book.timelines.size() > maxMovers)
        throw MapDecodeError("movers", "at most 512 movers, flocks and timelines in all");
    return book;
}

// Views the characters as bytes without copying them, so the text has to stay alive for the length
// of the call.
LifeBook LifeBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

// Works in two stages: read stops at its first fault, and after that the references are compared
// with the known names and each miss is added to the issues, so one call can report many.
LifeBook::Checked LifeBook::check(std::span<const std::uint8_t> data, const Names& models,
                                  const Names& routes) {
    Checked checked;
    // Without a book there are no references to follow, so the function returns with what has been
    // gathered so far.
    checked.book = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    if (!checked.book) return checked;
    // Builds the place of an issue inside the entry, with a tail such as movers[2].model.
    const auto at = [](std::string_view list, std::size_t i, std::string_view member) {
        return bookkit::issuePath(entry, JSONValue::elementPath(list, i) + "." + std::string(member));
    };
    // A reference with a ":" names another library's model, which the package can't see.
    const auto model = [&](const std::string& ref, std::string_view list, std::size_t i) {
        if (ref.find(':') != std::string::npos) return;
        // The helper returns the message text when the model is missing and nothing when it is
        // found, so the text is moved straight into the issue.
        if (std::optional<std::string> missing = propreading::missingModel(ref, models))
            checked.issues.push_back(MapIssue::error(at(list, i, "model"), std::move(*missing)));
    };
    // Each naming of a missing route is its own fault, repeats included.
    const auto onRoutes = [&](const std::vector<std::string>& ids, const std::string& path) {
        for (const std::string& id : ids)
            if (!routes.contains(id))
                checked.issues.push_back(
                    MapIssue::error(path, bookkit::quoted(id) + " isn't one of the map's routes"));
    };
    const LifeBook& book = *checked.book;
    // Issues come out in list order: movers, flocks, moving, timelines, and by index within each.
    // A mover's model comes before its routes.
    for (std::size_t i = 0; i < book.movers.size(); ++i) {
        model(book.movers[i].model, "movers", i);
        onRoutes(book.movers[i].routes, at("movers", i, "routes"));
    }
    for (std::size_t i = 0; i < book.flocks.size(); ++i)
        onRoutes(book.flocks[i].routes, at("flocks", i, "routes"));
    for (std::size_t i = 0; i < book.moving.size(); ++i)
        model(book.moving[i].model, "moving", i);
    for (std::size_t i = 0; i < book.timelines.size(); ++i) {
        model(book.timelines[i].model, "timelines", i);
        // The place's index is left out of the path.
        for (const Timeline::Place& place : book.timelines[i].places)
            onRoutes(place.routes, at("timelines", i, "places"));
    }
    return checked;
}

// Readers of single members do their own checks; the one rule that spans two members, count
// against motion, is checked here once both are known.
LifeBook::Mover LifeBook::mover(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Mover mover;
    mover.name = lifereading::name(fields);
    mover.model = ref(fields, "model");
    // Has to be read before count is judged, because the rule for copies depends on which motion
    // was chosen.
    mover.motion = motion(fields);
    mover.tints = moverTints(fields);
    mover.scale = numberIn(fields, "scale", 1, 0.01, 100);
    mover.routes = routes(fields);
    // The range holds the count, so its whole part converts exactly.
    mover.count = static_cast<std::int64_t>(numberIn(fields, "count", 1, 1, 64));
    // The test sees the whole part of the number. A count of 2.5 has become 2 and needs a path,
    // while 1.9 has become 1 and is fine with a drift or circuit.
    if (mover.count > 1 && !std::holds_alternative<Path>(mover.motion))
        throw MapDecodeError(fields.at("count"), "copies are spaced along a path: count is for a path");
    // The local pointer hides the static function of the same name, so the call below needs its
    // class name in front.
    if (const JSONValue* height = fields.value("height"))
        mover.height = LifeBook::height(*height, fields.at("height"));
    // Spin and facing stay unset when missing, so the record can tell no facing from a facing of
    // 0.
    mover.spin = optIn(fields, "spin", 1, 100'000);
    mover.facing = optIn(fields, "facing", -3'600, 3'600);
    if (const JSONValue* value = fields.value("bob")) mover.bob = bob(*value, fields.at("bob"));
    if (const JSONValue* value = fields.value("lean")) mover.lean = lean(*value, fields.at("lean"));
    bookkit::refuseUnread(fields,
                          "a mover (name, model, tint, tints, scale, routes, count, drift, circuit, path, "
                          "height, spin, facing, bob, lean)");
    return mover;
}

// Checks the form of the reference alone. Whether the model exists is looked up in check, which
// has the list of names.
std::string LifeBook::ref(JSONFields& fields, std::string_view key) {
    std::string ref = fields.string(key);
    if (!MapProps::validRef(ref))
        throw MapDecodeError(fields.at(key), "a model is its name in models/ (\"ferry\") or \"base:<name>\"");
    return ref;
}

// Hands the point back unchanged, so it can wrap a value while it is being assigned; a point off
// the map throws at the given path.
LifeBook::Vec2 LifeBook::point(Vec2 p, const std::string& path) {
    bookkit::requireOnMap(p[0], p[1], path);
    return p;
}

// The fallback decides whether the member is required: nullopt makes it so, as for a drift's
// periods. A fallback is returned as it stands, without a test against low and high.
LifeBook::Vec3 LifeBook::triple(JSONFields& fields, std::string_view key, std::optional<Vec3> fallback,
                                double low, double high) {
    const JSONValue* value = fields.value(key);
    if (!value) {
        if (!fallback) throw MapDecodeError(fields.at(key), "is missing");
        return *fallback;
    }
    // Makes the error without throwing it, so the wrong shape, a value that isn't a number and one
    // out of range end in the same message.
    const auto refuse = [&] {
        return MapDecodeError(fields.at(key),
                              std::string(key) + " is three numbers, each " + bookkit::bounds(low, high));
    };
    if (!value->isArray() || value->size() != 3) throw refuse();
    Vec3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The index is in range because the size was found to be 3 just above.
        const JSONValue& number = value->elements()[i];
        if (!number.isNumber()) throw refuse();
        out[i] = number.asDouble();
        if (!(out[i] >= low && out[i] <= high)) throw refuse();
    }
    return out;
}

// An id with the wrong form stops the reading here, while a well-formed id that the map lacks is
// found later by check.
std::vector<std::string> LifeBook::routes(JSONFields& fields) {
    std::vector<std::string> ids = fields.strings("routes");
    for (const std::string& id : ids)
        if (!MapWad::isName(id))
            throw MapDecodeError(fields.at("routes"), bookkit::quoted(id) + " isn't a route's id");
    return ids;
}

LifeBook::Height LifeBook::height(const JSONValue& value, const std::string& path) {
    // A bare number is the short form, a height in metres that may be negative: -20,000 passes,
    // 20,001 doesn't. Other values go on to the object form.
    if (value.isNumber()) {
        const double metres = value.asDouble();
        if (!(std::fabs(metres) <= 20'000)) throw MapDecodeError(path, "a height is within 20,000 m");
        return Height::at(metres);
    }
    JSONFields fields(value, path);
    // Only the first of the three that is present is read: a second one is an extra key.
    const auto has = [&](std::string_view key) {
        // Looks in the value itself, not through fields, so asking doesn't count as reading. A
        // null counts as absent: with surface null and water 2, water is chosen.
        const JSONValue* member = value.find(key);
        return member && !member->isNull();
    };
    // The order of the tests decides when several are present. With surface 1 and water 2 the
    // height is read as a surface, and water is left over for the check below to refuse.
    Height height;
    if (has("surface"))
        height = Height::surface(fields.number("surface"));
    else if (has("water"))
        height = Height::water(fields.number("water"));
    else if (has("clear"))
        height = Height::clear(needIn(fields, "clear", 0, 5'000), fields.number("least", -20'000));
    else
        throw MapDecodeError(path,
                             "a height is metres, { \"surface\": m } (above the ground or water under it), "
                             "{ \"water\": m } (above the water) or { \"clear\": m, \"least\": m } (over the "
                             "ground)");
    // Also refuses a least given with surface or water, since that member is read only in the
    // clear branch.
    bookkit::refuseUnread(fields, "a height (surface, water, clear, least)");
    return height;
}

// Serves a single tint and each element of tints alike. The two texts cover different faults: the
// first the shape of the map, the second a material that can't be coloured.
LifeBook::Tint LifeBook::tints(const JSONValue& value, const std::string& path) {
    return bookkit::tintMap(
        value, path, "a tint is { \"material\": \"#rrggbb\" }",
        "only tint materials (paint, accent, clothes\u2026 and those with a -word) take a colour");
}

} // namespace rovancore
