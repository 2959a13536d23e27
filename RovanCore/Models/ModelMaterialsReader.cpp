// The strict reader of materials.json and its name rules. Every fault throws at once, so the
// members of "materials" are read in ascending order of key: the same file always reports the
// same fault.
#include "RovanCore/Models/ModelMaterials.hpp"

#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Projection = ModelMaterials::Projection;
using bookkit::rangeMessage;
using bookkit::refuseUnread;

// Parses the bytes within the bounds set here, then checks and fills one material at a time,
// throwing MapDecodeError at the first broken rule. Each JSON object is wrapped in a JSONFields,
// which supplies member values and the paths for messages. Within a material the order matters:
// readProjection comes after texture, color and build because it tests them for conflicts. The
// call to refuseUnread closes each object, so a new member must be read before it.
constexpr bookkit::BookFile materialsFile{.name = "materials.json",
                                          .maxBytes = ModelMaterials::limits.bytes,
                                          .limits = {.depth = 8, .values = 200'000, .stringBytes = 4'096},
                                          .refusal = bookkit::BookFile::Refusal::count};
constexpr std::size_t longestName = 64;

// Spelled out as ASCII ranges, so the locale has no say. "/" and ":" are left out, which lets
// validKey split at a slash and validTexture recognise its prefix.
bool isNameByte(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// 1 to 64 of A–Z a–z 0–9 _ - .
bool isName(std::string_view name) noexcept {
    // The test for empty is needed because all_of is true of an empty name.
    return !name.empty() && name.size() <= longestName && std::all_of(name.begin(), name.end(), isNameByte);
}

// Both materials are needed and must match a listed name exactly; the seed may be left out and is
// then 0. One message, at the path of wall, covers either name.
ModelMaterials::Build readBuild(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    ModelMaterials::Build build;
    build.wall = fields.string("wall");
    build.roof = fields.string("roof");
    const double seed = fields.number("seed", 0);
    if (!ModelMaterials::isBuildMaterial(build.wall) || !ModelMaterials::isBuildMaterial(build.roof))
        throw MapDecodeError(fields.at("wall"),
                             "wall and roof are each one of " + ModelMaterials::buildMaterialList());
    // Written as a negated range so that a NaN, for which each comparison is false, would be
    // refused too. The cast to float comes after this test, when the value is known to fit.
    if (!(seed >= 0 && seed <= 1)) throw MapDecodeError(fields.at("seed"), rangeMessage("seed", 0, 1));
    refuseUnread(fields, "build (wall, roof, seed)");
    build.seed = static_cast<float>(seed);
    return build;
}

// A single number serves both ways, so 2 means 2 by 2 m, while [2, 3] means 2 m across and 3 m
// along. Other shapes, such as an array of three, are refused.
Simd2<float> readTile(const JSONValue& value, const std::string& path) {
    double across = 0;
    double along = 0;
    if (value.isNumber()) {
        across = along = value.asDouble();
    } else if (value.isArray() && value.size() == 2) {
        const std::span<const JSONValue> pair = value.elements();
        // Both members are checked before either is converted, and the message reports the first
        // that isn't a number.
        for (const JSONValue& member : pair)
            if (!member.isNumber())
                throw MapDecodeError::expected(MapDecodeError::Reason::expectedNumber, path, member);
        across = pair[0].asDouble();
        along = pair[1].asDouble();
    } else {
        throw MapDecodeError(path, "tile is metres a copy covers: a number, or [across, along]");
    }
    const Simd2<float> tile{bookkit::asFloat(across), bookkit::asFloat(along)};
    // Tested on the floats, since the bounds are floats: the double 0.05 lies just below 0.05f and
    // would fail against it, though it is the lowest size allowed.
    if (!Projection::tiles.contains(tile.x) || !Projection::tiles.contains(tile.y))
        throw MapDecodeError(path, "tile is 0.05\u2013100.0 m a copy");
    return tile;
}

} // namespace

