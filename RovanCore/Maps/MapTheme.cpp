/*
 * Carries the part of a map theme that works on its values alone: enum texts, equality and
 * hashing, the sets of texture and model names it refers to, and how much of a lap a zone covers.
 * The name sets are gathered by walking the theme and then the looks of its zones, so a name used
 * twice comes out once. A theme holds zones and each zone holds a theme, so comparing, hashing and
 * textures() descend through that nesting.
 */
#include "RovanCore/Maps/MapTheme.hpp"

#include "RovanCore/Support/RawTexts.hpp"

namespace rovancore {

namespace {

// The texts stand in the order of the enumerators, bright at 0 to spacey at 3; the same table
// serves writing and reading, so the two directions agree.
constexpr std::array<std::string_view, 4> musicTexts{"bright", "driving", "dark", "spacey"};
constexpr std::array<std::string_view, 3> gateAtTexts{"start", "end", "both"};
constexpr std::array<std::string_view, 2> gateLookTexts{"haze", "grid"};

template <class Names> void insertAll(std::set<std::string>& into, const Names& names) {
    into.insert(names.begin(), names.end());
}

void insertSet(std::set<std::string>& into, const std::optional<std::string>& name) {
    if (name) into.insert(*name);
}

// The textures of the ground's blocks, layers and kinds, which only the top-level ground has.
void insertGroundParts(std::set<std::string>& into, const MapTheme::Surface& ground) {
    // kindTextures() covers stone, sand and snow but not the side shared by all blocks, so both
    // callers insert `blocks->side` themselves.
    if (ground.blocks) insertAll(into, ground.blocks->kindTextures());
    if (ground.layers)
        for (const GroundLayer& layer : *ground.layers)
            insertAll(into, layer.textures());
    if (ground.kinds) insertAll(into, ground.kinds->textures());
}

} // namespace

std::string_view toRaw(MapTheme::Music music) {
    return textOf(musicTexts, music);
}

std::optional<MapTheme::Music> musicFromRaw(std::string_view raw) {
    return fromTexts<MapTheme::Music>(musicTexts, raw);
}

std::string_view toRaw(MapTheme::Gate::At at) {
    return textOf(gateAtTexts, at);
}

std::optional<MapTheme::Gate::At> gateAtFromRaw(std::string_view raw) {
    return fromTexts<MapTheme::Gate::At>(gateAtTexts, raw);
}

std::string_view toRaw(MapTheme::Gate::Look look) {
    return textOf(gateLookTexts, look);
}

std::optional<MapTheme::Gate::Look> gateLookFromRaw(std::string_view raw) {
    return fromTexts<MapTheme::Gate::Look>(gateLookTexts, raw);
}

std::vector<std::string> MapTheme::Blocks::Kind::textures() const {
    std::vector<std::string> out{top};
    if (side) out.push_back(*side);
    return out;
}

std::vector<std::string> MapTheme::Blocks::kindTextures() const {
    std::vector<std::string> out;
    // Pointers, so that the optionals are looked at in place and no Kind is copied into the list.
    for (const std::optional<Kind>* kind : {&stone, &sand, &snow})
        if (*kind) {
            const std::vector<std::string> own = (*kind)->textures();
            out.insert(out.end(), own.begin(), own.end());
        }
    return out;
}

// Defaulted here because Zone is complete by now, which comparing the `zones` vector needs.
bool MapTheme::operator==(const MapTheme&) const = default;

// Covers the same fields that operator== compares. A new field joins the defaulted comparison by
// itself but must be added here by hand, or themes differing only in it hash alike.
std::size_t MapTheme::hash() const {
    ValueHash h;
    h.field(timesOfDay).field(weathers).field(pixelArt).field(sky).field(sun).field(ambient).field(fog);
    h.field(ground).field(road).field(water).field(music).field(zones).field(youWear);
    h.add(plants.size());
    for (const auto& [kind, model] : plants) // in key order, so equal maps hash alike
        h.field(kind).field(model);
    h.field(textureSlots).field(times).field(rain).field(worlds).field(post).field(biomes).field(shading);
    return h.value;
}

std::optional<TimeOfDay> MapTheme::time() const {
    // Two allowed times give none, just as an empty list does, so passing time() back to setTime()
    // would turn {day, night} into any time.
    return timesOfDay.size() == 1 ? std::optional(timesOfDay.front()) : std::nullopt;
}

void MapTheme::setTime(std::optional<TimeOfDay> time) {
    timesOfDay = time ? std::vector{*time} : std::vector<TimeOfDay>{};
}

std::optional<Weather> MapTheme::weather() const {
    return weathers.size() == 1 ? std::optional(weathers.front()) : std::nullopt;
}

void MapTheme::setWeather(std::optional<Weather> weather) {
    weathers = weather ? std::vector{*weather} : std::vector<Weather>{};
}

std::set<std::string> MapTheme::textures() const {
    std::set<std::string> out;
    insertSet(out, sky.texture);
    insertSet(out, ground.texture);
    if (ground.blocks) insertSet(out, ground.blocks->side);
    insertSet(out, road.texture);
    insertGroundParts(out, ground);
    // Takes everything a zone's look uses, its sky and road included; the recursion ends at looks
    // without zones, and readLook adds none.
    for (const Zone& zone : zones)
        insertAll(out, zone.look.textures());
    return out;
}

std::set<std::string> MapTheme::groundTextures() const {
    std::set<std::string> out;
    insertSet(out, ground.texture);
    if (ground.blocks) insertSet(out, ground.blocks->side);
    // Narrower than textures(): a zone adds only its plain ground texture, not those of its
    // blocks, layers or kinds.
    for (const Zone& zone : zones)
        insertSet(out, zone.look.ground.texture);
    insertGroundParts(out, ground);
    return out;
}

std::set<std::string> MapTheme::skyTextures() const {
    std::set<std::string> out;
    insertSet(out, sky.texture);
    for (const Zone& zone : zones)
        insertSet(out, zone.look.sky.texture);
    return out;
}

std::set<std::string> MapTheme::plantModels() const {
    std::set<std::string> out;
    // A kind mapped to no model is skipped by insertSet.
    for (const auto& [kind, model] : plants)
        insertSet(out, model);
    return out;
}

// A member added to Zone must be added both here and to its hash().
bool MapTheme::Zone::operator==(const Zone& other) const {
    return route == other.route && from == other.from && to == other.to && blend == other.blend &&
           look == other.look && indoors == other.indoors && gate == other.gate;
}

double MapTheme::Zone::span() const {
    if (from == 0 && to == 1) return 1;
    // From 0.9 to 0.1 runs over the start line: 0.1 + 1 - 0.9 = 0.2 of the lap. Equal ends give 0,
    // not a whole lap.
    return from <= to ? to - from : to + 1 - from;
}

bool MapTheme::Zone::isWholeLap() const {
    return (from == 0 && to == 1) || span() >= 1;
}

bool MapTheme::Zone::placesGround() const {
    // Tests whether a member is set, not its value: black water or a glow of 0 counts too.
    return look.ground != Surface{} || look.water.color || look.water.glow || look.water.flow;
}

bool MapTheme::Zone::placesRoad() const {
    return look.road != Surface{};
}

} // namespace rovancore
