// Random 128-bit identifiers (UUID version 4, RFC 4122) from the system's secure random source,
// with their usual text form. A value type; random() may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voveravu {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

    // 122 random bits, with the version (4) and variant (binary 10) bits set.
    static Uuid random();
    // The 36-character form, 8-4-4-4-12 upper-case hexadecimal digits joined by "-".
    std::string text() const;
    // A text in that form, with digits of either case; anything else gives none.
    static std::optional<Uuid> parse(std::string_view text);
};

} // namespace voveravu
