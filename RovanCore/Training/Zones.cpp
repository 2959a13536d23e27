#include "RovanCore/Training/Zones.hpp"

#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace rovancore {
namespace {

// Takes off a hair before rounding up, so that a product like 0.56 * 250 = 140.00000000000003 still
// gives 140.
constexpr double productSlack = 0.000001;

// The FTP or maximum heart rate a range is made from: a value that is not finite counts as 0.
double usable(double value) {
    return std::isfinite(value) ? value : 0;
}

static_assert(std::is_sorted(PowerZone::floors.begin(), PowerZone::floors.end()));
static_assert(std::is_sorted(HeartZone::floors.begin(), HeartZone::floors.end()));

// The highest zone whose floor is at or below the fraction, as an index; 0 for no number. The
// floors rise, so that is the number of floors after the first that the fraction reaches.
template <std::size_t N> std::size_t zoneIndex(const std::array<double, N>& floors, double fraction) {
    std::size_t index = 0;
    for (std::size_t i = 1; i < N; ++i)
        index += fraction >= floors[i] ? 1 : 0;
    return index;
}

// Seconds per zone of the samples counted, each made a fraction. zoneIndex counts the floors a
// fraction reaches, so a zone's samples are those reaching its floor less those reaching the next:
// whole-number counts per floor with no branch per sample (a table indexed by zone would make each
// sample's count wait for the one before).
template <std::size_t N, class Samples, class Fraction>
std::vector<double> secondsIn(const std::array<double, N>& floors, const Samples& samples,
                              Fraction fraction) {
    std::array<std::int64_t, N> reaching{};
    for (const auto& sample : samples) {
        const auto [counted, value] = fraction(sample);
        reaching[0] += counted ? 1 : 0;
        for (std::size_t i = 1; i < N; ++i)
            reaching[i] += counted && value >= floors[i] ? 1 : 0;
    }
    std::vector<double> seconds(N);
    for (std::size_t z = 0; z < N; ++z)
        seconds[z] = static_cast<double>(reaching[z] - (z + 1 < N ? reaching[z + 1] : 0));
    return seconds;
}

std::int64_t boundOf(double fraction, double reference) {
    return voveravu::ceiled<std::int64_t>(fraction * reference - productSlack);
}

} // namespace

std::optional<PowerZone> PowerZone::fromRaw(std::int64_t raw) {
    if (raw < 1 || raw > static_cast<std::int64_t>(allCases.size())) return std::nullopt;
    return PowerZone(allCases[static_cast<std::size_t>(raw - 1)]);
}

std::optional<double> PowerZone::ceiling() const {
    if (value_ == z7) return std::nullopt;
    return floors[static_cast<std::size_t>(value_)];
}

std::string PowerZone::title() const {
    switch (value_) {
    case z1:
        return tr("Recovery", "Power zone 1's name (Fitness page, ride results). Under 12 characters.");
    case z2:
        return tr("Endurance", "Power zone 2's name (Fitness page, ride results). Under 12 characters.");
    case z3:
        return tr("Tempo", "Power zone 3's name (Fitness page, ride results). Under 12 characters.");
    case z4:
        return tr("Threshold", "Power zone 4's name (Fitness page, ride results). Under 12 characters.");
    case z5:
        return tr("VO2 max", "Power zone 5's name (Fitness page, ride results). Under 12 characters.");
    case z6:
        return tr("Anaerobic", "Power zone 6's name (Fitness page, ride results). Under 12 characters.");
    case z7:
        return tr("Sprint", "Power zone 7's name (Fitness page, ride results). Under 12 characters.");
    }
    return {};
}

PowerZone PowerZone::of(double fraction) {
    return allCases[zoneIndex(floors, fraction)];
}

PowerZone PowerZone::of(double watts, double ftp) {
    return of(watts / std::max(1.0, ftp));
}

PowerZone::Watts PowerZone::watts(double ftp) const {
    const double reference = usable(ftp);
    Watts range;
    range.low = value_ == z1 ? 0 : boundOf(floor(), reference);
    if (const auto top = ceiling()) range.high = voveravu::saturatingAdd(boundOf(*top, reference), -1);
    return range;
}

std::vector<double> PowerZone::seconds(std::span<const double> watts, double ftp) {
    if (!(ftp > 0)) return std::vector<double>(allCases.size(), 0);
    const double reference = std::max(1.0, ftp); // as of(watts, ftp) divides
    return secondsIn(floors, watts,
                     [reference](double sample) { return std::pair(true, sample / reference); });
}

std::optional<HeartZone> HeartZone::fromRaw(std::int64_t raw) {
    if (raw < 1 || raw > static_cast<std::int64_t>(allCases.size())) return std::nullopt;
    return HeartZone(allCases[static_cast<std::size_t>(raw - 1)]);
}

std::optional<double> HeartZone::ceiling() const {
    if (value_ == z5) return std::nullopt;
    return floors[static_cast<std::size_t>(value_)];
}

double HeartZone::typicalPower() const {
    static constexpr std::array<double, 5> typical{0.45, 0.65, 0.82, 0.96, 1.1};
    return typical[static_cast<std::size_t>(value_) - 1];
}

std::string HeartZone::title() const {
    switch (value_) {
    case z1:
        return tr("Recovery", "Heart-rate zone 1's name (Fitness page, ride results). Under 12 characters.");
    case z2:
        return tr("Endurance", "Heart-rate zone 2's name (Fitness page, ride results). Under 12 characters.");
    case z3:
        return tr("Tempo", "Heart-rate zone 3's name (Fitness page, ride results). Under 12 characters.");
    case z4:
        return tr("Threshold", "Heart-rate zone 4's name (Fitness page, ride results). Under 12 characters.");
    case z5:
        return tr("Maximum", "Heart-rate zone 5's name (Fitness page, ride results). Under 12 characters.");
    }
    return {};
}

HeartZone HeartZone::of(double bpm, double maxHR) {
    return allCases[zoneIndex(floors, bpm / std::max(1.0, maxHR))];
}

HeartZone::Beats HeartZone::bpm(double maxHR) const {
    const double reference = usable(maxHR);
    Beats range;
    range.low = value_ == z1 ? 0 : boundOf(floor(), reference);
    const auto top = ceiling();
    range.high = top ? voveravu::saturatingAdd(boundOf(*top, reference), -1)
                     : voveravu::rounded<std::int64_t>(reference);
    range.high = std::max(range.low, range.high);
    return range;
}

std::vector<double> HeartZone::seconds(std::span<const std::optional<std::int64_t>> bpm, double maxHR) {
    const double reference = std::max(1.0, maxHR); // as of(bpm, maxHR) divides
    return secondsIn(floors, bpm, [reference](const std::optional<std::int64_t>& sample) {
        const std::int64_t beats = sample.value_or(0);
        return std::pair(beats > 0, static_cast<double>(beats) / reference);
    });
}

} // namespace rovancore
