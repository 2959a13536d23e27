// Reading and writing the colour codes typed into a colour's code field: #RRGGBB, RRGGBB, #RGB and
// rgb(R, G, B). A colour is 0xRRGGBB in an unsigned 32-bit word. Stateless; any thread may call it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rovancore {

struct ColourCode final {
    ColourCode() = delete;

    enum class Problem : std::uint8_t { empty, notACode, outOfRange };

    struct Bytes {
        int r, g, b;
        bool operator==(const Bytes&) const = default;
    };
    struct Components {
        double red, green, blue;
        bool operator==(const Components&) const = default;
    };

    static std::variant<std::uint32_t, Problem> parse(std::string_view text);
    static std::optional<std::uint32_t> colour(std::string_view text);
    static std::string hex(std::uint32_t colour);
    static std::string rgb(std::uint32_t colour);
    static Bytes bytes(std::uint32_t colour);
    static Components components(std::uint32_t colour);
    // Each channel from 0 to 1; NaN and values at or below 0 give 0, values above 1 count as 1.
    static std::uint32_t colour(double red, double green, double blue);

    // The problem as shown under the code field, in the current language.
    static std::string message(Problem problem);
};

} // namespace rovancore
