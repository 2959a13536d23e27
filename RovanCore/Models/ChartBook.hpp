// The chart book (chart.json): the look of a map's drawn chart. For now this holds the rule for
// the names of the symbols that badges and a world's symbol use. Pure functions; any thread may
// call them.
#pragma once

#include <string_view>

namespace rovancore {

struct ChartBook {
    // 1 to 64 bytes of a-z, 0-9 and ".", the first not "." (mountain.2.fill).
    static bool isSymbol(std::string_view name) noexcept;
};

} // namespace rovancore
