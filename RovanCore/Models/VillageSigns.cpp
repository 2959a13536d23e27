// The readers of the village book's shop signs, free signs and town. Each reads its members in a
// fixed order, unknown keys last; the fills of a shop in ascending order of material.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/VillageBook.hpp"
#include "RovanCore/Models/VillageReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

namespace rovancore {

namespace {

constexpr std::size_t longestSign = 32; // characters
constexpr std::size_t townColours = 6;
constexpr double highestTown = 500; // metres

// Also used for [width, height] pairs, so index 0 is the width and index 1 the height there.
VillageBook::Vec2 vec2(const JSONPoint& point) {
    return {point.x, point.y};
}

// A [width, height] of 0 < width ≤ `wide` and 0 < height ≤ `high`.
VillageBook::Vec2 size(JSONFields& fields, double wide, double high, std::string_view message) {
    const VillageBook::Vec2 size = vec2(JSONValue::point(fields.need("size"), fields.at("size")));
    // Written as a negated "in range" test, so a NaN, for which each comparison is false, is
    // refused too. For a shop [20, 5] passes, while [0, 3] and [20.5, 5] don't.
    if (!(size[0] > 0 && size[0] <= wide && size[1] > 0 && size[1] <= high))
        throw MapDecodeError(fields.at("size"), std::string(message));
    return size;
}

// The height goes last, matching the [x, y, height] order of Shop::sign and Sign::at.
VillageBook::Vec3 vec3(JSONFields& fields, std::string_view key) {
    const JSONPoint3 point = JSONValue::point3(fields.need(key), fields.at(key));
    return {point.x, point.y, point.height};
}

} // namespace

VillageBook::Shop VillageBook::shop(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Shop shop;
    shop.sign = vec3(fields, "sign");
    shop.size = size(fields, 20, 5, "[width, height], up to 20 \u00d7 5 m");
    if (const JSONValue* table = fields.value("table"))
        shop.table = vec2(JSONValue::point(*table, fields.at("table")));
    // The struct's own initialiser serves as the fallback, so a default colour is set in
    // VillageBook.hpp alone.
    shop.fill = villagereading::colour(fields, "fill", shop.fill);
    shop.text = villagereading::colour(fields, "text", shop.text);
    if (const JSONValue* fills = fields.value("fills")) {
        const std::string at = fields.at("fills");
        if (!fills->isObject()) throw MapDecodeError(at, "expected { \"material\": \"#rrggbb\" }");
        // Serves only to build member paths for messages. The loop judges each key itself, so this
        // one needs no refuseUnread.
        const JSONFields byMaterial(*fills, at);
        for (const JSONValue::Member* member : bookkit::inKeyOrder(*fills)) {
            std::string memberAt = byMaterial.at(member->key());
            // The key is judged before its colour, so an entry with both wrong is reported for its
            // material.
            if (!ModelMaterials::isBuildMaterial(member->key()))
                throw MapDecodeError(std::move(memberAt), "a building material");
            // Keys arrive in ascending order, so the end is the right hint and each insert skips
            // the search. A hint never changes what the map holds, and a repeated key would keep
            // its first colour.
            shop.fills.emplace_hint(shop.fills.end(), member->key(), hex(member->value(), memberAt));
        }
    }
    bookkit::refuseUnread(fields, "a shop (sign, size, table, fill, fills, text)");
    return shop;
}

VillageBook::Sign VillageBook::sign(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Sign sign;
    sign.text = fields.string("text");
    // Counts characters as a reader sees them, not bytes: "Café" is 4, though UTF-8 needs at least
    // 5 bytes for it.
    const std::size_t letters = graphemeCount(sign.text);
    if (letters < 1 || letters > longestSign) throw MapDecodeError(fields.at("text"), "1\u201332 characters");
    sign.sub = fields.optString("sub");
    sign.size = size(fields, 30, 10, "[width, height], up to 30 \u00d7 10 m");
    sign.at = vec3(fields, "at");
    sign.yaw = fields.number("yaw", sign.yaw);
    sign.fill = villagereading::colour(fields, "fill", sign.fill);
    sign.ink = villagereading::colour(fields, "ink", sign.ink);
    sign.neon = fields.boolean("neon", sign.neon);
    bookkit::refuseUnread(fields, "a sign (text, sub, at, yaw, size, fill, ink, neon)");
    return sign;
}

VillageBook::Town VillageBook::readTown(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Town town;
    // colours() applies its own 1–64 rule first: five colours get the message "six colours", but
    // an empty list gets "1–64 colours".
    town.colours = colours(fields.need("colours"), fields.at("colours"));
    if (town.colours.size() != townColours) throw MapDecodeError(fields.at("colours"), "six colours");
    town.below = fields.number("below");
    town.pitched = villagereading::share(fields, "pitched");
    town.pitchedBelow = fields.number("pitchedBelow", town.pitchedBelow);
    const auto height = [](double x) { return x >= 0 && x <= highestTown; };
    // Judged once all members are read, and at the town's own path since either height may be at
    // fault. A bad share in pitched is therefore reported before a below of 600.
    if (!height(town.below) || !height(town.pitchedBelow))
        throw MapDecodeError(path, "heights are 0\u2013500 m");
    bookkit::refuseUnread(fields, "the town (colours, below, pitched, pitchedBelow)");
    return town;
}

} // namespace rovancore
