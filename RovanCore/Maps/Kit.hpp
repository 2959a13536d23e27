// A rider's kit: how a rider looks on the road, a jersey pattern and eight colours. Computer riders
// may carry one, and a map skin gives one. Its stored JSON form reads leniently, so an old or
// damaged kit still loads. A plain value.
#pragma once

#include "RovanCore/Maps/Jerseys.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace rovancore {

// Every colour is 0xRRGGBB in the low 24 bits.
struct Kit {
    JerseyPattern pattern{};
    std::uint32_t colorHex = 0x22E4FF; // the jersey's main colour
    std::uint32_t accentHex = 0xFFFFFF;
    std::uint32_t helmetHex = 0xF4F6FA;
    std::uint32_t shortsHex = 0x16161C;
    std::uint32_t socksHex = 0xF4F4F6;
    std::uint32_t shoesHex = 0xF2F2F2;
    std::uint32_t bikeHex = 0x2A2D38;
    std::uint32_t skinHex = 0xE8B996; // the rider's skin tone

    // The palettes offered for jerseys, for shorts and bikes, and for skin tones.
    static constexpr std::array<std::uint32_t, 16> colors{
        0x22E4FF, 0xFF2E88, 0xFFE45E, 0x3DFF9A, 0xFF8A3D, 0x8B5CFF, 0xFFFFFF, 0x2B59FF,
        0xE0203A, 0x1A1A22, 0xC6FF3D, 0xFF4FD8, 0x00B3A4, 0xF2A0C0, 0x7A4A32, 0xA8B8D0};
    static constexpr std::array<std::uint32_t, 6> neutrals{0x16161C, 0x2A2D38, 0x5A5E6A,
                                                           0xA8ACB6, 0xF2F2F2, 0x0B1F4A};
    static constexpr std::array<std::uint32_t, 8> skins{0xF6D5BC, 0xF1C9A5, 0xE8B996, 0xE0AC80,
                                                        0xC98E68, 0xA8704C, 0x7A4A32, 0x5A3624};

    // The pattern a kit wears now that "neon", "rainbow", "polka" and "green" are withdrawn: those
    // give "solid", any other pattern is kept.
    static JerseyPattern migrated(const JerseyPattern& pattern);

    // {"pattern", "colorHex", ..., "skinHex"} in field order, colours as decimal numbers.
    JSONValue toJSON() const;
    // Only a value that is not an object fails (MapDecodeError at path). A field that is missing,
    // null or unreadable (a pattern that is no id, a colour that is not a whole number from 0 to
    // 4294967295, another JSON kind) keeps its default; the pattern then goes through migrated.
    // Other keys are ignored.
    static Kit fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const Kit&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
