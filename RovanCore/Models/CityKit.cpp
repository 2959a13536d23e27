// The reader, look-ups and check of city-kit.json. The named maps are read in ascending order of
// name, so a file with several faults always reports the same one.
#include "RovanCore/Models/CityKit.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Colour = CityKit::Colour;

// The parse limits do the work of counts too: this reader sets no count of its own for colours,
// numbers, parts, traffic, trees, bridges or palettes, so the byte cap and the 50,000 values are
// what bound them.
constexpr bookkit::BookFile cityFile{.name = CityKit::entry,
                                     .maxBytes = CityKit::maxBytes,
                                     .limits = {.depth = 8, .values = 50'000, .stringBytes = 256}};

// These counts are spelled out again in the refusals below ("1–64 styles"), so a changed constant
// needs its message changed too.
constexpr std::size_t mostStyles = 64;
constexpr std::size_t mostColours = 16;  // a style's
constexpr std::size_t mostEntries = 256; // a palette's
constexpr std::size_t mostTexts = 8;     // a palette entry's
// Measured in bytes, so a text of accented letters reaches it before 64 characters.
constexpr std::size_t longestText = 64;
constexpr double largestNumber = 10'000;

constexpr std::string_view colourRule = "a colour is \"#rrggbb\"";
constexpr std::string_view nameRule = "a name is 1\u201364 letters, digits, dots and hyphens";

// Compares plain ASCII ranges, so the answer doesn't depend on the locale, and bytes equal
// characters. "parade.depth.min" passes; an empty name, a space or an underscore fails.
bool isKitName(std::string_view name) noexcept {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-';
    });
}

// Takes a value and its path like the other readers here, so it serves both as a list's element
// reader and as a named map's entry reader.
Colour colourOf(const JSONValue& value, const std::string& path) {
    const std::optional<Colour> colour = ModelMaterials::colour(JSONValue::string(value, path));
    if (!colour) throw MapDecodeError(path, std::string(colourRule));
    return *colour;
}

// A map member of kit names: `shape` when it isn't an object; each entry read by
// `readEntry(value, path)` in ascending order of name.
template <class ReadEntry>
auto namedMap(JSONFields& top, std::string_view key, std::string_view shape, ReadEntry&& readEntry) {
    // The value type follows from what `readEntry` returns: colours from colourOf, strings from
    // modelRef. std::less<> lets the look-ups search by string_view without building a string.
    std::map<std::string, std::invoke_result_t<ReadEntry&, const JSONValue&, const std::string&>, std::less<>>
        out;
    const JSONValue* value = top.value(key);
    // A missing member is an empty map, not a fault. For "numbers" that still fails later when a
    // style asks for measures.
    if (!value) return out;
    const std::string path = top.at(key);
    if (!value->isObject()) throw MapDecodeError(path, std::string(shape));
    const JSONFields entries(*value, path);
    for (const JSONValue::Member* member : bookkit::inKeyOrder(*value)) {
        std::string at = entries.at(member->key());
        // The name is tested before its value is read, so an entry with both wrong is refused for
        // its name.
        if (!isKitName(member->key())) throw MapDecodeError(std::move(at), std::string(nameRule));
        // Ascending order makes the end the right hint, which keeps the insertions cheap. A name
        // already in the map would keep its first value.
        out.emplace_hint(out.end(), member->key(), readEntry(member->value(), at));
    }
    return out;
}

// Tests the form of the reference. Whether the package has the model is a question for the check,
// once the whole kit is read.
std::string modelRef(const JSONValue& value, const std::string& path) {
    std::string ref = JSONValue::string(value, path);
    if (!MapProps::validRef(ref)) throw MapDecodeError(path, "a model is its name, or \"library:name\"");
    return ref;
}

// A missing colour gives none; one that is there but malformed is refused, not dropped.
std::optional<Colour> optColour(JSONFields& fields, std::string_view key) {
    const JSONValue* value = fields.value(key);
    if (!value) return std::nullopt;
    return colourOf(*value, fields.at(key));
}

