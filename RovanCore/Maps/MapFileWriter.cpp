// The writer of "map.json", the mirror of the reader: every key it writes is one the reader knows,
// and every key it leaves out is one whose absence the reader turns back into the same value. The
// canonical bytes decide a map's identifier and its designs' ids, so what is left out and how
// numbers are written must match every other peer exactly.
// A number with no JSON form (NaN or an infinity) is refused at its JSON path, so no bytes are
// ever written that would read back as something else.
#include "RovanCore/Maps/MapFile.hpp"

#include <cmath>

namespace rovancore {

namespace {

// An empty path stands for the document's root, so "world" under it stays "world" with no leading
// dot, while "box" under "world" becomes "world.box".
std::string memberPath(std::string_view path, std::string_view key) {
    return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

// Hands the number back unchanged so the check can sit inside an expression; callers that drop the
// result want just the throw, which carries the path of the offending number.
double finite(double number, const std::string& path) {
    if (std::isfinite(number)) return number;
    throw MapDecodeError(path, std::string("can't be written: ") +
                                   (std::isnan(number) ? "NaN" : "an infinity") + " has no JSON form");
}

// JSON numbers are held as doubles here, so an integer is exact up to 2^53 in magnitude; beyond
// that the cast rounds to the nearest double.
JSONValue wholeNumber(std::int64_t n) {
    return JSONValue(static_cast<double>(n));
}

// The two checks run for their throw alone, before the pair is built, so a bad y under
// "world.box.origin" is reported at "world.box.origin[1]".
JSONValue point(MapFile::Point p, const std::string& path) {
    finite(p.x, JSONValue::elementPath(path, 0));
    finite(p.y, JSONValue::elementPath(path, 1));
    return JSONValue::pt(p);
}

// Path strings are built just for a point that fails, which keeps long lists cheap. A NaN y at
// index 3 of "routes[0].points" is refused at "routes[0].points[3][1]".
JSONValue points(std::span<const MapFile::Point> list, const std::string& path) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // When this test holds, point() is certain to throw, so its return value is never needed
        // and the loop never goes on past a bad point.
        if (!std::isfinite(list[i].x) || !std::isfinite(list[i].y))
            point(list[i], JSONValue::elementPath(path, i));
    }
    return JSONValue::pts(list);
}

// One object, filled key by key in the order of the tables.
class Object {
public:
    // The path serves messages and the paths of nested values; it is not part of the JSON that
    // value() returns.
    explicit Object(std::string path) : path_(std::move(path)) {}

    std::string at(std::string_view key) const { return memberPath(path_, key); }
    const std::string& path() const noexcept { return path_; }

    // Appends without looking for an earlier member of the same name, so a caller must set a key
    // at most once per object.
    void set(std::string_view key, JSONValue value) {
        members_.emplace_back(std::string(key), std::move(value));
    }
    // The required form: 0 is written like any other number, and a number that is not finite
    // throws before the member is added.
    void number(std::string_view key, double n) { set(key, JSONValue(finite(n, at(key)))); }
    // Left out when equal to `unset` (0 equals -0 here).
    void number(std::string_view key, double n, double unset) {
        // `unset` has to be the value the reader assumes for a missing key: with 0, a rotation of
        // 0 adds no member and one of 0.5 does. Changing it changes the canonical bytes of
        // existing maps.
        if (n != unset) number(key, n); // NaN differs from everything, so it is refused
    }
    // Presence decides here, not the value: an optional holding 0 is written, where the overload
    // with `unset` 0 would leave it out.
    void number(std::string_view key, const std::optional<double>& n) {
        if (n) number(key, *n);
    }
    void string(std::string_view key, const std::string& text) { set(key, JSONValue(text)); }
    // An optional holding an empty text is still written as ""; nonEmpty is the one that drops
    // empty text.
    void string(std::string_view key, const std::optional<std::string>& text) {
        if (text) string(key, *text);
    }
    // For fields where an empty text and a missing key mean the same thing.
    void nonEmpty(std::string_view key, const std::string& text) {
        if (!text.empty()) string(key, text);
    }
    void strings(std::string_view key, const std::vector<std::string>& texts) {
        if (!texts.empty()) set(key, JSONValue::strs(texts));
    }
    // The qualified name is needed because this member hides the free function of the same name;
    // points below does the same.
    void point(std::string_view key, MapFile::Point p) { set(key, rovancore::point(p, at(key))); }
    void points(std::string_view key, const std::vector<MapFile::Point>& list) {
        set(key, rovancore::points(list, at(key)));
    }
    // A list of objects, each written by `write(element, elementPath)`; `always` or else only when
    // not empty.
    template <class T, class Write>
    void objects(std::string_view key, const std::vector<T>& list, bool always, Write&& write) {
        // With `always`, an empty list still becomes an empty array, so the key is present;
        // without it the key is missing altogether.
        if (list.empty() && !always) return;
        const std::string listPath = at(key);
        std::vector<JSONValue> elements;
        elements.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            elements.push_back(write(list[i], JSONValue::elementPath(listPath, i)));
        set(key, JSONValue::makeArray(std::move(elements)));
    }

