// The training zones of the fitness page and the ride results: seven power zones as fractions of
// the threshold power (FTP) and five heart-rate zones as fractions of the maximum heart rate, with
// their ranges, names and the seconds a ride spent in each. Apart from the workouts' own Zone,
// whose z7 starts at 1.5. Plain values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

// Zones compare by their order, z1 < ... < z7; a zone's id and stored form are its raw number.
class PowerZone {
public:
    enum Case : std::uint8_t { z1 = 1, z2, z3, z4, z5, z6, z7 };
    static constexpr std::array<Case, 7> allCases{z1, z2, z3, z4, z5, z6, z7};
    // Each zone's lower bound as a fraction of FTP.
    static constexpr std::array<double, 7> floors{0, 0.56, 0.76, 0.91, 1.06, 1.21, 1.51};

    constexpr PowerZone(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }
    std::int64_t id() const noexcept { return value_; }
    std::int64_t rawValue() const noexcept { return value_; }
    // 1 to 7; anything else gives none.
    static std::optional<PowerZone> fromRaw(std::int64_t raw);

    double floor() const { return floors[static_cast<std::size_t>(value_) - 1]; }
    // The next zone's floor; none for z7.
    std::optional<double> ceiling() const;
    // Localised on every read.
    std::string title() const;

    // The highest zone whose floor is at or below the fraction; a boundary belongs to the upper
    // zone and a value that is no number is z1.
    static PowerZone of(double fraction);
    // The zone of watts / max(1, ftp).
    static PowerZone of(double watts, double ftp);

    // Whole watts of the zone: neighbouring zones meet with no gap and no overlap. high is none for
    // z7. An FTP that is not finite counts as 0 (every zone below z7 then gives 0 to -1).
    struct Watts {
        std::int64_t low = 0;
        std::optional<std::int64_t> high;
        bool operator==(const Watts&) const = default;
    };
    Watts watts(double ftp) const;

    // Seconds per zone (seven entries) of one-second samples; all zeros unless ftp is above 0.
    static std::vector<double> seconds(std::span<const double> watts, double ftp);

private:
    Case value_;
};

class HeartZone {
public:
    enum Case : std::uint8_t { z1 = 1, z2, z3, z4, z5 };
    static constexpr std::array<Case, 5> allCases{z1, z2, z3, z4, z5};
    // Each zone's lower bound as a fraction of the maximum heart rate.
    static constexpr std::array<double, 5> floors{0, 0.6, 0.7, 0.8, 0.9};

    constexpr HeartZone(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }
    std::int64_t id() const noexcept { return value_; }
    std::int64_t rawValue() const noexcept { return value_; }
    // 1 to 5; anything else gives none.
    static std::optional<HeartZone> fromRaw(std::int64_t raw);

    double floor() const { return floors[static_cast<std::size_t>(value_) - 1]; }
    std::optional<double> ceiling() const;
    // The power, as a fraction of FTP, that a rider typically holds in the zone.
    double typicalPower() const;
    std::string title() const;

    // The zone of bpm / max(1, maxHR); a boundary belongs to the upper zone, no number is z1.
    static HeartZone of(double bpm, double maxHR);

    // Whole beats low through high (never backwards); z5 ends at maxHR rounded. A maximum heart
    // rate that is not finite counts as 0 (every zone is then 0 to 0).
    struct Beats {
        std::int64_t low = 0;
        std::int64_t high = 0;
        bool operator==(const Beats&) const = default;
    };
    Beats bpm(double maxHR) const;

    // Seconds per zone (five entries): every reading above 0 counts; absent readings count nowhere.
    static std::vector<double> seconds(std::span<const std::optional<std::int64_t>> bpm, double maxHR);

private:
    Case value_;
};

} // namespace rovancore
