// Reading a theme's build photographs (shading.build).
#include "RovanCore/Maps/MapThemeShading.hpp"

#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"

namespace rovancore {

namespace {

using themereading::quoted;

// An atlas name: "name.png" with a package name, or any "base:" name. A "base:" name is taken as
// written because peers must agree on which themes read; it names one of Rovan's own pictures and
// is never a path here. Whatever resolves it later must take one plain picture name only.
std::optional<std::string> photoName(JSONFields& fields, std::string_view key) {
    std::optional<std::string> name = fields.optString(key);
    if (!name || name->starts_with(ModelMaterials::basePrefix)) return name;
    const std::string_view text = *name;
    if (text.ends_with(".png") && MapWad::isName(text.substr(0, text.size() - 4))) return name;
    throw MapDecodeError(fields.at(key),
                         quoted(text) +
                             " isn't a texture: a .png in textures/, or one of Rovan's own (base:)");
}

BuildPhoto readPhoto(const JSONValue& value, std::string path, std::vector<MapIssue>& issues) {
    JSONFields fields(value, std::move(path));
    BuildPhoto photo;
    photo.tile = ranged(fields, "tile", 0.1, 50).value_or(photo.tile);
    photo.contrast = ranged(fields, "contrast", 0, 3).value_or(photo.contrast);
    photo.chroma = ranged(fields, "chroma", 0, 1).value_or(photo.chroma);
    photo.bump = ranged(fields, "bump", 0, 3).value_or(photo.bump);
    warnUnreadKeys(fields, issues, "isn't a field of a building material's photograph; it's ignored");
    return photo;
}

} // namespace

std::size_t BuildPhotos::hash() const {
    ValueHash h;
    h.field(photos).field(normals);
    h.add(materials.size());
    for (const auto& [name, photo] : materials) // in key order, so equal maps hash alike
        h.field(name).field(photo);
    return h.value;
}

std::optional<BuildPhotos> MapTheme::readBuildPhotos(JSONFields& fields, std::vector<MapIssue>& issues) {
    const JSONValue* member = fields.value("build");
    if (!member) return std::nullopt;
    JSONFields build(*member, fields.at("build"));
    BuildPhotos photos;
    std::optional<std::string> atlas = photoName(build, "photos");
    if (!atlas)
        throw MapDecodeError(build.at("photos"), "is needed: the atlas of the materials' photographs");
    photos.photos = std::move(*atlas);
    photos.normals = photoName(build, "normals");
    if (const JSONValue* list = build.value("materials")) {
        const JSONFields materials(*list, build.at("materials"));
        for (const JSONValue::Member* m : themereading::sortedMembers(*list)) {
            std::string at = materials.at(m->key());
            if (!ModelMaterials::isBuildMaterial(m->key()))
                throw MapDecodeError(std::move(at), "isn't a building material (" +
                                                        ModelMaterials::buildMaterialList() + ")");
            photos.materials.insert_or_assign(std::string(m->key()),
                                              readPhoto(m->value(), std::move(at), issues));
        }
    }
    warnUnreadKeys(build, issues, "isn't a field of shading.build; it's ignored");
    return photos;
}

} // namespace rovancore