    // Moves the members out, so it can be called just on an object being given up, as
    // std::move(o).value(), and once per object.
    JSONValue value() && { return JSONValue::makeObject(std::move(members_)); }

private:
    std::string path_;
    std::vector<std::pair<std::string, JSONValue>> members_;
};

JSONValue box(const MapFile::Box& b, const std::string& path) {
    Object o(path);
    o.point("origin", b.origin);
    o.number("size", b.size);
    return std::move(o).value();
}

// One choice as a bare string, several as a list.
template <class T> void choices(Object& o, std::string_view key, const std::vector<T>& list) {
    // An empty list adds no key, which leaves three possible forms: no member, a bare string, or
    // an array of two or more strings.
    if (list.empty()) return;
    // A single choice must not go out as a one-element array: the bytes would differ from the bare
    // string and so would the identifier.
    if (list.size() == 1) {
        o.string(key, std::string(toRaw(list.front())));
        return;
    }
    std::vector<JSONValue> names;
    names.reserve(list.size());
    for (const T& item : list)
        names.emplace_back(toRaw(item));
    o.set(key, JSONValue::makeArray(std::move(names)));
}

// Builds "base" in one of two shapes, an object when there is a grid and a number otherwise, then
// adds the lists and options that hold something. A terrain with none of them yields an empty
// object.
JSONValue terrain(const MapFile::Terrain& t, const std::string& path) {
    Object o(path);
    if (t.grid) {
        // The nested object gets its own full path, so a bad cell size is reported at
        // "world.terrain.base.cell". With a grid present, t.base is not written at all.
        Object g(o.at("base"));
        g.point("origin", t.grid->origin);
        g.number("cell", t.grid->cell);
        g.number("low", t.grid->low);
        g.number("high", t.grid->high);
        o.set("base", std::move(g).value());
    } else {
        o.number("base", t.base, 0);
    }
    // Inside these callbacks `at` is the path of one element, such as "world.terrain.hills[2]",
    // not the member function of Object.
    o.objects("hills", t.hills, false, [](const MapFile::Hill& hill, const std::string& at) {
        Object e(at);
        e.point("centre", hill.centre);
        e.point("sigma", hill.sigma);
        e.number("rotation", hill.rotation, 0);
        e.number("height", hill.height);
        return std::move(e).value();
    });
    // Coasts are lists of points rather than objects, so objects() doesn't fit; this repeats its
    // rule of leaving out an empty list. A bad x in coast 1, point 4 is reported at
    // "world.terrain.coasts[1][4][0]".
    if (!t.coasts.empty()) {
        const std::string coastsPath = o.at("coasts");
        std::vector<JSONValue> coasts;
        coasts.reserve(t.coasts.size());
        for (std::size_t i = 0; i < t.coasts.size(); ++i)
            coasts.push_back(points(t.coasts[i], JSONValue::elementPath(coastsPath, i)));
        o.set("coasts", JSONValue::makeArray(std::move(coasts)));
    }
    o.objects("lakes", t.lakes, false, [](const MapFile::Lake& lake, const std::string& at) {
        Object e(at);
        e.string("name", lake.name);
        e.points("points", lake.points);
        e.number("level", lake.level);
        e.number("bank", lake.bank);
        e.number("depth", lake.depth);
        e.string("shore", lake.shore);
        return std::move(e).value();
    });
    o.objects("islets", t.islets, false, [](const MapFile::Islet& islet, const std::string& at) {
        Object e(at);
        e.point("at", islet.at);
        e.number("radius", islet.radius);
        e.number("height", islet.height);
        // False is expressed by leaving the key out, so an explicit false is never written.
        if (islet.wooded) e.set("wooded", true);
        return std::move(e).value();
    });
    o.objects("rocks", t.rocks, false, [](const MapFile::SeaRock& rock, const std::string& at) {
        Object e(at);
        e.point("at", rock.at);
        e.number("radius", rock.radius);
        e.number("height", rock.height);
        e.set("seed", wholeNumber(rock.seed));
        return std::move(e).value();
    });
    o.number("snowline", t.snowline);
    // The seed and origin are written whenever roughness is present, even when zero, so a present
    // roughness never turns into an empty object.
    if (t.roughness) {
        Object r(o.at("roughness"));
        r.set("seed", wholeNumber(t.roughness->seed));
        r.point("origin", t.roughness->origin);
        // The value left out is 1 here, not 0 as for the other numbers with a default: a scale of
        // 1 adds no key and a scale of 0 is written.
        r.number("scale", t.roughness->scale, 1);
        o.set("roughness", std::move(r).value());
    }
    return std::move(o).value();
}

// Nodes and roads are written even when empty, unlike the terrain's lists, so an empty network is
// {"nodes": [], "roads": []} and stays distinct from a world without one.
JSONValue network(const MapFile::Network& n, const std::string& path) {
    Object o(path);
    o.objects("nodes", n.nodes, true, [](const MapFile::Node& node, const std::string& at) {
        Object e(at);
        e.string("id", node.id);
        e.point("at", node.at);
        e.number("height", node.height);
        return std::move(e).value();
    });
    o.objects("roads", n.roads, true, [](const MapFile::Road& road, const std::string& at) {
        Object e(at);
        e.string("name", road.name);
        e.string("kind", road.kind);
        e.string("from", road.from);
        e.string("to", road.to);
        const std::string pointsPath = e.at("points");
        // Checks all three coordinates of every point before any is converted, since pt3 is given
        // no path to report. A bad height in point 5 of road 2 is refused at
        // "world.network.roads[2].points[5][2]".
        for (std::size_t i = 0; i < road.points.size(); ++i) {
            const auto& p = road.points[i];
            const std::string pointPath = JSONValue::elementPath(pointsPath, i);
            finite(p.x, JSONValue::elementPath(pointPath, 0));
            finite(p.y, JSONValue::elementPath(pointPath, 1));
            finite(p.height, JSONValue::elementPath(pointPath, 2));
        }
        std::vector<JSONValue> points;
        points.reserve(road.points.size());
        for (const auto& p : road.points)
            points.push_back(JSONValue::pt3(p));
        e.set("points", JSONValue::makeArray(std::move(points)));
        e.string("surface", road.surface);
        return std::move(e).value();
    });
    return std::move(o).value();
}

// An empty list yields an empty array, and both callers set the key without a test, so "legs" is
// present on every route and fork.
JSONValue legs(const std::vector<MapFile::Leg>& list, const std::string& path) {
    std::vector<JSONValue> elements;
    elements.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        elements.push_back(list[i].json(JSONValue::elementPath(path, i)));
    return JSONValue::makeArray(std::move(elements));
}

} // namespace

