// The names custom maps travel under on the network: a map's one-byte channel (its wire index) and
// a route's network name, route identifier + "@" + map identifier. Map identifiers are 64
// lower-case hexadecimal digits. Pure functions; any thread may call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct CustomMapNet {
    // The one-byte channels that custom maps use, both ends included.
    static constexpr std::uint8_t firstChannel = 64;
    static constexpr std::uint8_t lastChannel = 127;

    struct RouteName {
        std::string route;
        std::string mapID;
        bool operator==(const RouteName&) const = default;
    };

    // Exactly 64 bytes of 0-9 and a-f.
    static bool isMapID(std::string_view text) noexcept;
    // The parts of route + "@" + mapID, when the route is an identifier (MapText::isIdentifier) and
    // the map identifier passes isMapID; exactly one "@".
    static std::optional<RouteName> parse(std::string_view text);
    // route + "@" + mapID, unchecked.
    static std::string name(std::string_view route, std::string_view mapID);
    // 64 + (the byte of the first two hex digits) mod 64; 64 when they are not hex digits.
    static std::uint8_t channel(std::string_view mapID);
};

} // namespace rovancore
