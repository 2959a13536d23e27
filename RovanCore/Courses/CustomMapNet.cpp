#include "RovanCore/Courses/CustomMapNet.hpp"

#include "RovanCore/Maps/MapText.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/LowerHex.hpp"

namespace rovancore {

bool CustomMapNet::isMapID(std::string_view text) noexcept {
    return voveravu::isLowerHex(text, 64);
}

std::optional<CustomMapNet::RouteName> CustomMapNet::parse(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view route = text.substr(0, at);
    const std::string_view mapID = text.substr(at + 1);
    // A second "@" would make a third piece; isMapID refuses it anyway, but say so plainly.
    if (mapID.find('@') != std::string_view::npos) return std::nullopt;
    if (!MapText::isIdentifier(route) || !isMapID(mapID)) return std::nullopt;
    return RouteName{std::string(route), std::string(mapID)};
}

std::string CustomMapNet::name(std::string_view route, std::string_view mapID) {
    std::string out;
    out.reserve(route.size() + 1 + mapID.size());
    out.append(route).append(1, '@').append(mapID);
    return out;
}

std::uint8_t CustomMapNet::channel(std::string_view mapID) {
    // The first two characters are read as one byte, as the hex decoder reads the identifier.
    const auto first = voveravu::fromHex(mapID.substr(0, 2));
    if (!first || first->empty()) return firstChannel;
    return static_cast<std::uint8_t>(firstChannel + (*first)[0] % 64);
}

} // namespace rovancore
