// Small readers that the theme, zone, ground, skin and cast readers (and the route reader and the
// chart book) share on top of JSONFields: colours written "#rrggbb", numbers within a closed
// range, nested objects whose unread keys become warnings, and texture names that must be among
// the package's textures. Each failure is a MapDecodeError at the member's JSON path with a
// sentence that quotes what the author wrote between “ and ”. Pure functions.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// A colour is 0xRRGGBB in the low 24 bits of a 32-bit value.
struct MapColour {
    // Exactly "#" and six hex digits of either case; anything else (short forms, an alpha pair,
    // white space) gives none.
    static std::optional<std::uint32_t> parse(std::string_view text) noexcept;
    // "#" and the low 24 bits as six lower-case hex digits.
    static std::string hex(std::uint32_t colour);
};

// The texture names of a package: its textures/<name>.png files as MapWad::kind names them, the
// file name with its extension and without the folder ("grass.png").
using TextureNames = std::set<std::string, std::less<>>;

// An optional colour member: absent or null gives none; a string that MapColour::parse refuses
// fails with "“text” isn't a colour: write it as "#rrggbb"".
std::optional<std::uint32_t> colour(JSONFields& fields, std::string_view key);

// An optional number member within [low, high], both ends included; outside fails with
// "95 is outside 2–90", the three numbers in canonical JSON form.
std::optional<double> ranged(JSONFields& fields, std::string_view key, double low, double high);

// An optional texture member: a name that is not among `names` fails with "“name” isn't in
// textures/".
std::optional<std::string> texture(JSONFields& fields, std::string_view key, const TextureNames& names);

// Appends one warning per key of `nested` that no read asked for, at "theme.json " + its member
// path, in ascending order of key, saying `message` (by default, that this version doesn't know it).
void warnUnreadKeys(const JSONFields& nested, std::vector<MapIssue>& issues);
void warnUnreadKeys(const JSONFields& nested, std::vector<MapIssue>& issues, std::string_view message);

// An optional member that must be an object: `body` reads it as nested fields (whose path is the
// member's), then its unread keys become warnings (warnUnreadKeys). Absent or null runs nothing.
// Whatever body throws ends the read.
template <class Body>
void object(JSONFields& fields, std::string_view key, std::vector<MapIssue>& issues, Body&& body) {
    const JSONValue* member = fields.value(key);
    if (!member) return;
    JSONFields nested(*member, fields.at(key));
    std::invoke(body, nested);
    warnUnreadKeys(nested, issues);
}

namespace themereading {

// What the author wrote, between “ and ”, as the readers' messages quote it.
std::string quoted(std::string_view text);

// The names joined by ", ", as the readers' messages list what they accept.
template <class Names> std::string joined(const Names& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// The members of an object in ascending order of key (UTF-8 byte order, which is the order of
// character codes), for the readers that visit named entries in that order.
std::vector<const JSONValue::Member*> sortedMembers(const JSONValue& object);

// The words of an allowed-words member handed to `take` in order, which says whether it knows
// each: see MapTheme::allowed.
void allowedWords(JSONFields& fields, std::string_view key, std::string_view words,
                  const std::function<bool(std::string_view)>& take);

} // namespace themereading

} // namespace rovancore
