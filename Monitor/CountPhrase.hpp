// How the monitor's panes write a count in their texts: the number in plain decimal digits, a
// space, then the singular word for exactly 1 and the plural word otherwise ("0 riders",
// "1 rider"). Locale-free, so the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace monitor {

inline std::string countPhrase(std::int64_t n, std::string_view one, std::string_view many) {
    std::string out = std::to_string(n);
    out += ' ';
    out += n == 1 ? one : many;
    return out;
}

} // namespace monitor
