// The reader and check of signs.json. Styles and areas are read in ascending order of name, so a
// file with several faults always reports the same one.
#include "RovanCore/Models/SignKit.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <array>

namespace rovancore {

namespace {

using Colour = SignKit::Colour;

// Turns the bytes of signs.json into a SignKit and holds its plates against the widths of the
// package's textures. `read` parses within the limits set here and hands the members of the top
// object to one reader each, in a fixed order that decides which fault is met first; a style goes
// through readStyle, which passes its text on to readText. A fault leaves any reader as a
// MapDecodeError with its JSON path, so no half-filled kit gets out. `check` runs `read`, then
// compares only what the file alone can't settle: whether each plate exists and is wide enough.
constexpr bookkit::BookFile file{.name = "signs.json",
                                 .maxBytes = SignKit::maxBytes,
                                 .limits = {.depth = 8, .values = 10'000, .stringBytes = 256}};

constexpr std::string_view colourRule = "a colour is \"#rrggbb\"";

// Takes the text and its path apart from any JSONFields, because readText keeps the raw text in
// `hex` and needs the same string converted.
Colour colourOf(std::string_view code, const std::string& path) {
    const std::optional<Colour> colour = ModelMaterials::colour(code);
    if (!colour) throw MapDecodeError(path, std::string(colourRule));
    return *colour;
}

// A required "#rrggbb" text.
Colour colourMember(JSONFields& fields, std::string_view key) {
    return colourOf(fields.string(key), fields.at(key));
}

// [a, b], each 0–4,096. A non-number is named at its own index; a wrong count or range at the list.
SignKit::Pair pair(const JSONValue& value, const std::string& path) {
    const std::span<const JSONValue> elements = JSONValue::array(value, path);
    std::array<double, 2> numbers{};
    // The loop runs past the second element on purpose: [1, 2, "x"] fails at index 2 for its type,
    // while [1, 2, 3] gets through and fails below for its count. Only the first two are stored,
    // so a longer list can't write outside `numbers`.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const double x = JSONValue::number(elements[i], JSONValue::elementPath(path, i));
        if (i < numbers.size()) numbers[i] = x;
    }
    // A NaN fails both comparisons, so it counts as out of range.
    const auto within = [](double x) { return x >= 0 && x <= 4096; };
    if (elements.size() != 2 || !within(numbers[0]) || !within(numbers[1]))
        throw MapDecodeError(path, "two numbers, 0\u20134,096");
    return numbers;
}

// Fields with a fallback pass the member's own initial value as the default, so the defaults live
// in SignKit::Text alone; `step` stays 4 when the file leaves it out.
SignKit::Text readText(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    SignKit::Text text;
    text.hex = fields.string("color");
    text.x = fields.number("x");
    text.y = fields.number("y");
    text.width = fields.number("width");
    text.fit = fields.number("fit");
    text.font = fields.number("font");
    text.least = fields.number("least");
    text.step = fields.number("step", text.step);
    text.color = colourOf(text.hex, fields.at("color"));
    text.align = fields.optString("align").value_or(text.align);
    text.upper = fields.boolean("upper", text.upper);
    text.nudge = fields.number("nudge", text.nudge);
    text.pad = fields.number("pad", text.pad);
    constexpr std::array<std::string_view, 3> aligns{"left", "center", "right"};
    // `!(v > 0)` refuses 0, negatives and NaN alike, where `v <= 0` would let a NaN pass.
    if (std::find(aligns.begin(), aligns.end(), text.align) == aligns.end() || !(text.font > 0) ||
        !(text.least > 0) || !(text.step > 0))
        throw MapDecodeError(fields.at("align"), "align is left, center or right; the font's sizes above 0");
    bookkit::refuseUnread(fields, "a sign's text");
    return text;
}

SignKit::Style readStyle(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    SignKit::Style style;
    style.plate = fields.string("plate");
    // Judges the form of the name only; whether the picture exists is settled in `check`, which
    // has the textures.
    if (!bookkit::isTexture(style.plate))
        throw MapDecodeError(fields.at("plate"), "a texture in textures/: name.png");
    const std::string sizePath = fields.at("size");
    // `pair` allows 0–4,096, so the narrower pixel range has to be tested after it: [2000, 64]
    // passes `pair` and is refused two lines on. The test is on the unrounded number, so 15.9 is
    // refused and 16.7 becomes 16.
    const SignKit::Pair size = pair(fields.need("size"), sizePath);
    const auto pixels = [](double x) { return x >= 16 && x <= 1024; };
    if (!pixels(size[0]) || !pixels(size[1])) throw MapDecodeError(sizePath, "16\u20131,024 pixels each way");
    // Within 16–1,024, so the conversion drops the fraction and nothing else.
    style.size = {static_cast<std::int64_t>(size[0]), static_cast<std::int64_t>(size[1])};
    style.text = readText(fields.need("text"), fields.at("text"));
    style.post = fields.number("post", style.post);
    style.above = fields.number("above", style.above);
    // Needs no further test: the range `pair` holds is the board's own, and fractions are kept.
    style.board = pair(fields.need("board"), fields.at("board"));
    bookkit::refuseUnread(fields, "a sign (plate, size, text, post, above, board)");
    return style;
}

// Writes straight into the kit, so a width or foot that the file leaves out keeps the kit's
// initial value. The colour has no such fallback once there is a post.
void readPost(const JSONValue& value, std::string path, SignKit& kit) {
    JSONFields fields(value, std::move(path));
    kit.postColor = colourMember(fields, "color");
    kit.postWidth = fields.number("width", kit.postWidth);
    if (const JSONValue* foot = fields.value("foot")) kit.foot = pair(*foot, fields.at("foot"));
    bookkit::refuseUnread(fields, "the post (color, width, foot)");
}

void readStyles(const JSONValue& value, const std::string& path, SignKit& kit) {
    if (!value.isObject()) throw MapDecodeError(path, "expected { \"style\": { \u2026 } }");
    // The count is tested before any style is read, so 33 styles are refused for their number even
    // if one of them is also faulty. An empty object passes and gives a kit without styles.
    if (value.size() > SignKit::mostStyles) throw MapDecodeError(path, "up to 32 styles");
    const JSONFields styles(value, path);
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const std::string_view name = member->key();
        std::string at = styles.at(name);
        if (!MapWad::isName(name))
            throw MapDecodeError(std::move(at), "a style's name is a name (a\u2013z 0\u20139 - _)");
        // Keys arrive in ascending order, so each belongs at the end and the hint spares a search
        // of the map. Another order would still give a correct map, only more slowly.
        kit.styles.emplace_hint(kit.styles.end(), name, readStyle(member->value(), std::move(at)));
    }
}

SignKit::Street readStreet(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    SignKit::Street street;
    street.plate = colourMember(fields, "plate");
    street.edge = colourMember(fields, "edge");
    street.ink = colourMember(fields, "ink");
    street.area = colourMember(fields, "area");
    street.corners = fields.optString("corners").value_or(street.corners);
    // The default goes through the same test, so a new default in SignKit::Street must be one of
    // these three words.
    if (street.corners != "notched" && street.corners != "round" && street.corners != "square")
        throw MapDecodeError(fields.at("corners"), "notched, round or square");
    bookkit::refuseUnread(fields, "the street plate (plate, edge, ink, area, corners)");
    return street;
}

// Counting bytes is enough here, as every character allowed takes one byte: "A12 B" passes with 5,
// while a lower-case or accented letter is refused.
bool isArea(std::string_view area) noexcept {
    return !area.empty() && area.size() <= 8 && std::all_of(area.begin(), area.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    });
}

void readAreas(const JSONValue& value, const std::string& path, SignKit& kit) {
    if (!value.isObject()) throw MapDecodeError(path, "expected { \"street\": \"area\" }");
    if (value.size() > SignKit::mostAreas) throw MapDecodeError(path, "up to 4,096 streets");
    const JSONFields areas(value, path);
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const std::string_view street = member->key();
        // The type is tested before asString takes the text, and the error names the street's own
        // entry.
        if (!member->value().isString()) throw MapDecodeError(areas.at(street), "an area is a string");
        const std::string_view area = member->value().asString();
        // Streets are counted in graphemes, not bytes, so 64 accented letters still fit although
        // they take more than 64 bytes in UTF-8.
        const std::size_t letters = graphemeCount(street);
        if (letters < 1 || letters > 64 || !isArea(area))
            throw MapDecodeError(areas.at(street), "a street's name (1\u201364 characters) and its area "
                                                   "(1\u20138 capitals, digits or spaces)");
        kit.areas.emplace_hint(kit.areas.end(), street, area);
    }
}

} // namespace