// The caller passes the leg's own path, such as "routes[0].legs[3]", which is used just to name
// the place of a number that is refused.
JSONValue MapFile::Leg::json(std::string_view path) const {
    Object o{std::string(path)};
    o.number("length", length);
    o.number("grade", grade);
    o.string("name", name);
    // "road" is the kind a leg has when none is given, so it is left out; any other kind is
    // written.
    if (kind != "road") o.string("kind", kind);
    return std::move(o).value();
}

// The box is the one member written in every case; the optional parts and the lists appear when
// they hold something.
JSONValue MapFile::World::json(std::string_view path) const {
    Object o{std::string(path)};
    // Here `box` alone names the data member, so the function needs its namespace; terrain and
    // network below are qualified for the same reason.
    o.set("box", rovancore::box(box, o.at("box")));
    if (geo) {
        Object g(o.at("geo"));
        g.point("origin", geo->origin);
        o.set("geo", std::move(g).value());
    }
    if (terrain) o.set("terrain", rovancore::terrain(*terrain, o.at("terrain")));
    o.objects("regions", regions, false, [](const Region& region, const std::string& at) {
        Object e(at);
        e.string("name", region.name);
        e.string("biome", region.biome);
        e.point("centre", region.centre);
        e.number("radius", region.radius);
        e.string("flavour", region.flavour);
        return std::move(e).value();
    });
    o.objects("rivers", rivers, false, [](const River& river, const std::string& at) {
        Object e(at);
        e.string("name", river.name);
        e.points("points", river.points);
        e.number("width", river.width);
        return std::move(e).value();
    });
    o.objects("landmarks", landmarks, false, [](const Landmark& landmark, const std::string& at) {
        Object e(at);
        e.string("kind", landmark.kind);
        e.point("at", landmark.at);
        e.number("yaw", landmark.yaw, 0);
        return std::move(e).value();
    });
    if (network) o.set("network", rovancore::network(*network, o.at("network")));
    o.objects("lumps", lumps, false, [](const Lump& lump, const std::string& at) {
        Object e(at);
        e.string("name", lump.name);
        e.string("kind", lump.kind);
        e.string("sha256", lump.sha256);
        e.set("bytes", wholeNumber(lump.bytes));
        return std::move(e).value();
    });
    o.objects("villages", villages, false, [](const Village& village, const std::string& at) {
        Object e(at);
        e.string("name", village.name);
        e.string("kind", village.kind);
        e.point("centre", village.centre);
        e.number("radius", village.radius);
        e.number("square", village.square);
        return std::move(e).value();
    });
    // These two flags are left out when false, so only true ever appears.
    if (followRegions) o.set("followRegions", true);
    if (regionsFollowGround) o.set("regionsFollowGround", true);
    o.number("tightestBend", tightestBend);
    // Three states are kept apart: unset adds no key, while true and false are both written.
    // Testing the value instead of its presence would lose an explicit false.
    if (oneRoadBothWays) o.set("oneRoadBothWays", *oneRoadBothWays);
    return std::move(o).value();
}

