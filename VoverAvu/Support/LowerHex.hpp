// The test for the hex text that hex() in Bytes.hpp writes: digits 0-9 and a-f only, so a reader
// can refuse capitals where equal bytes must have one text. Header-only; any thread may call it.
#pragma once

#include <cstddef>
#include <string_view>

namespace voveravu {

// Exactly `digits` characters, each 0-9 or a-f.
inline bool isLowerHex(std::string_view text, std::size_t digits) noexcept {
    if (text.size() != digits) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace voveravu
