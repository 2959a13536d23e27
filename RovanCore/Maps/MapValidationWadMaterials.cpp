// The last phase of the folder package check: materials.json against the package.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <new>
#include <utility>

namespace rovancore::wadcheck {

namespace {

// A texture a material names, held against textures/: it must be there, and unless the texture
// phase refused it, it must be square, for only a sky may be wider than tall and a material is
// never a sky.
void materialTexture(WadCheck& check, const std::string& material, std::string_view field,
                     const std::optional<std::string>& texture) {
    // A field left out needs no check, and a name with the base prefix stands for one of Rovan's
    // own textures, which the package doesn't have to carry.
    if (!texture || texture->starts_with(ModelMaterials::basePrefix)) return;
    const std::string path = "materials.json " + material + "." + std::string(field);
    if (!check.textureNames.contains(*texture)) {
        check.error(path,
                    themereading::quoted(*texture) + " isn't in textures/ (or Rovan's own, base:<name>.png)");
        return;
    }
    const auto width = check.report.textures.find(*texture);
    // The texture phase records a width for the textures it accepted, so it has to run before this
    // one. A name with no entry was refused there and gets no second finding here.
    if (width == check.report.textures.end()) return;
    // The report keeps the width alone, so the header is read again for the height. A 1024×512
    // picture is reported here, while a 512×512 one passes.
    const voveravu::Bytes* bytes = check.file("textures/" + *texture);
    const auto size = bytes ? PNGHeader::size(*bytes) : std::nullopt;
    if (!size || size->first == size->second) return;
    check.error(path, themereading::quoted(*texture) + " is " + voveravu::integerText(width->second) +
                          "\u00d7" + voveravu::integerText(size->second) +
                          " px: only a sky picture may be wider than it's tall");
}

} // namespace

// Checks materials.json once the textures have been judged. The file is optional: without it the
// phase ends with no finding. Errors mark what can't be accepted, while warnings mark materials
// that are valid but won't look as their maker may expect.
void materials(WadCheck& check) {
    const voveravu::Bytes* bytes = check.file("materials.json");
    if (!bytes) return;
    ModelMaterials book;
    try {
        // Reading reports a bad file by throwing. That becomes a single error and ends the phase,
        // since there are no materials to go through.
        book = ModelMaterials::read(*bytes);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it goes on to the caller. This
        // handler must stay ahead of the next one, because std::bad_alloc is a std::exception too
        // and would otherwise be reported as a fault of the file.
        throw;
    } catch (const std::exception& failure) {
        check.error("materials.json", failure.what());
        return;
    }

    // Too many materials is one error, and the loop below still goes through each of them.
    if (static_cast<std::int64_t>(book.materials.size()) > check.wadLimits.materials)
        check.error("materials.json",
                    "at most " + voveravu::integerText(check.wadLimits.materials) + " materials");
    const std::size_t worldLooks = book.worldLooks().size();
    if (worldLooks > static_cast<std::size_t>(ModelMaterials::worldLooksLimit))
        check.warning("materials.json",
                      voveravu::integerText(static_cast<std::uint64_t>(worldLooks)) +
                          " looks laid by \"project\": \"world\": only the first " +
                          voveravu::integerText(std::int64_t{ModelMaterials::worldLooksLimit}) +
                          " (by material name) are drawn, the rest in their colours");

    for (const auto& [name, material] : book.materials) {
        materialTexture(check, name, "texture", material.texture);
        // The normal map belongs to the projection, so a material without one passes an empty
        // optional, which materialTexture accepts silently.
        materialTexture(check, name, "normal",
                        material.project ? material.project->normal : std::optional<std::string>());
        if (!material.project) continue;

        // A model's own material ("trees/sway-birch") takes its look and tint from its own name.
        const std::size_t slash = name.rfind('/');
        // For "trees/sway-birch" the slash is at 5, so own is "sway-birch"; a name with no slash
        // is used whole. The view points into the material's key, so book has to outlive it.
        const std::string_view own =
            slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
        const ModelMaterials::Look look = ModelMaterials::look(own);
        const std::string projectPath = "materials.json " + name + ".project";
        // Sway faces are judged apart because they accept a world projection but not a box one.
        // Plain and drape faces take either, and other looks take neither.
        if (look == ModelMaterials::Look::sway) {
            if (material.project->space != ModelMaterials::Projection::Space::world)
                check.warning(projectPath,
                              "sway faces carry the wind's weights in their vt: lay their picture with "
                              "\"project\": \"world\" (box isn't drawn on them)");
        } else if (look != ModelMaterials::Look::plain && look != ModelMaterials::Look::drape) {
            check.warning(projectPath,
                          std::string(toRaw(look)) +
                              " faces aren't drawn in a projected texture (only plain, drape and "
                              "sway faces are): they keep their colours");
        }
        // Both conditions are needed: a tint without own has no picture colours to lose, and own
        // on a material that isn't a tint raises no conflict.
        if (ModelMaterials::isTint(own) && material.project->own)
            check.warning("materials.json " + name + ".own",
                          "a tint takes each copy's colour: the picture's own colours it only where the game "
                          "sets none");
    }
}

} // namespace rovancore::wadcheck
