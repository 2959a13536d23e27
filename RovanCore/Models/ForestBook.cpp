// The reader of forests.json: the document, the plants and the meadow recipe, and the weighted
// draw. The forest recipe is in ForestRecipe.cpp, the field readers both recipes use in
// ForestFields.cpp.
#include "RovanCore/Models/ForestBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ForestReading.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// Turns the bytes of forests.json into a ForestBook and draws from weighted picks. The byte form
// of read parses under these caps, tests the top-level members, then reads plants, forests and
// meadows in that order. That order is needed because recipes look plant names up in book.plants,
// which is handed by reference to each recipe reader and has to be complete by then. The first
// fault leaves as a MapDecodeError and the half-filled book goes with it.
constexpr bookkit::BookFile file{.name = "forests.json",
                                 .maxBytes = ForestBook::maxBytes,
                                 .limits = {.depth = 12, .values = 50'000, .stringBytes = 256}};

// The refusal in read spells this number out in its text, so the two change together; the same
// holds for mostBlooms and the message in meadow.
constexpr std::size_t mostPlants = 128;
constexpr std::size_t mostBlooms = 16;

const std::string recipesShape = "expected { \"temperate\": { \u2026 }, \u2026 }";

// The name is tested before the value is opened, so a bad name is reported ahead of a value that
// is no object.
ForestBook::Plant readPlant(std::string_view name, const JSONValue& value, const std::string& path) {
    if (!MapWad::isName(name))
        throw MapDecodeError(path, "a plant's name is 1\u201364 of a\u2013z 0\u20139 - _");
    JSONFields fields(value, path);
    ForestBook::Plant plant;
    plant.model = fields.string("model");
    if (!MapProps::validRef(plant.model))
        throw MapDecodeError(fields.at("model"), "a model is its name (\"forest-beech\") or \"base:<name>\"");
    // The field carries an underscore because `or` is an operator token in C++.
    plant.or_ = fields.optString("or");
    if (plant.or_ && !MapProps::validRef(*plant.or_))
        throw MapDecodeError(fields.at("or"), "a model is its name (\"broadleaf-tree\") or \"base:<name>\"");
    if (const JSONValue* height = fields.value("height")) {
        const double metres = JSONValue::number(*height, fields.at("height"));
        // Tested on the double, before narrowing: 120.000001 is refused here, though as a float it
        // would round to 120. The negated form also turns away a NaN.
        if (!(metres >= 0.05 && metres <= 120))
            throw MapDecodeError(fields.at("height"), "height is 0.05\u2013120 m");
        plant.height = static_cast<float>(metres);
    }
    // Has to follow the last read, since a member not asked for by then counts as a stray one.
    bookkit::refuseUnread(fields, "a plant (model, or, height)");
    return plant;
}

// The plant's name is resolved first, so an unknown plant is reported ahead of a bad weight or
// palette.
ForestBook::Bloom bloom(const JSONValue& value, const std::string& path, const ForestBook::Plants& plants) {
    forestreading::RecipeFields fields(value, path, plants);
    ForestBook::Bloom bloom;
    bloom.plant = fields.plant("plant");
    bloom.weight = fields.number("weight", 0.001, 1000, 1);
    bloom.palettes = fields.palettes();
    fields.done("plant, weight, palettes");
    return bloom;
}

// Each recipe of "forests" or "meadows", in ascending order of key: the key must be a flavour
// (else "a forest is for a flavour: mediterranean, …"), the value is read by `read`.
template <class Recipe, class Read>
std::map<std::string, Recipe, std::less<>> readRecipes(const JSONValue& recipes, const JSONFields& top,
                                                       std::string_view member, std::string_view what,
                                                       const ForestBook::Plants& plants, Read read) {
    // Used just to build the paths of the entries; the values themselves come from the ordered
    // list below.
    const JSONFields entries(recipes, top.at(member));
    std::map<std::string, Recipe, std::less<>> out;
    for (const JSONValue::Member* entry : bookkit::inKeyOrder(recipes)) {
        std::string path = entries.at(entry->key());
        if (std::ranges::find(ForestBook::flavours, entry->key()) == ForestBook::flavours.end())
            throw MapDecodeError(std::move(path), std::string(what) + " is for a flavour: " +
                                                      themereading::joined(ForestBook::flavours));
        // Keys arrive in ascending order, so the end is the right hint for each insertion. In
        // another order the map would still be correct, but the hint would be of no use.
        out.emplace_hint(out.end(), entry->key(), read(entry->value(), path, plants));
    }
    return out;
}

} // namespace

ForestBook ForestBook::read(std::span<const std::uint8_t> data) {
    // The references and pointers taken below point into this document, so it has to stay alive
    // until the last recipe is read.
    const JSONValue document = bookkit::parse(data, file);
    JSONFields top(document, "");
    const JSONValue& plants = top.need("plants");
    if (!plants.isObject() || plants.size() < 1 || plants.size() > mostPlants)
        throw MapDecodeError(top.at("plants"),
                             "expected 1\u2013128 plants { \"name\": { \"model\": \u2026 } }");
    const JSONValue& forests = top.need("forests");
    if (!forests.isObject() || forests.size() == 0) throw MapDecodeError(top.at("forests"), recipesShape);
    const JSONValue* meadows = top.value("meadows");
    // Unlike forests, meadows may be left out or be an empty object; either way book.meadows ends
    // up empty.
    if (meadows && !meadows->isObject()) throw MapDecodeError(top.at("meadows"), recipesShape);
    bookkit::refuseUnread(top, "forests.json (plants, forests, meadows)");

    ForestBook book;
    const JSONFields plantFields(plants, top.at("plants"));
    for (const JSONValue::Member* entry : bookkit::inKeyOrder(plants))
        book.plants.emplace_hint(book.plants.end(), entry->key(),
                                 readPlant(entry->key(), entry->value(), plantFields.at(entry->key())));
    // `forest` here is the static member function, called once for each flavour with the finished
    // plants.
    book.forests = readRecipes<Forest>(forests, top, "forests", "a forest", book.plants, forest);
    if (meadows)
        book.meadows = readRecipes<Meadow>(*meadows, top, "meadows", "a meadow", book.plants, meadow);
    return book;
}

// Views the same bytes as unsigned ones without a copy; the view is needed no longer than this
// call.
ForestBook ForestBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

ForestBook::Meadow ForestBook::meadow(const JSONValue& value, const std::string& path, const Plants& plants) {
    forestreading::RecipeFields fields(value, path, plants);
    Meadow meadow;
    meadow.reach = fields.number("reach", 1, 200);
    // A fourth argument is the value of an absent member, so "from" may be left out while "reach"
    // and "spacing" are required.
    meadow.from = fields.number("from", 0, 50, 1.2);
    meadow.spacing = fields.number("spacing", 0.4, 20);
    meadow.fill = fields.number("fill", 0, 1);
    meadow.fade = fields.number("fade", 0, 1, 0);
    meadow.grass = fields.grass("grass");
    meadow.size = fields.range("size", 0.05, 5, Range{0.8f, 1.2f});
    meadow.tone = fields.range("tone", 0.2, 2, Range{0.85f, 1.15f});
    meadow.clumps = fields.number("clumps", 0, 100, 0);
    meadow.tufts = fields.whole("tufts", 1, 6, 1);

    // The nested object has its own record of members read, hence its own done below, which
    // reports a stray flower member before "contact" is looked at.
    forestreading::RecipeFields flowers = fields.object("flowers");
    // Every kind is read before the count is tested: with 17 kinds and a fault in the third, the
    // third is what gets reported.
    meadow.blooms = flowers.list(
        "kinds", [&plants](const JSONValue& kind, const std::string& at) { return bloom(kind, at, plants); });
    if (meadow.blooms.empty() || meadow.blooms.size() > mostBlooms)
        throw MapDecodeError(flowers.at("kinds"), "1\u201316 kinds");
    meadow.stems = flowers.whole("stems", 1, 8, 1);
    meadow.drifts = flowers.number("drifts", 2, 500);
    meadow.cover = flowers.number("cover", 0, 1);
    meadow.share = flowers.number("share", 0, 1);
    meadow.dotted = flowers.number("dotted", 0, 1, 0);
    flowers.done("drifts, cover, share, stems, dotted, kinds");

    meadow.contact = fields.contact();
    fields.done("reach, from, spacing, fill, fade, grass, size, tone, clumps, tufts, flowers, contact");
    return meadow;
}

std::optional<std::string_view> ForestBook::Pick::choose(std::span<const Pick> picks, float r) noexcept {
    if (picks.empty()) return std::nullopt;
    float total = 0;
    for (const Pick& pick : picks)
        total += pick.weight;
    // Negated so that a NaN total gives none as well.
    if (!(total > 0)) return std::nullopt;
    float x = r * total;
    for (const Pick& pick : picks) {
        x -= pick.weight;
        // Strictly below zero, so a value on the border between two picks belongs to the later
        // one.
        if (x < 0) return pick.name;
    }
    // r ≥ 1, or rounding left a sliver of the total.
    return picks.back().name;
}

} // namespace rovancore