CityKit::Style readStyle(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    CityKit::Style style;
    style.name = fields.string("name");
    style.colors = JSONValue::list(fields.need("colors"), fields.at("colors"), colourOf);
    // The fallbacks are taken from the fresh style, so the defaults stand in one place, the
    // struct's initial values.
    style.windows = fields.boolean("windows", style.windows);
    style.roof = optColour(fields, "roof");
    style.slate = optColour(fields, "slate");
    style.parades = fields.boolean("parades", style.parades);
    style.period = fields.boolean("period", style.period);
    // The count is tested after the other members are read, so a style with no colours and a
    // malformed roof is refused for the roof.
    if (style.colors.empty() || style.colors.size() > mostColours)
        throw MapDecodeError(fields.at("colors"), "1\u201316 colours");
    // Stays last: a member not read by now counts as unknown. A new member has to be read above
    // this and added to the text.
    bookkit::refuseUnread(fields, "a style (name, colors, windows, roof, slate, parades, period)");
    return style;
}

CityKit::Tree readTree(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    CityKit::Tree tree;
    tree.model = fields.string("model");
    // Tests the name's form; the check looks up parts and traffic, not trees.
    if (!MapWad::isName(tree.model))
        throw MapDecodeError(fields.at("model"), "one of the base's trees, by name");
    if (const JSONValue* tint = fields.value("tint")) {
        const std::string at = fields.at("tint");
        const std::vector<double> factors = JSONValue::list(*tint, at, &JSONValue::number);
        // The count has to hold before the copy below, which writes one element of the fixed
        // three-float array per factor. Without a tint the factors stay 1, 1, 1.
        if (factors.size() != tree.tint.size() ||
            !std::all_of(factors.begin(), factors.end(), [](double x) { return x >= 0 && x <= 4; }))
            throw MapDecodeError(at, "three numbers, 0\u20134");
        std::transform(factors.begin(), factors.end(), tree.tint.begin(),
                       [](double x) { return static_cast<float>(x); });
    }
    bookkit::refuseUnread(fields, "a tree (model, tint)");
    return tree;
}

CityKit::Bridge readBridge(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    CityKit::Bridge bridge;
    bridge.name = fields.string("name");
    // Tested as the float it is kept as.
    bridge.half = bookkit::asFloat(fields.number("half"));
    // Counts graphemes, not bytes: an "e" with a combining accent is one of the 64.
    const std::size_t letters = graphemeCount(bridge.name);
    // The range is written as a test to pass and then negated, so a NaN is refused as well. Since
    // the float is tested, 100.000001 rounds to 100 and passes.
    if (letters < 1 || letters > 64 || !(bridge.half >= 0 && bridge.half <= 100))
        throw MapDecodeError(path, "a name, and a half width of 0\u2013100 m");
    bookkit::refuseUnread(fields, "a bridge (name, half)");
    return bridge;
}

CityKit::Palette readPalette(const JSONValue& value, const std::string& path) {
    CityKit::Palette palette =
        JSONValue::list(value, path, [](const JSONValue& entry, const std::string& at) {
            return JSONValue::list(entry, at, &JSONValue::string);
        });
    const auto short_ = [](const std::string& text) { return !text.empty() && text.size() <= longestText; };
    // A palette without entries passes; an entry without texts, or with an empty text, doesn't.
    if (palette.size() > mostEntries || !std::all_of(palette.begin(), palette.end(), [&](const auto& entry) {
            return !entry.empty() && entry.size() <= mostTexts &&
                   std::all_of(entry.begin(), entry.end(), short_);
        }))
        throw MapDecodeError(path, "up to 256 entries of 1\u20138 short strings");
    // Colours are tested here but kept as text: "#ff8800" stays a string in the palette. The
    // refusal carries the palette's path and quotes the text to find it by.
    for (const std::vector<std::string>& entry : palette)
        for (const std::string& text : entry)
            if (text.starts_with('#') && !ModelMaterials::colour(text))
                throw MapDecodeError(path, text + " isn't a colour");
    return palette;
}

// Every measure of `names` that a style asks for, in list order.
template <std::size_t count>
void needMeasures(const CityKit& kit, const std::array<std::string_view, count>& names, std::string_view what,
                  const std::string& path) {
    // Stops at the first missing name, so the arrays' order decides which one is reported.
    for (const std::string_view name : names)
        if (!kit.numbers.contains(name))
            throw MapDecodeError(path, "a kit with " + std::string(what) +
                                           " gives their measures: " + std::string(name) + " is missing");
}

} // namespace

CityKit::Colour CityKit::c(std::string_view name) const {
    const auto found = colours.find(name);
    return found != colours.end() ? found->second : Atmosphere::lin(0x808080, 1);
}

