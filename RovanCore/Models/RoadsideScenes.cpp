// The readers of one kind of roadside scene (its line, variants and arms), the field readers the
// whole roadside book shares, and the choice of a scene's variant for a place.
#include "RovanCore/Models/RoadsideBook.hpp"

#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

// An empty list means no restriction. The item may have another type than the elements, so a
// flavour given as a view is compared with stored strings without a copy.
template <class List, class Item> bool openOrHolds(const List& list, const Item& item) {
    return list.empty() || std::find(list.begin(), list.end(), item) != list.end();
}

// Both ends count. A NaN makes the comparisons false and so lies within no range, which the
// callers' negated tests rely on to refuse it.
bool within(double x, double low, double high) {
    return x >= low && x <= high;
}

RoadsideBook::Line readLine(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    RoadsideBook::Line line;
    // The five numbers read through `positive` are required, and a bad one is reported at its own
    // member. The four after them may be left out and are then 0.
    line.from = RoadsideBook::positive(fields, "from", 2000);
    line.to = RoadsideBook::positive(fields, "to", 2000);
    line.every = RoadsideBook::positive(fields, "every", 500);
    line.clear = RoadsideBook::positive(fields, "clear", 500);
    line.margin = RoadsideBook::positive(fields, "margin", 500);
    // No bounds are tested yet for these four; the joint rule below does that and reports a breach
    // at "every", whichever number is at fault. It also catches what `positive` lets through:
    // every 0.5, or from 300 with to 200.
    line.bend = fields.number("bend", 0);
    line.block = fields.number("block", 0);
    line.climb = fields.number("climb", 0);
    line.climbAt = fields.number("climbAt", 0);
    if (const JSONValue* end = fields.value("end")) line.end = JSONValue::point(*end, fields.at("end"));
    // One rule over the whole line, as authors have always been told it; the climb's bound holds
    // though the message leaves it out.
    if (!(line.every >= 1 && within(line.bend, 0, 100'000) && within(line.block, 0, 500) &&
          within(line.climb, -1000, 1000) && within(line.climbAt, 0, 2000) && line.from <= line.to))
        throw MapDecodeError(fields.at("every"),
                             "every at least 1 m, from up to to, bend 0\u2013100,000, block 0\u2013500, "
                             "climbAt 0\u20132,000");
    // Reached after "end" has been asked for as well. A new member of a line has to be read above
    // this call and added to the message.
    bookkit::refuseUnread(fields,
                          "a line (from, to, every, clear, margin, bend, block, climb, climbAt, end)");
    return line;
}

std::map<std::string, std::vector<RoadsideBook::Colour>, std::less<>> readTints(const JSONValue& value,
                                                                                std::string path) {
    if (!value.isObject())
        throw MapDecodeError(std::move(path), "tints is { \"paint\": [\"#rrggbb\", \u2026] }");
    const JSONFields materials(value, std::move(path));
    std::map<std::string, std::vector<RoadsideBook::Colour>, std::less<>> tints;
    // The readings in key order fix which faulty material is reported and suit the hint at the end
    // of the map, which compares its keys as text.
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const std::string_view material = member->key();
        const std::string at = materials.at(material);
        // The material is judged before its colours, so a wrong name is reported even when its
        // list is faulty too.
        if (!ModelMaterials::isTint(material)) throw MapDecodeError(at, "only tint materials");
        tints.emplace_hint(
            tints.end(), material,
            JSONValue::list(member->value(), at, [](const JSONValue& code, const std::string& p) {
                // Two faults are told apart here: an element that isn't a text is refused by
                // JSONValue::string, and a text that isn't a colour by the test below. Both carry
                // the element's own path.
                const std::optional<RoadsideBook::Colour> colour =
                    ModelMaterials::colour(JSONValue::string(code, p));
                if (!colour) throw MapDecodeError(p, "a colour is \"#rrggbb\"");
                return *colour;
            }));
    }
    return tints;
}

RoadsideBook::Arms readArms(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    RoadsideBook::Arms arms;
    arms.model = JSONValue::string(fields.need("model"), fields.at("model"));
    if (!MapProps::validRef(arms.model))
        throw MapDecodeError(fields.at("model"), "a model is its name in models/ or \"base:<name>\"");
    arms.first = RoadsideBook::positive(fields, "first", 50);
    arms.step = RoadsideBook::positive(fields, "step", 10);
    // An absent "most" falls back to the struct's 4, which passes the bounds below like a number
    // from the file.
    arms.most = fields.optInteger("most").value_or(arms.most);
    if (arms.most < 1 || arms.most > 8) throw MapDecodeError(fields.at("most"), "most is 1\u20138 arms");
    if (const JSONValue* tints = fields.value("tints")) arms.tints = readTints(*tints, fields.at("tints"));
    bookkit::refuseUnread(fields, "arms (model, first, step, most, tints)");
    return arms;
}

