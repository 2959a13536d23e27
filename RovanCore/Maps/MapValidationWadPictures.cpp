// The picture phases of the folder package check, judged from headers alone: textures, billboard
// pictures and the memory both take decoded, and the preview.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapTextureBudget.hpp"
#include "RovanCore/Maps/PictureHeader.hpp"
#include "VoverAvu/Support/NumberText.hpp"

namespace rovancore::wadcheck {

namespace {

using voveravu::integerText;

std::string size(std::int64_t width, std::int64_t height) {
    return integerText(width) + "×" + integerText(height) + " px";
}

// The textures the theme names in any slot but a sky.
std::set<std::string> notSkies(const MapTheme& theme) {
    // Works on a copy, so the report's theme keeps its skies. With the sky cleared in the theme
    // and in each zone, textures() gives what the remaining slots name, and a picture used both as
    // a sky and elsewhere is still in the result.
    MapTheme skyless = theme;
    skyless.sky.texture.reset();
    for (MapTheme::Zone& zone : skyless.zones)
        zone.look.sky.texture.reset();
    return skyless.textures();
}

// The messages divide by this in whole numbers, so a part of a unit is dropped: 1,572,864 bytes
// read as 1.
constexpr std::int64_t mebibyte = 1'048'576;

} // namespace

// Judges each texture and records the accepted ones for the material and jersey checks. It needs
// the theme to have been read, because the slots a texture fills decide its rules; without a theme
// the three sets are empty and no texture counts as ground or sky.
void textures(WadCheck& check) {
    check.countLimit("textures", "textures", check.textureNames.size(), check.wadLimits.textures);
    const std::optional<MapTheme>& theme = check.report.theme;
    const std::set<std::string> ground = theme ? theme->groundTextures() : std::set<std::string>{};
    const std::set<std::string> skies = theme ? theme->skyTextures() : std::set<std::string>{};
    const std::set<std::string> others = theme ? notSkies(*theme) : std::set<std::string>{};
    for (const std::string& name : check.textureNames) {
        const std::string path = "textures/" + name;
        // The result of file() is dereferenced untested, so each name in textureNames must come
        // from a file of the package.
        const auto header = PNGHeader::size(*check.file(path));
        if (!header) {
            check.error(path, "isn't a PNG");
            continue;
        }
        const auto [width, height] = *header;
        if (auto problem =
                MapTextureBudget::problem(width, height, ground.contains(name), skies.contains(name))) {
            check.error(path, std::move(*problem));
            continue;
        }
        // A wide picture gets this far as a sky, but the other slots need a square one. A
        // 2048×1024 texture named both as a sky and as ground is refused here.
        if (width != height && others.contains(name)) {
            check.error(path,
                        "is " + size(width, height) +
                            ": it's a sky picture, so it can't be the ground's or the road's too (those "
                            "are square)");
            continue;
        }
        // Only a texture that passed each test above gets an entry. Later phases take a missing
        // entry to mean that the texture has no accepted width, so it mustn't be set earlier.
        check.report.textures[name] = width;
        // Four bytes a pixel: a 1024×1024 texture adds 4,194,304 bytes. Refused textures add
        // nothing.
        check.decodedBytes += width * height * 4;
    }
}

// Must run after textures, because it adds to the same byte total and then judges the sum of both.
void billboards(WadCheck& check) {
    check.countLimit("billboards", "pictures", check.billboardNames.size(), check.wadLimits.textures);
    for (const std::string& name : check.billboardNames) {
        const std::string path = "billboards/" + name;
        const auto header = PictureHeader::size(*check.file(path));
        if (!header) {
            check.error(path, "isn't a JPEG or a PNG");
            continue;
        }
        const auto [width, height] = *header;
        if (auto problem = MapTextureBudget::pictureProblem(width, height)) {
            check.error(path, std::move(*problem));
            continue;
        }
        check.decodedBytes += width * height * 4;
    }
    // Tested once, when both kinds are counted. A total equal to the limit passes.
    if (check.decodedBytes > check.wadLimits.textureBytes)
        check.error("textures", "they take " + MapPackage::groupedNumber(check.decodedBytes / mebibyte) +
                                    " MB decoded (with the billboards' pictures); at most " +
                                    MapPackage::groupedNumber(check.wadLimits.textureBytes / mebibyte) +
                                    " MB");
}

// The preview is optional, so a package without one gets no finding.
void preview(WadCheck& check) {
    const std::string entry = "preview.png";
    const voveravu::Bytes* bytes = check.file(entry);
    if (!bytes) return;
    const auto header = PNGHeader::size(*bytes);
    if (!header) {
        check.error(entry, "isn't a PNG");
        return;
    }
    const auto [width, height] = *header;
    // A square of 64 to 1024 px is accepted and recorded, with a warning unless it is 512. So
    // 256×256 is kept with a warning, while 600×400 is an error and leaves the report without a
    // preview.
    if (width == height && width >= 64 && width <= 1'024) {
        check.report.preview = width;
        if (width != 512) check.warning(entry, "is " + integerText(width) + " px; 512 px is best");
    } else {
        check.error(entry, "is " + size(width, height) + ": make it square, 512 px");
    }
}

} // namespace rovancore::wadcheck
