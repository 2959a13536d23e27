// The seven power zones of a target, z1 to z7 (raw values 1 to 7), with their names and colours.
// A plain value; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace rovancore {

class Zone {
public:
    enum Case : std::uint8_t { z1 = 1, z2, z3, z4, z5, z6, z7 };
    static constexpr std::array<Case, 7> allCases{z1, z2, z3, z4, z5, z6, z7};
    constexpr Zone(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }

    // The zone of a target given as a fraction of FTP; each bound belongs to the higher zone, and
    // a value that is no number is z7.
    static Zone of(double pct);
    // 1 to 7; anything else gives none.
    static std::optional<Zone> fromRaw(std::int64_t raw);
    std::int64_t rawValue() const { return value_; }

    // Localised on every read ("VO₂" for z5).
    std::string name() const;
    // 0xRRGGBB.
    std::uint32_t hex() const;

private:
    Case value_;
};

} // namespace rovancore
