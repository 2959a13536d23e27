// Credit lines a map names its sources with.
#pragma once

#include <string_view>

namespace rovancore {

struct MapCredits {
    static constexpr std::string_view openStreetMap = "\xC2\xA9 OpenStreetMap contributors";
};

} // namespace rovancore
