// The readers of the village book's colours, skins and house styles. A style's members are read in
// a fixed order (walls and roofs first, so a style without either is refused before the rest is
// looked at), so a style with several faults always reports the same one.
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/VillageBook.hpp"
#include "RovanCore/Models/VillageReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <array>

namespace rovancore {

namespace {

using Skin = VillageBook::Skin;

// The messages spell these limits out as text, so a changed limit needs its messages changed with
// it.
constexpr std::size_t mostColours = 64;
constexpr std::size_t mostSkins = 16;
constexpr std::size_t mostForms = 8;
constexpr double steepestPitch = 3;
constexpr double deepestEaves = 3;

constexpr std::array<std::string_view, 3> roofForms{"hip", "gable", "flat"};

// A list of skins of at most 16 (an empty one is for the caller to judge).
std::vector<Skin> skins(const JSONValue& value, const std::string& path) {
    // The elements are read before they are counted, so a list of 17 with a faulty skin reports
    // that skin and not the count.
    std::vector<Skin> out = JSONValue::list(value, path, &VillageBook::skin);
    if (out.size() > mostSkins) throw MapDecodeError(path, "at most 16 materials");
    return out;
}

// None means the member is absent; a skin that is present but faulty throws.
std::optional<Skin> optSkin(JSONFields& fields, std::string_view key) {
    const JSONValue* value = fields.value(key);
    if (!value) return std::nullopt;
    return VillageBook::skin(*value, fields.at(key));
}

} // namespace

// Choices, towns and both chances of a style go through here, so they keep one range and one
// message.
double villagereading::share(JSONFields& fields, std::string_view key) {
    return bookkit::number(fields, key, 0, 0, 1, shareRule);
}

// The fallback stands in for an absent member only. A malformed colour throws and is never
// replaced by the default.
std::uint32_t villagereading::colour(JSONFields& fields, std::string_view key, std::uint32_t fallback) {
    const JSONValue* value = fields.value(key);
    return value ? VillageBook::hex(*value, fields.at(key)) : fallback;
}

std::uint32_t VillageBook::hex(const JSONValue& value, const std::string& path) {
    // The same test as the linear colours of the other books, so a code one book takes, all take.
    const std::optional<std::uint32_t> rgb = MapColour::parse(JSONValue::string(value, path));
    // A code such as "#f4efe2" comes out as 0xF4EFE2.
    if (!rgb) throw MapDecodeError(path, "a colour is \"#rrggbb\"");
    return *rgb;
}

// Refuses an empty list, so it suits palettes, trim and town colours but not shutters, which may
// be empty.
std::vector<std::uint32_t> VillageBook::colours(const JSONValue& value, const std::string& path) {
    std::vector<std::uint32_t> out = JSONValue::list(value, path, &VillageBook::hex);
    if (out.empty() || out.size() > mostColours) throw MapDecodeError(path, "1\u201364 colours");
    return out;
}

VillageBook::Skin VillageBook::skin(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Skin skin;
    skin.material = fields.string("material");
    if (!ModelMaterials::isBuildMaterial(skin.material))
        throw MapDecodeError(fields.at("material"), "one of " + ModelMaterials::buildMaterialList());
    skin.colours = colours(fields.need("colours"), fields.at("colours"));
    bookkit::refuseUnread(fields, "a material (material, colours)");
    return skin;
}

// Members without a default come first, optional ones after. Any fault throws, so a caller never
// gets a half-filled style.
VillageBook::Style VillageBook::readStyle(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Style style;
    style.walls = skins(fields.need("walls"), fields.at("walls"));
    style.roofs = skins(fields.need("roofs"), fields.at("roofs"));
    // skins() lets an empty list through, so emptiness is judged here, at the style's path because
    // either list may be the empty one. Both lists are read by then: empty walls beside a faulty
    // roof skin report the roof skin.
    if (style.walls.empty() || style.roofs.empty()) throw MapDecodeError(path, "a style has walls and roofs");
    style.flat = skin(fields.need("flat"), fields.at("flat"));

    // Absent forms read as none, so a style without them meets the count's message.
    style.forms = fields.strings("forms");
    // The test for emptiness can't be dropped, since all_of is true for an empty list. Repeats
    // pass: "hip", "hip", "gable" is a valid list of three.
    const bool formsSound = !style.forms.empty() && style.forms.size() <= mostForms &&
                            std::all_of(style.forms.begin(), style.forms.end(), [](const std::string& form) {
                                return std::find(roofForms.begin(), roofForms.end(), form) != roofForms.end();
                            });
    if (!formsSound) throw MapDecodeError(fields.at("forms"), "1\u20138 roof forms, each hip, gable or flat");

    // The two indexes below rely on the count of 2 asked for here.
    const std::vector<double> pitch = LandmarkBook::numbers(fields.need("pitch"), fields.at("pitch"), 2);
    style.pitch = {pitch[0], pitch[1]};
    // Together the three tests give 0 ≤ lowest ≤ highest ≤ 3. [1, 1] passes as a single fixed
    // pitch; [2, 1] fails on the last test alone.
    if (!(style.pitch.lowest >= 0 && style.pitch.highest <= steepestPitch &&
          style.pitch.lowest <= style.pitch.highest))
        throw MapDecodeError(fields.at("pitch"), "[lowest, highest], 0\u20133");

    style.eaves = fields.number("eaves");
    if (!(style.eaves >= 0 && style.eaves <= deepestEaves))
        throw MapDecodeError(fields.at("eaves"), "eaves are 0\u20133 m");
    style.roof = fields.string("roof");
    // Only the form of the name is tested; whether a roof of that name exists isn't looked up
    // here.
    if (!MapWad::isName(style.roof)) throw MapDecodeError(fields.at("roof"), "a name (low, steep\u2026)");
    style.trim = colours(fields.need("trim"), fields.at("trim"));

    if (const JSONValue* odd = fields.value("odd")) style.odd = skins(*odd, fields.at("odd"));
    // Read whether or not odd is given, so a style may hold a chance of 0.3 with an empty odd
    // list. The same goes for socleChance and socle.
    style.oddChance = villagereading::share(fields, "oddChance");
    style.socle = optSkin(fields, "socle");
    style.socleChance = villagereading::share(fields, "socleChance");
    // Reads through hex and not colours(), which would refuse an empty list; only the upper limit
    // is left to check.
    style.shutters = fields.optList("shutters", &VillageBook::hex);
    if (style.shutters.size() > mostColours)
        throw MapDecodeError(fields.at("shutters"), "at most 64 colours");
    style.surrounds = fields.boolean("surrounds", style.surrounds);
    style.chimney = optSkin(fields, "chimney");
    // Stays last, as a member not yet read by this point would count as unknown. A new member
    // needs its read above and its name in this text.
    bookkit::refuseUnread(fields,
                          "a style (walls, odd, oddChance, roofs, flat, socle, socleChance, shutters, "
                          "trim, surrounds, forms, pitch, eaves, chimney, roof)");
    return style;
}

} // namespace rovancore