// Mixes required members, such as the points and legs, with ones left out at their default; moving
// a member from one group to the other changes the bytes of existing maps.
JSONValue MapFile::Route::json(std::string_view path) const {
    Object o{std::string(path)};
    o.string("id", id);
    // Tests presence, so an index of 0 is written.
    if (index) o.set("index", wholeNumber(*index));
    o.string("name", name);
    o.nonEmpty("blurb", blurb);
    o.strings("scenery", scenery);
    o.strings("suits", suits);
    if (multiplayer) o.set("multiplayer", true);
    // Racing is true by default, so this flag is written just when false, the reverse of the flags
    // around it.
    if (!racing) o.set("racing", false);
    if (labels) o.set("labels", true);
    choices(o, "time", time);
    choices(o, "weather", weather);
    o.points("points", points);
    o.number("startAt", startAt, 0);
    o.number("startHeight", startHeight, 0);
    o.set("legs", rovancore::legs(legs, o.at("legs")));
    o.objects("forks", forks, false, [](const Fork& fork, const std::string& at) {
        Object e(at);
        e.number("start", fork.start);
        e.number("end", fork.end);
        // A fork without points has no "points" key, whereas a route's own "points" is written
        // even when empty.
        if (!fork.points.empty()) e.points("points", fork.points);
        e.set("legs", rovancore::legs(fork.legs, e.at("legs")));
        e.string("name", fork.name);
        e.strings("nodes", fork.nodes);
        return std::move(e).value();
    });
    o.objects("wind", wind, false, [](const Wind& w, const std::string& at) {
        Object e(at);
        e.number("start", w.start);
        e.number("end", w.end);
        e.number("speed", w.speed);
        e.number("from", w.from);
        return std::move(e).value();
    });
    o.objects("streets", streets, false, [](const Street& street, const std::string& at) {
        Object e(at);
        e.number("start", street.start);
        e.string("name", street.name);
        return std::move(e).value();
    });
    o.strings("nodes", nodes);
    if (box) o.set("box", rovancore::box(*box, o.at("box")));
    o.string("city", city);
    return std::move(o).value();
}

// The root's path is empty, so every path in an error starts with a key, such as "world" or
// "routes[1]". A number that is not finite anywhere below throws MapDecodeError out of this call.
JSONValue MapFile::json() const {
    Object o("");
    o.set("format", wholeNumber(format));
    o.strings("requires", requires_);
    o.string("id", id);
    o.string("name", name);
    o.nonEmpty("blurb", blurb);
    o.set("version", wholeNumber(version));
    o.string("created", created);
    {
        // The literal path equals o.at("author") because the root's path is empty. The object is
        // set without a test, so "author" is present in every file.
        Object a("author");
        a.string("name", author.name);
        a.string("key", author.key);
        o.set("author", std::move(a).value());
    }
    o.string("license", license);
    o.string("credits", credits);
    o.set("world", world.json("world"));
    // Each route writes itself at its own path, and the array is set even when there are no
    // routes.
    std::vector<JSONValue> routeValues;
    routeValues.reserve(routes.size());
    for (std::size_t i = 0; i < routes.size(); ++i)
        routeValues.push_back(routes[i].json(JSONValue::elementPath("routes", i)));
    o.set("routes", JSONValue::makeArray(std::move(routeValues)));
    return std::move(o).value();
}

// The whole tree is built before any of it is turned into bytes, so a refused number leaves no
// partial output.
std::vector<std::uint8_t> MapFile::canonicalData() const {
    return json().canonicalData();
}

} // namespace rovancore