CityKit::Colour CityKit::c(std::string_view name, float factor) const {
    // An unknown name gives the grey, scaled as well. Nothing is clamped: a channel of 0.8 times
    // 1.5 comes out as 1.2.
    const Colour colour = c(name);
    return {colour.x * factor, colour.y * factor, colour.z * factor};
}

float CityKit::n(std::string_view name, float fallback) const {
    // The fallback answers for a missing name alone; a measure stored as 0 is returned as 0.
    const auto found = numbers.find(name);
    return found != numbers.end() ? found->second : fallback;
}

const CityKit::Style* CityKit::style(std::int64_t index) const noexcept {
    if (styles.empty()) return nullptr;
    // The empty list is handled first because clamping needs a last index of at least 0. With
    // three styles, -5 picks the first and 7 the third. The pointer goes stale when `styles` is
    // reallocated.
    const auto last = static_cast<std::int64_t>(styles.size()) - 1;
    return &styles[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, last))];
}

CityKit CityKit::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, cityFile);
    JSONFields top(json, "");
    CityKit kit;
    // The order of reading decides which fault is reported first. Styles and numbers also have to
    // be read before the measures test, which compares the two.
    kit.styles = top.list("styles", readStyle);
    if (kit.styles.empty() || kit.styles.size() > mostStyles)
        throw MapDecodeError(top.at("styles"), "1\u201364 styles");
    kit.colours = namedMap(top, "colours", "expected { \"name\": \"#rrggbb\" }", colourOf);
    kit.numbers = namedMap(top, "numbers", "expected { \"name\": number }",
                           [](const JSONValue& value, const std::string& path) {
                               const double x = JSONValue::number(value, path);
                               // Tested on the 64-bit value, either sign; a NaN fails the
                               // comparison and is refused.
                               if (!(std::fabs(x) <= largestNumber))
                                   throw MapDecodeError(path, "a number within \u00b110,000");
                               return static_cast<float>(x);
                           });
    // Takes a pointer to one of the style's flags, so one search serves both. A single style with
    // the flag set makes its measures compulsory for the kit.
    const auto any = [&](bool Style::*flag) {
        return std::any_of(kit.styles.begin(), kit.styles.end(),
                           [&](const Style& style) { return style.*flag; });
    };
    if (any(&Style::parades)) needMeasures(kit, paradeNumbers, "parades", top.at("numbers"));
    if (any(&Style::period)) needMeasures(kit, periodNumbers, "period blocks", top.at("numbers"));
    kit.parts = namedMap(top, "parts", "expected { \"name\": \"model\" }", modelRef);
    kit.traffic = namedMap(top, "traffic", "expected { \"name\": \"model\" }", modelRef);
    kit.trees = top.optList("trees", readTree);
    kit.bridges = top.optList("bridges", readBridge);
    kit.palettes =
        namedMap(top, "palettes", "expected { \"name\": [[\"#rrggbb\", \u2026], \u2026] }", readPalette);
    bookkit::refuseUnread(
        top, "city-kit.json (styles, colours, numbers, parts, trees, traffic, bridges, palettes)");
    return kit;
}

CityKit CityKit::read(std::string_view data) {
    // Views the same bytes without copying them.
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

CityKit::Checked CityKit::check(std::span<const std::uint8_t> data, const Models& models) {
    Checked checked;
    checked.kit = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    // Without a kit there are no references to look up, so the read's fault is the whole result.
    if (!checked.kit) return checked;
    const auto hold = [&](const std::map<std::string, std::string, std::less<>>& refs,
                          std::string_view member, bool plants) {
        // The map keeps its names in ascending byte order.
        for (const auto& [name, ref] : refs) {
            if (!bookkit::lacksModel(ref, models)) continue;
            // Plant parts are excused among the parts but not in traffic, where the same name
            // would be reported.
            if (plants && std::find(plantParts.begin(), plantParts.end(), name) != plantParts.end()) continue;
            // A part "bench" whose model is missing is reported under "city-kit.json parts.bench".
            checked.issues.push_back(MapIssue::error(
                std::string(entry) + " " + std::string(member) + "." + name, bookkit::notInModels(ref)));
        }
    };
    hold(checked.kit->parts, "parts", true);
    hold(checked.kit->traffic, "traffic", false);
    return checked;
}

} // namespace rovancore
