#include "RovanCore/Maps/MapSkin.hpp"

#include "RovanCore/Model/RawTexts.hpp"

namespace rovancore {
namespace {

constexpr std::array<std::string_view, 10> partTexts{
    "helmet",        "torso",      "shoulder-left", "shoulder-right", "forearm-left",
    "forearm-right", "thigh-left", "thigh-right",   "shin-left",      "shin-right"};
constexpr std::array<std::string_view, 1> hidesTexts{"rider"};

} // namespace

std::string_view toRaw(MapSkin::Part part) {
    return textOf(partTexts, part);
}

std::optional<MapSkin::Part> mapSkinPartFromRaw(std::string_view raw) {
    return fromTexts<MapSkin::Part>(partTexts, raw);
}

std::string_view toRaw(MapSkin::Hides hides) {
    return textOf(hidesTexts, hides);
}

std::optional<MapSkin::Hides> mapSkinHidesFromRaw(std::string_view raw) {
    return fromTexts<MapSkin::Hides>(hidesTexts, raw);
}

} // namespace rovancore
