// The forest recipe of one flavour. Its parts are read in a fixed order, and a few read their
// members in an order that is not the record's: the roadside its lean first, the ground's flowers
// their palettes first, and the canopy reports open against closed before any stray member.
#include "RovanCore/Models/ForestBook.hpp"
#include "RovanCore/Models/ForestReading.hpp"
#include "RovanJSON/JSON.hpp"

namespace rovancore {

namespace {

using forestreading::RecipeFields;

// Builds one Forest by running a small reader for each part of the recipe. Readers of required
// parts are given the part's own RecipeFields, while those of optional parts are given the
// parent's and look the part up themselves, returning none when it is absent. Each object is
// closed by done after its last read. The first fault ends the whole read, so the order of the
// calls decides which of several faults is reported, and moving a line can change that.
constexpr std::size_t mostStands = 16;
constexpr std::size_t mostAges = 8;

// An element of a recipe's list, read as a recipe object of its own.
template <class Read> auto element(const ForestBook::Plants& plants, Read read) {
    // The plants are held by reference and the reader by copy, so the plants have to outlive the
    // returned lambda. In forest they do: they are its parameter, and the lambda is used up within
    // the call to list.
    return [&plants, read](const JSONValue& value, const std::string& path) {
        RecipeFields fields(value, path, plants);
        return read(fields);
    };
}

ForestBook::Stand stand(RecipeFields& fields) {
    ForestBook::Stand stand;
    stand.share = fields.number("share", 0.001, 1000);
    // Left as none when absent, so a stand without a spacing of its own can be told from one that
    // states it.
    stand.spacing = fields.optNumber("spacing", 2, 100);
    stand.trees = fields.picks("trees");
    stand.under = fields.picks("under");
    fields.done("share, trees, under, spacing");
    return stand;
}

ForestBook::Age age(RecipeFields& fields) {
    ForestBook::Age age;
    age.share = fields.number("share", 0.001, 1000);
    // Required here, whereas the size of snags falls back to 1–1.
    age.size = fields.range("size", 0.05, 3);
    fields.done("share, size");
    return age;
}

ForestBook::Canopy canopy(RecipeFields fields) {
    ForestBook::Canopy canopy;
    canopy.spacing = fields.number("spacing", 2, 100);
    canopy.clumps = fields.number("clumps", 10, 5000);
    // Open and closed are each held to −1–1 first and compared further down. As that comparison is
    // on floats, 0.1 and 0.10000000001 become equal and are refused, just as two equal numbers
    // are.
    canopy.open = fields.number("open", -1, 1);
    canopy.closed = fields.number("closed", -1, 1);
    canopy.fill = fields.number("fill", 0, 1);
    // "far" and "steep" may be left out; the other five members of a canopy are required.
    canopy.far = fields.number("far", 0, 1, 0.7);
    canopy.steep = fields.number("steep", 0, 1, 0.45);
    // On the floats kept, so a read canopy always has closed above open.
    if (!(canopy.closed > canopy.open)) throw MapDecodeError(fields.at("open"), "open is below closed");
    fields.done("spacing, clumps, open, closed, fill, far, steep");
    return canopy;
}

// Takes the forest's fields by reference, so that the lookup of "snags" is noted where the
// forest's closing done will check it.
std::optional<ForestBook::Snags> snags(RecipeFields& forest) {
    std::optional<RecipeFields> fields = forest.optObject("snags");
    if (!fields) return std::nullopt;
    ForestBook::Snags snags;
    snags.plant = fields->plant("plant");
    snags.share = fields->number("share", 0, 1);
    snags.size = fields->range("size", 0.05, 3, ForestBook::Range{1, 1});
    fields->done("plant, share, size");
    return snags;
}

// "edges" (no "above") or "water" (with "above").
std::optional<ForestBook::Fringe> fringe(RecipeFields& forest, std::string_view key, bool above) {
    std::optional<RecipeFields> fields = forest.optObject(key);
    if (!fields) return std::nullopt;
    ForestBook::Fringe fringe;
    fringe.reach = fields->number("reach", 0, 500);
    fringe.share = fields->number("share", 0, 1);
    fringe.trees = fields->picks("trees");
    // The flag governs both the read and the list of members. For "edges" the member is not asked
    // for, so an "above" written there is refused as a stray one, and the field stays 0.
    if (above) {
        fringe.above = fields->number("above", 0, 100, 0);
        fields->done("reach, share, trees, above");
    } else {
        fields->done("reach, share, trees");
    }
    return fringe;
}

ForestBook::Understorey understorey(RecipeFields fields) {
    ForestBook::Understorey understorey;
    understorey.spacing = fields.number("spacing", 1, 50);
    understorey.fill = fields.number("fill", 0, 1);
    understorey.glades = fields.number("glades", 0, 1);
    // This range is used unchecked when "size" is absent, so it has to stay within 0.05–5.
    understorey.size = fields.range("size", 0.05, 5, ForestBook::Range{0.75f, 1.25f});
    fields.done("spacing, fill, glades, size");
    return understorey;
}

ForestBook::Roadside roadside(RecipeFields fields) {
    ForestBook::Roadside roadside;
    // Opened and closed before the roadside's own members, so a missing "lean", or a stray member
    // inside it, is reported ahead of a bad "verge".
    RecipeFields lean = fields.object("lean");
    roadside.lean.reach = lean.number("reach", 0, 100);
    roadside.lean.share = lean.number("share", 0, 1);
    roadside.lean.angle = lean.range("angle", 0, 30);
    lean.done("reach, share, angle");
    roadside.verge = fields.range("verge", 0, 50);
    roadside.shrubs = fields.range("shrubs", 0, 100);
    roadside.fill = fields.number("fill", 0, 1);
    roadside.trees = fields.number("trees", 0, 100);
    fields.done("verge, shrubs, fill, trees, lean");
    return roadside;
}

std::optional<ForestBook::Flowers> flowers(RecipeFields& ground) {
    std::optional<RecipeFields> fields = ground.optObject("flowers");
    if (!fields) return std::nullopt;
    ForestBook::Flowers flowers;
    // Read ahead of the plant's name: when both the palettes and the plant are at fault, the
    // palettes are reported.
    flowers.palettes = fields->palettes();
    flowers.stems = fields->whole("stems", 1, 8, 1);
    flowers.plant = fields->plant("plant");
    flowers.drifts = fields->number("drifts", 2, 500);
    flowers.cover = fields->number("cover", 0, 1);
    flowers.share = fields->number("share", 0, 1);
    fields->done("plant, drifts, cover, share, stems, palettes");
    return flowers;
}

// Fallen wood is optional as a whole, but once "litter" is there all four of its members are
// required, with at least one kind.
std::optional<ForestBook::Litter> litter(RecipeFields& ground) {
    std::optional<RecipeFields> fields = ground.optObject("litter");
    if (!fields) return std::nullopt;
    ForestBook::Litter litter;
    litter.reach = fields->number("reach", 0, 500);
    litter.spacing = fields->number("spacing", 1, 100);
    litter.fill = fields->number("fill", 0, 1);
    litter.kinds = fields->picks("kinds");
    fields->done("reach, spacing, fill, kinds");
    return litter;
}

ForestBook::Ground ground(RecipeFields fields) {
    ForestBook::Ground ground;
    ground.reach = fields.number("reach", 0, 200);
    ground.spacing = fields.number("spacing", 0.5, 20);
    ground.fill = fields.number("fill", 0, 1);
    ground.fade = fields.number("fade", 0, 1, 0);
    // Uses picks rather than the meadow's grass reader, so an unknown plant here is reported
    // before a bad weight.
    ground.grass = fields.picks("grass");
    // Optional: left out or written as [], it gives an empty list. Code that draws from it has to
    // expect none, which is what Pick::choose returns for an empty list.
    ground.shade = fields.picks("shade", true);
    ground.size = fields.range("size", 0.05, 5, ForestBook::Range{0.8f, 1.2f});
    ground.tone = fields.range("tone", 0.2, 2, ForestBook::Range{0.85f, 1.15f});
    ground.clumps = fields.number("clumps", 0, 100, 0);
    ground.tufts = fields.whole("tufts", 1, 6, 1);
    // Flowers, litter and contact each look their object up in these same fields, so the done
    // below accepts the three keys when present.
    ground.flowers = flowers(fields);
    ground.litter = litter(fields);
    ground.contact = fields.contact();
    fields.done(
        "reach, spacing, fill, fade, grass, shade, size, tone, clumps, tufts, flowers, litter, contact");
    return ground;
}

} // namespace

// Reads the parts in sequence against plants that must already be complete, as each name is
// resolved on the spot. A fault in "stands" therefore hides one in "ground".
ForestBook::Forest ForestBook::forest(const JSONValue& value, const std::string& path, const Plants& plants) {
    RecipeFields fields(value, path, plants);
    Forest forest;

    RecipeFields stands = fields.object("stands");
    forest.standSize = stands.number("size", 20, 5000);
    forest.standBlend = stands.number("blend", 0, 500, 0);
    // The list calls the element reader on each kind in order; a fault inside one comes before the
    // count test below.
    forest.stands = stands.list("kinds", element(plants, stand));
    if (forest.stands.empty() || forest.stands.size() > mostStands)
        throw MapDecodeError(stands.at("kinds"), "1\u201316 kinds of stand");
    // Closes "stands" before the canopy is opened, so a stray member here is reported ahead of any
    // fault in the later parts.
    stands.done("size, blend, kinds");

    forest.canopy = canopy(fields.object("canopy"));
    forest.ages = fields.list("ages", element(plants, age));
    if (forest.ages.empty() || forest.ages.size() > mostAges)
        throw MapDecodeError(fields.at("ages"), "1\u20138 age groups");
    forest.snags = snags(fields);
    // Both fringes share one reader; the last argument says whether "above" is allowed.
    forest.edges = fringe(fields, "edges", false);
    forest.water = fringe(fields, "water", true);
    forest.understorey = understorey(fields.object("understorey"));
    forest.roadside = roadside(fields.object("roadside"));
    forest.ground = ground(fields.object("ground"));
    // Stray members of the recipe itself are reported last, after every part has been read without
    // a fault.
    fields.done("stands, canopy, ages, snags, edges, water, understorey, roadside, ground");
    return forest;
}

} // namespace rovancore