// Each side of the slash has its own limit of 64 bytes. "oak/leaves" passes; "a/b/c" has a second
// slash and fails, and so do "/leaves" and "oak/", whose one side is empty.
bool ModelMaterials::validKey(std::string_view key) noexcept {
    const std::size_t slash = key.find('/');
    if (slash == std::string_view::npos) return isName(key);
    // With a slash at the very end this is an empty view, not an error, as substr accepts a start
    // equal to the size.
    const std::string_view material = key.substr(slash + 1);
    return material.find('/') == std::string_view::npos && isName(key.substr(0, slash)) && isName(material);
}

// The prefix and ".png" don't count towards the 64 bytes: "base:oak.png" is judged as "oak". A
// bare ".png" leaves nothing and fails in isName, which must run before front, since front needs a
// byte to look at.
bool ModelMaterials::validTexture(std::string_view name) noexcept {
    if (name.starts_with(basePrefix)) name.remove_prefix(basePrefix.size());
    if (!name.ends_with(".png")) return false;
    name.remove_suffix(4);
    return isName(name) && name.front() != '.';
}

// The material must already hold its texture, hex and build. Without "project" the result is none,
// and with it the conflicts are tested before the projection's own members are read.
std::optional<Projection> ModelMaterials::readProjection(JSONFields& fields, const Material& material) {
    const std::optional<std::string> project = fields.optString("project");
    if (!project) {
        // A projection member without "project" is refused, not ignored. The first one present in
        // the order of projectionFields is reported, so reordering that array changes which fault
        // a file gives.
        for (const std::string_view key : projectionFields)
            if (fields.value(key))
                throw MapDecodeError(fields.at(key),
                                     "goes with \"project\": \"box\" (a texture laid on by projection)");
        return std::nullopt;
    }
    const std::optional<Projection::Space> space = projectionSpaceFromRaw(*project);
    if (!space)
        throw MapDecodeError(fields.at("project"),
                             "project is \"box\" (laid in the model's metres, each face the side of a box it "
                             "faces most) or \"world\" (in the world's metres as it's drawn)");
    if (!material.texture)
        throw MapDecodeError(fields.at("project"), "a projected material needs a texture to lay on");
    if (material.build)
        throw MapDecodeError(fields.at("project"), "a material is built of a building material (build) or "
                                                   "takes a projected texture, not both");

    Projection projection;
    projection.space = *space;
    // A world projection lays the picture upright on every face, so grain and rotate have no
    // meaning there; being written at all is the fault, whatever the value.
    if (*space == Projection::Space::world)
        for (const std::string_view key : {std::string_view("grain"), std::string_view("rotate")})
            if (fields.value(key))
                throw MapDecodeError(fields.at(key),
                                     std::string(key) + " goes with \"project\": \"box\" (a world projection "
                                                        "lays the picture's height up each face)");

    projection.normal = fields.optString("normal");
    if (projection.normal && !validTexture(*projection.normal))
        throw MapDecodeError(
            fields.at("normal"),
            "a normal map is a file in textures/ (name.png) or one of Rovan's (base:name.png)");
    // Without the member the tile stays at 1 by 1 m.
    if (const JSONValue* tile = fields.value("tile")) projection.tile = readTile(*tile, fields.at("tile"));
    if (const std::optional<std::string> grain = fields.optString("grain")) {
        const std::optional<Projection::Axis> axis = projectionAxisFromRaw(*grain);
        if (!axis)
            throw MapDecodeError(
                fields.at("grain"),
                "grain is \"x\", \"y\" or \"z\": the model's axis the picture's height runs along");
        projection.grain = *axis;
    }
    const double rotate = fields.number("rotate", 0);
    // Both ends pass, so -360 and 360 are accepted and kept as they are, not wrapped to 0.
    if (!(std::fabs(rotate) <= 360))
        throw MapDecodeError(fields.at("rotate"), "rotate is degrees, \u2212360 to 360");
    projection.rotate = static_cast<float>(rotate);
    projection.contrast = bookkit::asFloat(fields.number("contrast", 1));
    if (!Projection::contrasts.contains(projection.contrast))
        throw MapDecodeError(fields.at("contrast"), rangeMessage("contrast", Projection::contrasts.lowest,
                                                                 Projection::contrasts.highest));
    projection.own = fields.boolean("own", false);
    // Only a true own clashes with color; "own": false beside a color is accepted.
    if (projection.own && material.hex)
        throw MapDecodeError(fields.at("own"), "own takes the picture's own colours: leave out color");
    // Fetched without a default so that a bump written without a normal map can be told from none
    // at all: even "bump": 1 is then a fault.
    if (const JSONValue* bump = fields.value("bump")) {
        const std::string path = fields.at("bump");
        if (!projection.normal) throw MapDecodeError(path, "bump goes with a normal map (normal)");
        projection.bump = bookkit::asFloat(JSONValue::number(*bump, path));
        if (!Projection::bumps.contains(projection.bump))
            throw MapDecodeError(path,
                                 rangeMessage("bump", Projection::bumps.lowest, Projection::bumps.highest));
    }
    return projection;
}

