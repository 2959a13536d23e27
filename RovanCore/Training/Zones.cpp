#include "RovanCore/Training/Zones.hpp"

#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Seconds per zone from the number of samples reaching each floor: a zone's samples are those
// reaching its floor less those reaching the next (zoneIndex counts the floors a fraction reaches).
template <std::size_t N> std::vector<double> secondsFrom(const std::array<std::int64_t, N>& reaching) {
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
    // Whole-number counts per floor, with no branch per sample.
    constexpr std::size_t N = floors.size();
    std::array<std::int64_t, N> reaching{};
    reaching[0] = static_cast<std::int64_t>(watts.size());
    std::size_t i = 0;
#if defined(__SSE2__)
    // Two samples at a time: a comparison's mask is -1 in each lane that reaches the floor.
    const __m128d divisor = _mm_set1_pd(reference);
    __m128i counts[N] = {}; // (a std::array would drop the type's alignment attribute)
    for (; i + 2 <= watts.size(); i += 2) {
        const __m128d fraction = _mm_div_pd(_mm_loadu_pd(&watts[i]), divisor);
        for (std::size_t f = 1; f < N; ++f)
            counts[f] =
                _mm_sub_epi64(counts[f], _mm_castpd_si128(_mm_cmpge_pd(fraction, _mm_set1_pd(floors[f]))));
    }
    for (std::size_t f = 1; f < N; ++f) {
        std::array<std::int64_t, 2> lanes;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.data()), counts[f]);
        reaching[f] = lanes[0] + lanes[1];
    }
#endif
    for (; i < watts.size(); ++i) {
        const double fraction = watts[i] / reference;
        for (std::size_t f = 1; f < N; ++f)
            reaching[f] += fraction >= floors[f] ? 1 : 0;
    }
    return secondsFrom(reaching);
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
    // The zone of every heart rate a heart can have, worked out once; others are divided for.
    constexpr std::int64_t tabled = 256;
    std::array<std::uint8_t, tabled> zoneOf{};
    for (std::int64_t beats = 0; beats < tabled; ++beats)
        zoneOf[static_cast<std::size_t>(beats)] =
            static_cast<std::uint8_t>(zoneIndex(floors, static_cast<double>(beats) / reference));
    // Four tallies taken in turn, so that a count need not wait for the one before when the rate
    // stays in one zone.
    constexpr std::size_t tallies = 4;
    std::array<std::array<std::int64_t, floors.size()>, tallies> counts{};
    for (std::size_t i = 0; i < bpm.size(); ++i) {
        const std::int64_t beats = bpm[i].value_or(0);
        if (beats <= 0) continue;
        const std::size_t zone = beats < tabled ? zoneOf[static_cast<std::size_t>(beats)]
                                                : zoneIndex(floors, static_cast<double>(beats) / reference);
        ++counts[i % tallies][zone];
    }
    std::vector<double> seconds(floors.size(), 0);
    for (const auto& tally : counts)
        for (std::size_t z = 0; z < floors.size(); ++z)
            seconds[z] += static_cast<double>(tally[z]);
    return seconds;
}

} // namespace rovancore