// Only "signs" is required. The kit owns its strings, so it doesn't depend on `json`, which ends
// with this call.
SignKit SignKit::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, file);
    JSONFields top(json, "");
    SignKit kit;
    if (const JSONValue* post = top.value("post")) readPost(*post, top.at("post"), kit);
    readStyles(top.need("signs"), top.at("signs"), kit);
    // Without "street" the optional stays empty, which a caller can tell from a plate with default
    // corners.
    if (const JSONValue* street = top.value("street")) kit.street = readStreet(*street, top.at("street"));
    if (const JSONValue* areas = top.value("areas")) readAreas(*areas, top.at("areas"), kit);
    bookkit::refuseUnread(top, "signs.json (post, signs, street, areas)");
    return kit;
}

SignKit SignKit::read(std::string_view data) {
    // Views the same bytes without a copy; `data` need only live until the call returns.
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

SignKit::Checked SignKit::check(std::span<const std::uint8_t> data, const Textures& textures) {
    Checked checked;
    checked.kit = bookkit::checked("signs.json", checked.issues, [&] { return read(data); });
    // Without a kit there are no styles to compare, and the failed read is already among the
    // issues.
    if (!checked.kit) return checked;
    // The map keeps the styles in ascending byte order, which is the order of their names.
    for (const auto& [name, style] : checked.kit->styles) {
        const std::string at = "signs.json signs." + name;
        const auto texture = textures.find(style.plate);
        if (texture == textures.end()) {
            checked.issues.push_back(
                MapIssue::error(at + ".plate", bookkit::quoted(style.plate) + " isn't in textures/"));
            // Without the picture there is no width to compare, so this style ends with its one
            // issue.
            continue;
        }
        // Both sides are held against the picture's width, as every peer's check does.
        const auto [w, h] = style.size;
        const std::int64_t px = texture->second;
        // For a size of [512, 640] and a picture 512 px wide, the width passes (512 < 512 is
        // false) and the height fails (512 < 640), which gives one issue. Equal is allowed.
        if (px < w || px < h)
            checked.issues.push_back(MapIssue::error(
                at + ".size", std::to_string(w) + " \u00d7 " + std::to_string(h) + " px doesn't fit in " +
                                  style.plate + ", which is " + std::to_string(px) + " px"));
    }
    return checked;
}

} // namespace rovancore
