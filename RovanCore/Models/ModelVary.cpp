/*
 * Reads a "vary" object strictly into a ModelVary, then draws single copies from it. read looks up
 * scale and tint, hands them to readRange and readPalette, and calls refuseUnread last, once both
 * members have been asked for. A missing member leaves its field empty. draw works on the finished
 * value alone: it walks the tint map in key order, and that fixed order is what ties each
 * generator step to the same material on each run.
 */
#include "RovanCore/Models/ModelVary.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <span>

namespace rovancore {

namespace {

// A bad colour is reported at the material, not at its place in the palette.
std::vector<ModelVary::Colour> readPalette(const JSONValue& value, const std::string& path) {
    // The count is settled before reserve, so a huge array costs no memory.
    if (!value.isArray() || value.size() < 1 || value.size() > ModelVary::largestPalette)
        throw MapDecodeError(path, "a palette is 1\u201364 colours, \"#rrggbb\"");
    std::vector<ModelVary::Colour> palette;
    palette.reserve(value.size());
    for (const JSONValue& code : value.elements()) {
        const std::optional<ModelVary::Colour> colour =
            code.isString() ? ModelMaterials::colour(code.asString()) : std::nullopt;
        if (!colour) throw MapDecodeError(path, "a colour is \"#rrggbb\"");
        palette.push_back(*colour);
    }
    return palette;
}

} // namespace

ModelVary::Range ModelVary::readRange(const JSONValue& value, const std::string& path, double low,
                                      double high) {
    // The message is a temporary that lives until the call returns, so the string_view taken of it
    // stays valid throughout.
    return readRange(value, path, low, high,
                     "scale is [smallest, largest], each " + bookkit::bounds(low, high));
}

ModelVary::Range ModelVary::readRange(const JSONValue& value, const std::string& path, double low,
                                      double high, std::string_view message) {
    const auto refuse = [&] { return MapDecodeError(path, std::string(message)); };
    if (!value.isArray() || value.size() != 2) throw refuse();
    const std::span<const JSONValue> pair = value.elements();
    if (!pair[0].isNumber() || !pair[1].isNumber()) throw refuse();
    const double smallest = pair[0].asDouble();
    const double largest = pair[1].asDouble();
    // Stated as what must hold and then negated, so a NaN is refused too. For 0.1–10, [0.5, 2]
    // passes, [0.05, 1] fails the first test and [2, 0.5] the last.
    if (!(smallest >= low && largest <= high && smallest <= largest)) throw refuse();
    return {static_cast<float>(smallest), static_cast<float>(largest)};
}

ModelVary ModelVary::read(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    ModelVary vary;
    if (const JSONValue* scale = fields.value("scale"))
        vary.scale = readRange(*scale, fields.at("scale"), smallestScale, largestScale);
    if (const JSONValue* tint = fields.value("tint")) {
        // Moved either into the error or into materials, and not used after that.
        std::string at = fields.at("tint");
        if (!tint->isObject())
            throw MapDecodeError(std::move(at), "tint is { \"material\": [\"#rrggbb\", \u2026] }");
        const JSONFields materials(*tint, std::move(at));
        for (const JSONValue::Member* member : bookkit::inKeyOrder(*tint)) {
            const std::string_view material = member->key();
            std::string memberPath = materials.at(material);
            if (!ModelMaterials::isTint(material))
                throw MapDecodeError(std::move(memberPath), "only tint materials (kit, accent, skin, hair, "
                                                            "clothes, paint, and those with a -word) vary");
            // Keys arrive in ascending order, so each new entry belongs at the end and the hint
            // spares a search.
            vary.tint.emplace_hint(vary.tint.end(), material, readPalette(member->value(), memberPath));
        }
    }
    bookkit::refuseUnread(fields, "vary (scale, tint)");
    return vary;
}

ModelVary::Copy ModelVary::draw(SeededRNG& rng) const {
    Copy copy;
    if (scale)
        copy.scale = scale->smallest == scale->largest
                         ? scale->smallest
                         : rng.uniformClosedFloat(scale->smallest, scale->largest);
    // The map holds the materials in ascending byte order, which is the order of their characters.
    for (const auto& [material, palette] : tint) {
        // read refuses an empty palette, but a ModelVary filled in by code may hold one; its
        // material gets no tint and no index is drawn from zero colours.
        if (palette.empty()) continue;
        const std::size_t i = palette.size() == 1 ? 0 : rng.index(palette.size());
        copy.tints.emplace_hint(copy.tints.end(), material, palette[i]);
    }
    return copy;
}

} // namespace rovancore
