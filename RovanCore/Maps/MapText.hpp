// What an identifier that a map, route, rating or ledger record carries may look like. Pure
// functions of their arguments; any thread may call them.
#pragma once

#include <string_view>

namespace rovancore {

struct MapText {
    // 2 to 40 bytes of a-z, 0-9 and "-", not beginning with "-".
    static bool isIdentifier(std::string_view s) noexcept;
};

} // namespace rovancore
