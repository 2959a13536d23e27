/*
 * Sorts a power target into one of seven zones and gives each zone a localised name and a colour.
 * The zone's value, 1 to 7, drives the name switch and, less one, indexes the colour table.
 */
#include "RovanCore/Workouts/Zone.hpp"

#include "RovanCore/Language/Language.hpp"

namespace rovancore {
namespace {

constexpr std::string_view zoneNote = "The name of a power zone, on the ride screen and in workouts. Short.";
constexpr std::array<std::uint32_t, 7> zoneColours{0x7A8CFF, 0x22E4FF, 0x3DFF9A, 0xFFE45E,
                                                   0xFF8A3D, 0xFF2E88, 0xC04BFF};

} // namespace

Zone Zone::of(double pct) {
    // The bounds rise, so each test needs only its upper one: 0.76 fails the first two, passes the
    // third and gives z3.
    if (pct < 0.56) return z1;
    if (pct < 0.76) return z2;
    if (pct < 0.91) return z3;
    if (pct < 1.06) return z4;
    if (pct < 1.21) return z5;
    if (pct < 1.5) return z6;
    return z7;
}

std::optional<Zone> Zone::fromRaw(std::int64_t raw) {
    // Checked before the subtraction, so the index stays within 0 to 6.
    if (raw < 1 || raw > 7) return std::nullopt;
    return Zone(allCases[static_cast<std::size_t>(raw - 1)]);
}

std::string Zone::name() const {
    switch (value_) {
    case z1:
        return tr("Recovery", zoneNote);
    case z2:
        return tr("Endurance", zoneNote);
    case z3:
        return tr("Tempo", zoneNote);
    case z4:
        return tr("Threshold", zoneNote);
    case z5:
        return tr("VO₂", zoneNote);
    case z6:
        return tr("Anaerobic", zoneNote);
    case z7:
        return tr("Sprint", zoneNote);
    }
    return {};
}

std::uint32_t Zone::hex() const {
    return zoneColours[static_cast<std::size_t>(value_) - 1];
}

} // namespace rovancore
