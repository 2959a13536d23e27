// Reads untrusted bytes as a skin file, with today's patterns and with a shorter list that retires
// some. Nothing may throw; a read gives a skin with warnings only, or no skin and one error last;
// every issue names the file; a skin keeps the reader's promises (a title, a pattern it may wear,
// 24-bit colours, texture and model names of the package's form).
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapWad.hpp"

#include <algorithm>
#include <cstdlib>

using rovancore::JerseyPattern;
using rovancore::MapSkin;

namespace {

const rovancore::TextureNames textures{"stripes.png", "tint.png"};

void check(const MapSkin::Read& read, std::span<const JerseyPattern> allowed) {
    for (const rovancore::MapIssue& issue : read.issues)
        if (!issue.path.starts_with("skins/fuzz.json") || issue.message.empty()) std::abort();
    const auto errors = std::count_if(read.issues.begin(), read.issues.end(),
                                      [](const rovancore::MapIssue& issue) { return issue.isError(); });
    if (!read.skin) {
        if (errors != 1 || !read.issues.back().isError()) std::abort();
        return;
    }
    if (errors != 0) std::abort();
    const MapSkin& skin = *read.skin;
    if (skin.id != "fuzz" || rovancore::MapText::problem(skin.name, rovancore::MapText::Kind::title))
        std::abort();
    if (std::find(allowed.begin(), allowed.end(), skin.pattern) == allowed.end() &&
        skin.pattern != JerseyPattern::solid())
        std::abort();
    for (const auto& colour : {std::optional(skin.color), skin.accent, skin.helmet, skin.shorts, skin.socks,
                               skin.shoes, skin.bike, skin.skin})
        if (colour && *colour > 0xFFFFFF) std::abort();
    for (const auto& picture : {skin.jerseyTexture, skin.jerseyTint})
        if (picture && !textures.contains(*picture)) std::abort();
    for (const auto& [part, model] : skin.attach)
        if (!rovancore::MapWad::isName(model)) std::abort();
    if (MapSkin::covers({}).size() != 0 || skin.kit().colorHex != skin.color) std::abort();
    const std::uint32_t name = skin.nameColour();
    if (name != skin.color && name != skin.accent) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const voveravu::ByteView bytes(data, size);
    const rovancore::MapWadLimits& limits = rovancore::MapWadLimits::standard;
    check(MapSkin::read(bytes, "fuzz", textures, limits), MapSkin::patterns());
    check(MapSkin::read(bytes, "fuzz", textures, limits, JerseyPattern::classic()), JerseyPattern::classic());
    return 0;
}