// The list of the nine country words in case order, as the messages give it.
const std::string& countryWords() {
    // Built on the first call and kept for the program's life, so returning a reference is sound.
    // The language makes the initialisation of a local static happen once even when threads meet
    // here.
    static const std::string words = [] {
        std::string out;
        for (const Biome biome : allBiomes) {
            // The separator goes in before every word but the first, so the list neither starts
            // nor ends with a comma.
            if (!out.empty()) out += ", ";
            out += fileName(biome);
        }
        return out;
    }();
    return words;
}

} // namespace

std::string_view RoadsideBook::rawValue(Side side) noexcept {
    // There is no default label, so compilers that warn about unhandled cases can point out a new
    // one. The return after the switch serves a value outside the enumeration.
    switch (side) {
    case Side::either:
        return "either";
    case Side::sea:
        return "sea";
    case Side::inland:
        return "inland";
    case Side::uphill:
        return "uphill";
    case Side::downhill:
        return "downhill";
    }
    return "either";
}

std::optional<RoadsideBook::Side> RoadsideBook::side(std::string_view raw) noexcept {
    // Tries the words that rawValue gives, so reading and writing share one spelling. A new side
    // must also join allSides, or its word will not be recognised.
    for (const Side side : allSides)
        if (rawValue(side) == raw) return side;
    return std::nullopt;
}

std::string_view RoadsideBook::rawValue(Water water) noexcept {
    // Everything but lake comes out as "sea", so a third kind of water would need its own branch
    // here and its own line in the reader below.
    return water == Water::lake ? "lake" : "sea";
}

std::optional<RoadsideBook::Water> RoadsideBook::water(std::string_view raw) noexcept {
    if (raw == "sea") return Water::sea;
    if (raw == "lake") return Water::lake;
    return std::nullopt;
}

// Despite the name, 0 is accepted; a caller that needs more tests it afterwards, as `scene` does
// for the radius and readLine for "every". An absent member is a fault, unlike with the readers
// that take a default.
double RoadsideBook::positive(JSONFields& fields, std::string_view key, double most) {
    const double x = JSONValue::number(fields.need(key), fields.at(key));
    if (!(std::isfinite(x) && within(x, 0, most)))
        throw MapDecodeError(fields.at(key), bookkit::bounds(0, most));
    return x;
}

RoadsideBook::Range RoadsideBook::range(const JSONValue& value, const std::string& path) {
    // x is the least and y the most. Equal ends pass, so [5, 5] is a fixed distance, while [8, 3]
    // is refused. Testing only y against 1,000 is enough, as x is at most y.
    const JSONPoint pair = JSONValue::point(value, path);
    if (!(std::isfinite(pair.x) && std::isfinite(pair.y) && pair.x >= 0 && pair.x <= pair.y &&
          pair.y <= 1000))
        throw MapDecodeError(path, "[least, most] metres, 0\u20131,000");
    return {pair.x, pair.y};
}

Biome RoadsideBook::biome(std::string_view word, const std::string& path) {
    // The throwing form of the look-up: the caller passes the path of the word itself, so the
    // message lands on the element or key that was misspelt.
    if (const std::optional<Biome> biome = biomeFromFileName(word)) return *biome;
    throw MapDecodeError(path, "a country is one of " + countryWords());
}

const RoadsideBook::Words& RoadsideBook::flavours() {
    return MapValidation::flavours();
}

std::vector<std::string> RoadsideBook::flavourList(JSONFields& fields, std::string_view key) {
    // The words stay in file order and repeats are kept, as matching only asks whether a word is
    // present. An absent list comes back empty, which variants and decks take as any flavour.
    std::vector<std::string> words = fields.strings(key);
    for (std::size_t i = 0; i < words.size(); ++i)
        if (!flavours().contains(words[i]))
            // The set keeps its words sorted, which is the order the message lists them in.
            throw MapDecodeError(JSONValue::elementPath(fields.at(key), i),
                                 "a flavour is one of " + themereading::joined(flavours()));
    return words;
}

