// The material vocabulary (looks, tints, colour codes, names), the lookup and the writer.
#include "RovanCore/Models/ModelMaterials.hpp"

#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

// Turns enum cases to text and back by their position in constant tables, finds the material a
// face uses, and writes a set of materials as JSON text. Each table must keep the order of its
// enum, since toRaw indexes it and fromNames casts the index back. Names reach a look or a tint
// through stem, which cuts them at the first hyphen. The writer, encoded, walks the map and has
// line lay out each entry; line gathers its members through item and formats its numbers through
// number and rounded.
constexpr std::array<std::string_view, 13> lookNames{"plain", "sway",   "leaves",   "windows", "water",
                                                     "falls", "halo",   "flutter",  "board",   "light",
                                                     "drape", "screen", "lamplight"};
constexpr std::array<std::string_view, 3> axisNames{"x", "y", "z"};
constexpr std::array<std::string_view, 2> spaceNames{"box", "world"};

// The index of the match is the enum's value: "leaves" is found at 2 and gives Look::leaves. An
// enum used here must count up from 0 without gaps.
template <class Enum, std::size_t N>
std::optional<Enum> fromNames(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == raw) return static_cast<Enum>(i);
    return std::nullopt;
}

// The name before its first "-", when it has none or something follows that "-".
std::optional<std::string_view> stem(std::string_view name) noexcept {
    const std::size_t hyphen = name.find('-');
    if (hyphen == std::string_view::npos) return name;
    // "sway-" ends at its hyphen and has no stem, while "-grass" has an empty one, which matches
    // no look and no tint.
    if (hyphen + 1 == name.size()) return std::nullopt;
    return name.substr(0, hyphen);
}

// The writer's numbers: the float widened, rounded to `factor`ths with halves away from zero.
std::string rounded(float value, double factor) {
    // Rounding is done on the double, so the float's widening error doesn't reach the file: 0.05f
    // widens to about 0.0500000007, times 1,000 rounds to 50, and is written as 0.05.
    return JSONValue::canonicalNumber(std::round(static_cast<double>(value) * factor) / factor);
}

