/*
 * Answers what follows from a skin record: the kit, the colour of the rider's name and the body
 * pieces its models cover, and lists the jersey patterns a skin may use. Colours the record leaves
 * out stay empty in it; kit() fills them in on a copy of the usual kit, and nameColour() treats a
 * missing accent as a case of its own. The enums get their file texts from tables shared by both
 * directions.
 */
#include "RovanCore/Maps/MapSkin.hpp"

#include "RovanCore/Maps/JerseyCatalogue.hpp"
#include "RovanCore/Support/RawTexts.hpp"

#include <algorithm>

namespace rovancore {
namespace {

// The texts stand in the order of the enumerators, as a part and its text are paired by position;
// a part added to the enum needs its text at the same place.
constexpr std::array<std::string_view, 10> partTexts{
    "helmet",        "torso",      "shoulder-left", "shoulder-right", "forearm-left",
    "forearm-right", "thigh-left", "thigh-right",   "shin-left",      "shin-right"};
constexpr std::array<std::string_view, 5> pieceTexts{"body", "thigh-left", "thigh-right", "shin-left",
                                                     "shin-right"};
constexpr std::array<std::string_view, 1> hidesTexts{"rider"};

// Below this luma a jersey counts as dark, and a brighter accent carries the rider's name.
constexpr double darkLuma = 110;

// Rec. 709 luma of the 8-bit channels, 0 to 255.
double luma(std::uint32_t colour) {
    // The masks ignore bits above the low 24, so a stray top byte does not change the luma.
    const double red = (colour >> 16) & 0xFF;
    const double green = (colour >> 8) & 0xFF;
    const double blue = colour & 0xFF;
    // The weights add up to 1, so white gives 255. Full green alone gives about 182 and full blue
    // alone about 18.
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

} // namespace

std::vector<JerseyPattern> MapSkin::patterns() {
    return patterns(JerseyCatalogue::shared());
}

std::vector<JerseyPattern> MapSkin::patterns(const JerseyCatalogue& catalogue) {
    if (catalogue.isEmpty()) {
        const std::span<const JerseyPattern> known = JerseyPattern::known090();
        return {known.begin(), known.end()};
    }
    std::vector<JerseyPattern> ids;
    ids.reserve(catalogue.designs().size());
    for (const JerseyDesign& design : catalogue.designs())
        ids.push_back(design.id);
    return ids;
}

Kit MapSkin::kit() const {
    // A colour the skin leaves out is the kit's usual one, but for the helmet, which matches the
    // jersey.
    Kit kit;
    kit.pattern = pattern;
    kit.colorHex = color;
    // value_or reads the default that Kit's own initialisation put there before overwriting it, so
    // the usual colours are defined in Kit alone.
    kit.accentHex = accent.value_or(kit.accentHex);
    kit.helmetHex = helmet.value_or(color);
    kit.shortsHex = shorts.value_or(kit.shortsHex);
    kit.socksHex = socks.value_or(kit.socksHex);
    kit.shoesHex = shoes.value_or(kit.shoesHex);
    kit.bikeHex = bike.value_or(kit.bikeHex);
    kit.skinHex = skin.value_or(kit.skinHex);
    return kit;
}

std::uint32_t MapSkin::nameColour() const {
    if (!accent) return color;
    const double jersey = luma(color);
    // Jersey 0x202020 has luma 32, so a white accent (255) is used. Jersey 0x808080 has 128, not
    // below 110, and keeps its own colour even beside a white accent.
    return luma(*accent) > jersey && jersey < darkLuma ? *accent : color;
}

std::set<MapSkin::Piece> MapSkin::covers(const std::set<Part>& parts) {
    std::set<Piece> pieces;
    if (std::all_of(bodyParts.begin(), bodyParts.end(), [&](Part part) { return parts.contains(part); }))
        pieces.insert(Piece::body);
    // The two enums number the legs differently (thighLeft is 6 as a part, 1 as a piece), so the
    // pairs are spelled out and a cast would not do.
    constexpr std::array<std::pair<Part, Piece>, 4> legs{{{Part::thighLeft, Piece::thighLeft},
                                                          {Part::thighRight, Piece::thighRight},
                                                          {Part::shinLeft, Piece::shinLeft},
                                                          {Part::shinRight, Piece::shinRight}}};
    for (const auto& [part, piece] : legs)
        if (parts.contains(part)) pieces.insert(piece);
    return pieces;
}

// Takes in the same members as the defaulted operator==. Equal skins walk attach in the same key
// order, so they hash alike.
std::size_t MapSkin::hash() const {
    ValueHash h;
    h.field(id).field(name).field(pattern).field(color).field(accent).field(helmet).field(shorts);
    h.field(socks).field(shoes).field(bike).field(skin).field(jerseyTexture).field(jerseyTint);
    // The count goes in ahead of the entries, so the hash also reflects where the attached models
    // end and hides begins.
    h.add(attach.size());
    for (const auto& [part, model] : attach)
        h.field(part).field(model);
    h.field(hides);
    return h.value;
}

std::string_view toRaw(MapSkin::Part part) {
    return textOf(partTexts, part);
}

std::optional<MapSkin::Part> mapSkinPartFromRaw(std::string_view raw) {
    return fromTexts<MapSkin::Part>(partTexts, raw);
}

std::string_view toRaw(MapSkin::Piece piece) {
    return textOf(pieceTexts, piece);
}

std::optional<MapSkin::Piece> mapSkinPieceFromRaw(std::string_view raw) {
    return fromTexts<MapSkin::Piece>(pieceTexts, raw);
}

std::string_view toRaw(MapSkin::Hides hides) {
    return textOf(hidesTexts, hides);
}

std::optional<MapSkin::Hides> mapSkinHidesFromRaw(std::string_view raw) {
    return fromTexts<MapSkin::Hides>(hidesTexts, raw);
}

} // namespace rovancore
