// The rider's threshold power (FTP) over time: the dated changes the rider made, tests measured,
// the detector spotted or old rides carried. It answers what the threshold was at an instant and
// when it was last set, and rebuilds itself from the stored changes and the threshold saved with
// each ride. Plain values; callers own them.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class FTPSource {
public:
    enum Case : std::uint8_t { test, manual, detected, ridden };
    static constexpr std::array<Case, 4> allCases{test, manual, detected, ridden};

    constexpr FTPSource(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }

    std::string_view rawValue() const;
    // Only the four raw texts.
    static std::optional<FTPSource> fromRaw(std::string_view raw);
    // Localised on every read: "Ramp test", "Set by hand", "Spotted", "From your rides".
    std::string title() const;

private:
    Case value_;
};

struct FTPChange {
    double date = 0;  // seconds since 1970, from when the threshold took this value
    double watts = 0; // the threshold from then on
    FTPSource source = FTPSource::manual;

    // The date in whole milliseconds since 1970 (halves away from zero), as decimal text.
    std::string id() const;

    bool operator==(const FTPChange&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // {"date", "watts", "source"}, the date in seconds since 2001-01-01 UTC. Reading ignores other
    // keys and takes a source it does not know as manual; a missing key or a value of the wrong
    // kind throws MapDecodeError.
    JSONValue toJSON() const;
    static FTPChange fromJSON(const JSONValue& value, std::string_view path = {});
};

// What one saved ride says about the threshold.
struct FTPRideFact {
    double date = 0;
    double ftp = 0; // 0 or less: not recorded
    std::optional<double> rampEstimate;

    bool operator==(const FTPRideFact&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

class FTPHistory {
public:
    FTPHistory() = default;
    // The changes sorted by date; equal dates keep their order.
    explicit FTPHistory(std::vector<FTPChange> changes);
    // Rebuilt from the stored changes and the thresholds the rides carried.
    FTPHistory(std::vector<FTPChange> set, std::span<const FTPRideFact> rides);

    // Earliest first.
    const std::vector<FTPChange>& changes() const noexcept { return changes_; }
    std::optional<FTPChange> latest() const;
    // The last change that was not read back from rides.
    std::optional<FTPChange> lastSet() const;
    // The watts of the last change dated at or before the instant.
    std::optional<double> ftp(double on) const;
    // Records a change; a hand edit less than `merge` seconds after a hand edit replaces it, and the
    // replaced change is returned.
    std::optional<FTPChange> add(const FTPChange& change, double merge);

    bool operator==(const FTPHistory&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

private:
    void insert(const FTPChange& change);
    std::vector<FTPChange> changes_;
};

} // namespace rovancore
