// Writes a model back as model file text that OBJModel::read takes again: the same parts, names,
// pivots, materials, vertex order and indices, numbers rounded as the caller's precision says.
// Openings and computed normals are not written. Pure functions, locale-free; any thread.
#pragma once

#include "RovanCore/Models/OBJModel.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct OBJWriter final {
    OBJWriter() = delete;

    // How positions and pivots are written: rounded to at most n decimals, or as the shortest text
    // that reads back to the same float.
    class Precision {
    public:
        enum class Kind : std::uint8_t { decimals, exact };

        // n is 0 to 18; anything else is the caller's error and throws std::invalid_argument.
        static Precision decimals(int n);
        static constexpr Precision exact() noexcept { return Precision(Kind::exact, 0); }

        constexpr Kind kind() const noexcept { return kind_; }
        // The n of `decimals`; 0 for `exact`.
        constexpr int places() const noexcept { return places_; }

        bool operator==(const Precision&) const = default;

    private:
        constexpr Precision(Kind kind, int places) noexcept : kind_(kind), places_(places) {}
        Kind kind_;
        int places_;
    };

    // The whole file, every line ended by LF: "# " and each header text, then the parts. A header
    // text is written on one line (oneLine): its control characters and line separators become
    // spaces, so no text can add a statement.
    static std::string write(const OBJModel& model, const std::vector<std::string>& header,
                             Precision precision);

    // x·10^n in double, rounded halves away from zero to an integer k, written with the point n
    // digits from the right and trailing zeros dropped: 2.5 → "2.5", −1.25 (n = 1) → "-1.3".
    // A non-finite k, or one that is 0, gives "0", so a negative zero never shows. n is 0 to 18;
    // anything else throws std::invalid_argument.
    static std::string fixed(float x, int n);
    static void appendFixed(std::string& out, float x, int n);

    // Linear RGB to sRGB, each component clamped to 0–1 first (NaN counts as 0).
    static OBJModel::Vec3 srgb(OBJModel::Vec3 linear) noexcept;
    // The sRGB form as "#rrggbb", each component ×255 rounded halves away from zero.
    static std::string hex(OBJModel::Vec3 linear);
};

} // namespace rovancore