RoadsideBook::Variant RoadsideBook::variant(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Variant out;
    out.flavours = flavourList(fields, "flavour");
    const std::vector<std::string> countries = fields.strings("biome");
    // No test for an empty list follows, because a variant without countries fits them all.
    for (std::size_t i = 0; i < countries.size(); ++i)
        out.biomes.push_back(biome(countries[i], JSONValue::elementPath(fields.at("biome"), i)));
    if (const JSONValue* snowy = fields.value("snowy"))
        out.snowy = JSONValue::boolean(*snowy, fields.at("snowy"));
    // Scenes are required in effect: an absent list reads as empty and is refused below. A bad
    // name is reported at the whole list, not at its element, since one test covers count and
    // names.
    out.scenes = fields.strings("scenes");
    if (out.scenes.empty() || out.scenes.size() > mostSceneFiles ||
        !std::all_of(out.scenes.begin(), out.scenes.end(),
                     [](const std::string& name) { return MapWad::isName(name); }))
        throw MapDecodeError(fields.at("scenes"), "1\u201364 scenes, each its name in scenes/");
    // Absent keeps the struct's 1. The exact comparison below is sound, since 1 and -1 have exact
    // doubles; 0.999 is refused and not rounded.
    out.curve = fields.number("curve", out.curve);
    if (out.curve != 1 && out.curve != -1) throw MapDecodeError(fields.at("curve"), "curve is 1 or -1");
    if (const JSONValue* arms = fields.value("arms")) out.arms = readArms(*arms, fields.at("arms"));
    bookkit::refuseUnread(fields, "a variant (flavour, biome, snowy, scenes, curve, arms)");
    return out;
}

RoadsideBook::Scene RoadsideBook::scene(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Scene out;
    // `positive` admits 0 to 200, and the next test cuts off the low end. That bound is exclusive:
    // a radius of exactly 0.1 is refused, 0.2 passes.
    out.radius = positive(fields, "radius", 200);
    if (!(out.radius > 0.1)) throw MapDecodeError(fields.at("radius"), "radius is 0.1\u2013200 m");
    out.setback = range(fields.need("setback"), fields.at("setback"));
    out.rise = positive(fields, "rise", 1000);
    out.step = positive(fields, "step", 1000);
    // Without the member the side stays `either`. A word that is present must be known; it never
    // falls back to the default.
    if (const std::optional<std::string> word = fields.optString("side")) {
        const std::optional<Side> found = side(*word);
        if (!found)
            throw MapDecodeError(fields.at("side"), "side is either, sea, inland, uphill or downhill");
        out.side = *found;
    }
    out.anySide = fields.boolean("anySide", false);
    out.beach = fields.boolean("beach", false);
    out.straight = bookkit::number(fields, "straight", 0, 0, 200, "straight is 0\u2013200 m");
    out.big = fields.boolean("big", false);
    if (const std::optional<std::string> word = fields.optString("water")) {
        // The result is stored before it is tested. That does no harm, as the throw below drops
        // the whole unfinished scene.
        out.water = water(*word);
        if (!out.water) throw MapDecodeError(fields.at("water"), "water is sea or lake");
    }
    // This and aboveRoad have no bounds here, and absence is kept apart from 0 by the optional, so
    // a reader of the scene can tell "no limit given" from a limit of 0.
    if (const JSONValue* slope = fields.value("slopeAbove"))
        out.slopeAbove = JSONValue::number(*slope, fields.at("slopeAbove"));
    if (const JSONValue* above = fields.value("aboveRoad"))
        out.aboveRoad = JSONValue::number(*above, fields.at("aboveRoad"));
    out.landmarks =
        bookkit::number(fields, "landmarks", out.landmarks, 0, 5000, "landmarks is 0\u20135,000 m");
    if (const JSONValue* line = fields.value("line")) out.line = readLine(*line, fields.at("line"));
    // Every variant is read before the count is tested, so with 65 variants of which one is
    // faulty, the faulty one is reported and not the count.
    out.variants = fields.list("variants", &RoadsideBook::variant);
    if (out.variants.empty() || out.variants.size() > mostVariants)
        throw MapDecodeError(fields.at("variants"), "1\u201364 variants");
    bookkit::refuseUnread(fields,
                          "a scene (radius, setback, rise, step, side, anySide, beach, straight, big, "
                          "water, slopeAbove, aboveRoad, landmarks, line, variants)");
    return out;
}

bool RoadsideBook::Variant::matches(std::string_view flavour, Biome biome, bool snowy) const {
    // The three conditions must all hold, and each is open when its member is empty or unset. A
    // variant that sets none of them matches every place.
    return openOrHolds(flavours, flavour) && openOrHolds(biomes, biome) &&
           (!this->snowy || *this->snowy == snowy);
}

const RoadsideBook::Variant* RoadsideBook::Scene::variant(std::string_view flavour, Biome biome,
                                                          bool snowy) const {
    // Put narrow variants before open ones: if the first is open and the second is for alpine
    // only, an alpine place still gets the first. The pointer leads into this scene's `variants`
    // and ends with them.
    const auto found = std::find_if(variants.begin(), variants.end(),
                                    [&](const Variant& v) { return v.matches(flavour, biome, snowy); });
    return found == variants.end() ? nullptr : &*found;
}

} // namespace rovancore