// The outer object is settled first: "materials" must be there and be an object, and its size is
// checked before an entry is read. 4,096 materials pass and 4,097 are refused.
ModelMaterials ModelMaterials::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, materialsFile);
    JSONFields top(json, "");
    const JSONValue& list = top.need("materials");
    if (!list.isObject())
        throw MapDecodeError(top.at("materials"), "expected an object { \u2026 } of materials by name");
    refuseUnread(top, "materials.json");
    if (list.size() > limits.materials)
        throw MapDecodeError(top.at("materials"), std::to_string(list.size()) +
                                                      " materials; a folder may have " +
                                                      std::to_string(limits.materials));

    ModelMaterials out;
    for (const JSONValue::Member* member : bookkit::inKeyOrder(list)) {
        const std::string_view key = member->key();
        std::string path = top.at("materials") + "." + std::string(key);
        // The key is checked before its value is looked at, so a bad name is reported ahead of
        // faults inside that material.
        if (!validKey(key))
            throw MapDecodeError(
                std::move(path),
                "a material's name is 1\u201364 of A\u2013Z a\u2013z 0\u20139 _ - . (or model/material)");
        JSONFields fields(member->value(), std::move(path));
        Material material;
        material.texture = fields.optString("texture");
        if (material.texture && !validTexture(*material.texture))
            throw MapDecodeError(
                fields.at("texture"),
                "a texture is a file in textures/ (name.png) or one of Rovan's (base:name.png)");
        if (const std::optional<std::string> code = fields.optString("color")) {
            material.color = colour(*code);
            if (!material.color) throw MapDecodeError(fields.at("color"), "a colour is \"#rrggbb\"");
            // The second parse can't fail, since colour has just parsed the same text. "#AABBCC"
            // is kept as "#aabbcc", so files differing only in the case of a code read as equal
            // materials.
            material.hex = MapColour::hex(*MapColour::parse(*code)); // in lower case
        }
        // Read without a default because a missing roughness stays none, which differs from a
        // written 0.
        if (const JSONValue* roughness = fields.value("roughness")) {
            const std::string at = fields.at("roughness");
            const double value = JSONValue::number(*roughness, at);
            if (!(value >= 0 && value <= 1)) throw MapDecodeError(at, rangeMessage("roughness", 0, 1));
            material.roughness = static_cast<float>(value);
        }
        // Here a missing member and a written 0 mean the same, so a default is enough; the writer
        // leaves out a glow of 0 for that reason.
        const double glow = fields.number("glow", 0);
        if (!(glow >= 0 && glow <= 4)) throw MapDecodeError(fields.at("glow"), rangeMessage("glow", 0, 4));
        material.glow = static_cast<float>(glow);
        material.doubleSided = fields.boolean("doubleSided", false);
        if (const JSONValue* build = fields.value("build"))
            material.build = readBuild(*build, fields.at("build"));
        // Runs even when the material has no "project", since it also refuses stray projection
        // members.
        material.project = readProjection(fields, material);
        refuseUnread(fields, "a material");
        // The map gets its own copy of the key, and the material is moved in only once all its
        // checks have passed. A throw before the end discards the whole result, so callers don't
        // see part of a file.
        out.materials.emplace(std::string(key), std::move(material));
    }
    return out;
}

// Views the same bytes without copying them, so the text need only last for the call.
ModelMaterials ModelMaterials::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

} // namespace rovancore
