// How riders are classed for racing: the ability category A to D by power per kilogram, the age
// band of age rankings, and the gender. Their one-text values are their only form in files and
// messages; reading any other text gives nothing (or fails the JSON record that holds it).
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// The enumerators' values are the ranks, so < orders D < C < B < A.
enum class RiderCategory : std::uint8_t { a = 3, b = 2, c = 1, d = 0 };
inline constexpr std::array<RiderCategory, 4> allRiderCategories{RiderCategory::a, RiderCategory::b,
                                                                 RiderCategory::c, RiderCategory::d};

// "A" to "D".
std::string_view toRaw(RiderCategory category);
std::optional<RiderCategory> riderCategoryFromRaw(std::string_view raw);
constexpr int rank(RiderCategory category) {
    return static_cast<int>(category);
}
// The W/kg of threshold power from which a rider no longer belongs in the category; none for A.
std::optional<double> ceiling(RiderCategory category);
// The 20- and 5-minute W/kg above which a rider has outgrown the category; none for A.
std::optional<double> limit20(RiderCategory category);
std::optional<double> limit5(RiderCategory category);
// The next category up; none for A.
std::optional<RiderCategory> up(RiderCategory category);
// The category for a threshold power; a weight of 1 kg or less makes ftp itself the W/kg.
RiderCategory riderCategoryOf(double ftp, double weightKg);
// Whether the best 20- or 5-minute power is strictly above the category's limits. Never for A,
// nor for a weight that is not above 0.
bool isOutOf(RiderCategory category, double best20, double best5, double weightKg);
// The categories whose races a rider of this one may enter: its own and every higher, lowest first.
std::vector<RiderCategory> raceable(RiderCategory category);
// The head start over category A in a chase race of km kilometres, in whole seconds (halves away
// from zero).
double chaseHeadStart(RiderCategory category, double km);

enum class AgeBand : std::uint8_t { under30, thirties, forties, fifties, sixties, over70 };
inline constexpr std::array<AgeBand, 6> allAgeBands{AgeBand::under30, AgeBand::thirties, AgeBand::forties,
                                                    AgeBand::fifties, AgeBand::sixties,  AgeBand::over70};

// "U30", "30-39" ... "70+".
std::string_view toRaw(AgeBand band);
std::optional<AgeBand> ageBandFromRaw(std::string_view raw);
constexpr int rank(AgeBand band) {
    return static_cast<int>(band);
}
// "U30" in the current language; the others are their text value with an en dash for the hyphen.
std::string title(AgeBand band);
// Negative ages count as under 30.
AgeBand ageBandOf(std::int64_t age);
// The year minus the birth year, whatever the birthday; held at the 64-bit limits.
std::int64_t racingAge(std::int64_t birthYear, std::int64_t year);
AgeBand ageBandOf(std::int64_t birthYear, std::int64_t year);

enum class RiderGender : std::uint8_t { woman, man };
inline constexpr std::array<RiderGender, 2> allRiderGenders{RiderGender::woman, RiderGender::man};

// "F" or "M".
std::string_view toRaw(RiderGender gender);
std::optional<RiderGender> riderGenderFromRaw(std::string_view raw);
std::string title(RiderGender gender);

// JSON holds the text value; any other value throws MapDecodeError at path.
JSONValue toJSON(RiderCategory category);
JSONValue toJSON(AgeBand band);
JSONValue toJSON(RiderGender gender);
RiderCategory riderCategoryFromJSON(const JSONValue& value, std::string_view path = {});
AgeBand ageBandFromJSON(const JSONValue& value, std::string_view path = {});
RiderGender riderGenderFromJSON(const JSONValue& value, std::string_view path = {});

} // namespace rovancore