std::string number(float value) {
    return rounded(value, 1'000);
}

// Every name the reader accepts is plain ASCII and written as it is; the writer still escapes,
// so a name made in code can't break the file.
std::string quotedName(std::string_view text) {
    return JSONValue(text).canonicalString();
}

// Only the name is quoted here. The value must already be JSON text, so callers pass strings
// through quotedName first.
void item(std::vector<std::string>& items, std::string_view name, std::string value) {
    items.push_back(quotedName(name) + ": " + std::move(value));
}

// Members go out in a fixed order, and optional ones that are unset or hold the reader's default
// are left out. A default changed in the reader must change here too, or a file read back would
// differ from what was written.
std::string line(const std::string& key, const ModelMaterials::Material& m) {
    using Axis = ModelMaterials::Projection::Axis;
    std::vector<std::string> items;
    if (m.texture) item(items, "texture", quotedName(*m.texture));
    if (m.hex) {
        // The code comes from hex; the linear color isn't consulted, so code that changes color
        // alone doesn't change what is written.
        const std::optional<std::uint32_t> rgb = MapColour::parse(*m.hex);
        item(items, "color", quotedName(rgb ? MapColour::hex(*rgb) : *m.hex)); // a code in lower case
    }
    if (m.roughness) item(items, "roughness", number(*m.roughness));
    if (m.glow > 0) item(items, "glow", number(m.glow));
    if (m.doubleSided) item(items, "doubleSided", "true");
    if (m.build) {
        std::string build = "{ " + quotedName("wall") + ": " + quotedName(m.build->wall) + ", " +
                            quotedName("roof") + ": " + quotedName(m.build->roof) + ", " +
                            quotedName("seed") + ": " + rounded(m.build->seed, 10'000) + " }";
        item(items, "build", std::move(build));
    }
    if (const auto& p = m.project) {
        item(items, "project", quotedName(toRaw(p->space)));
        if (p->normal) item(items, "normal", quotedName(*p->normal));
        // The tile is written even at its default of 1 by 1. Equal sides shrink to one number,
        // which readTile spreads over both: 2 by 2 becomes a single 2, and 2 by 3 a pair.
        item(items, "tile",
             p->tile.x == p->tile.y ? number(p->tile.x)
                                    : "[" + number(p->tile.x) + ", " + number(p->tile.y) + "]");
        // The reader refuses grain and rotate in a world projection whatever their value. It
        // leaves both at their defaults there, so these tests keep them out of the text.
        if (p->grain != Axis::y) item(items, "grain", quotedName(toRaw(p->grain)));
        if (p->rotate != 0) item(items, "rotate", number(p->rotate));
        if (p->contrast != 1) item(items, "contrast", number(p->contrast));
        if (p->own) item(items, "own", "true");
        // A bump without a normal map is a fault to the reader, so it is dropped here even when it
        // isn't 1.
        if (p->normal && p->bump != 1) item(items, "bump", number(p->bump));
    }
    std::string out = "    " + quotedName(key) + ": {";
    if (items.empty()) return out + "}";
    out += ' ';
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + " }";
}

} // namespace

// The value must be one of the enum's cases, as the index isn't checked. The view points at
// constant text and stays valid for the whole run.
std::string_view toRaw(ModelMaterials::Look look) {
    return lookNames[static_cast<std::size_t>(look)];
}

std::string_view toRaw(ModelMaterials::Projection::Axis axis) {
    return axisNames[static_cast<std::size_t>(axis)];
}

std::string_view toRaw(ModelMaterials::Projection::Space space) {
    return spaceNames[static_cast<std::size_t>(space)];
}

std::optional<ModelMaterials::Look> materialLookFromRaw(std::string_view raw) {
    return fromNames<ModelMaterials::Look>(lookNames, raw);
}

std::optional<ModelMaterials::Projection::Axis> projectionAxisFromRaw(std::string_view raw) {
    return fromNames<ModelMaterials::Projection::Axis>(axisNames, raw);
}

std::optional<ModelMaterials::Projection::Space> projectionSpaceFromRaw(std::string_view raw) {
    return fromNames<ModelMaterials::Projection::Space>(spaceNames, raw);
}

bool ModelMaterials::isBuildMaterial(std::string_view name) noexcept {
    return std::find(buildMaterials.begin(), buildMaterials.end(), name) != buildMaterials.end();
}

// An empty result marks the first name, which works because no building material has an empty
// name.
std::string ModelMaterials::buildMaterialList() {
    std::string out;
    for (const std::string_view name : buildMaterials) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Built on the first call, which the language makes safe across threads, and not changed
// afterwards. std::less<> lets contains take a string_view without making a string.
const std::set<std::string, std::less<>>& ModelMaterials::tints() {
    static const std::set<std::string, std::less<>> names{"kit",     "accent", "skin",   "hair",
                                                          "clothes", "paint",  "shorts", "socks"};
    return names;
}

// Members are set in the order they are declared, color before hex, so colour reads the parameter
// before it is moved from. Swapping the two declarations would break that. The code is kept as
// given, capitals included.
ModelMaterials::Material::Material(std::optional<std::string> texture, std::optional<std::string> hex,
                                   std::optional<float> roughness, float glow, bool doubleSided,
                                   std::optional<Build> build, std::optional<Projection> project)
    : texture(std::move(texture)), color(hex ? colour(*hex) : std::nullopt), hex(std::move(hex)),
      roughness(roughness), glow(glow), doubleSided(doubleSided), build(std::move(build)),
      project(std::move(project)) {}

// For model "oak" and name "leaves" the key "oak/leaves" is tried, then "leaves". The model's own
// entry replaces the plain one whole; members it leaves out aren't filled in from the other. The
// result is a copy.
std::optional<ModelMaterials::Material>
ModelMaterials::material(std::string_view name, std::optional<std::string_view> model) const {
    if (model) {
        std::string own(*model);
        own += '/';
        own += name;
        if (const auto it = materials.find(own); it != materials.end()) return it->second;
    }
    if (const auto it = materials.find(name); it != materials.end()) return it->second;
    return std::nullopt;
}

// The whole stem must match: "water-deep" is water, but "waterfall" has no hyphen, equals no look
// and is plain.
ModelMaterials::Look ModelMaterials::look(std::string_view name) noexcept {
    const std::optional<std::string_view> first = stem(name);
    if (!first) return Look::plain;
    return materialLookFromRaw(*first).value_or(Look::plain);
}

bool ModelMaterials::isTint(std::string_view name) {
    if (tints().contains(name)) return true;
    const std::optional<std::string_view> first = stem(name);
    return first && tints().contains(*first);
}

std::optional<Atmosphere::Colour> ModelMaterials::colour(std::string_view code) {
    const std::optional<std::uint32_t> rgb = MapColour::parse(code);
    if (!rgb) return std::nullopt;
    return Atmosphere::lin(*rgb);
}

// The same materials give the same bytes, since both the key order and the member order are fixed.
// The separator goes before each entry but the first, so no comma trails.
std::vector<std::uint8_t> ModelMaterials::encoded() const {
    std::string text = "{\n  " + quotedName("materials") + ": {\n";
    bool first = true;
    for (const auto& [key, material] : materials) { // std::map: ascending byte order of keys
        if (!first) text += ",\n";
        first = false;
        text += line(key, material);
    }
    text += "\n  }\n}\n";
    return {text.begin(), text.end()};
}

} // namespace rovancore
