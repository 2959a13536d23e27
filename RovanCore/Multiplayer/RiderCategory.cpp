/*
 * Sorts riders into ability categories, age bands and genders, and turns those values to and from
 * their texts. Category figures sit in one table indexed by rank, D first, while ages and genders
 * index plain text arrays by enumerator value; reordering an enum or its table alone would mix
 * them up. Reading runs the other way, through shared helpers that search the same texts, and the
 * JSON readers wrap those. No state is kept, so calls may come in any order.
 */
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/EnumCases.hpp"
#include "RovanCore/Support/RawTexts.hpp"

#include <cmath>
#include <limits>

namespace rovancore {
namespace {

struct CategoryFacts {
    std::string_view text;
    // In W/kg. In each row limit20 is the ceiling times 1.05 and limit5 the ceiling times 1.2: for
    // D, 2.5 gives 2.625 and 3.0.
    double ceiling, limit20, limit5; // 0 where the category has none (A)
    double chaseFactor;              // seconds a kilometre
};

// By rank: D, C, B, A.
constexpr std::array<CategoryFacts, 4> categoryFacts{{
    {"D", 2.5, 2.625, 3.0, 28},
    {"C", 3.2, 3.36, 3.84, 18},
    {"B", 4.0, 4.2, 4.8, 9},
    {"A", 0, 0, 0, 0},
}};

const CategoryFacts& factsOf(RiderCategory category) {
    return categoryFacts[static_cast<std::size_t>(rank(category))];
}

constexpr std::array<std::string_view, 6> ageTexts{"U30", "30-39", "40-49", "50-59", "60-69", "70+"};
constexpr std::array<std::string_view, 2> genderTexts{"F", "M"};

} // namespace

std::string_view toRaw(RiderCategory category) {
    return factsOf(category).text;
}

std::optional<RiderCategory> riderCategoryFromRaw(std::string_view raw) {
    return caseFromRaw(allRiderCategories, raw);
}

std::optional<double> ceiling(RiderCategory category) {
    // The table's 0 for A is a filler, so A is answered here before that 0 could pass for a real
    // ceiling; limit20 and limit5 do the same.
    if (category == RiderCategory::a) return std::nullopt;
    return factsOf(category).ceiling;
}

std::optional<double> limit20(RiderCategory category) {
    if (category == RiderCategory::a) return std::nullopt;
    return factsOf(category).limit20;
}

std::optional<double> limit5(RiderCategory category) {
    if (category == RiderCategory::a) return std::nullopt;
    return factsOf(category).limit5;
}

std::optional<RiderCategory> up(RiderCategory category) {
    // Without this stop, A's rank 3 plus 1 would be cast to a category that does not exist.
    if (category == RiderCategory::a) return std::nullopt;
    return static_cast<RiderCategory>(rank(category) + 1);
}

// The thresholds repeat the ceilings in categoryFacts and must change with them. Each belongs to
// the higher category: 240 W at 75 kg is 3.2 and gives B, 239 W gives C.
RiderCategory riderCategoryOf(double ftp, double weightKg) {
    const double wkg = weightKg > 1 ? ftp / weightKg : ftp;
    if (wkg >= 4.0) return RiderCategory::a;
    if (wkg >= 3.2) return RiderCategory::b;
    if (wkg >= 2.5) return RiderCategory::c;
    return RiderCategory::d; // also NaN
}

bool isOutOf(RiderCategory category, double best20, double best5, double weightKg) {
    // Written as a negation so that a NaN weight also ends here, before the divisions.
    if (category == RiderCategory::a || !(weightKg > 0)) return false;
    const auto& facts = factsOf(category);
    // Either limit is enough. At 75 kg a D rider with a best 20 minutes of 200 W has 2.67, above
    // 2.625, and is out whatever the 5-minute power.
    return best20 / weightKg > facts.limit20 || best5 / weightKg > facts.limit5;
}

std::vector<RiderCategory> raceable(RiderCategory category) {
    std::vector<RiderCategory> out;
    for (int r = rank(category); r <= rank(RiderCategory::a); ++r)
        out.push_back(static_cast<RiderCategory>(r));
    return out;
}

// Over 10 km D starts 280 s ahead of A, C 180 s and B 90 s; A's factor of 0 gives 0.
double chaseHeadStart(RiderCategory category, double km) {
    return std::round(km * factsOf(category).chaseFactor);
}

std::string_view toRaw(AgeBand band) {
    return ageTexts[static_cast<std::size_t>(band)];
}

std::optional<AgeBand> ageBandFromRaw(std::string_view raw) {
    return fromTexts<AgeBand>(ageTexts, raw);
}

std::string title(AgeBand band) {
    if (band == AgeBand::under30) return tr("U30", "Age band: riders under 30. Very short.");
    std::string out;
    // Only the hyphen changes: "30-39" gets its en dash, "70+" comes out as it is.
    for (const char c : toRaw(band)) {
        if (c == '-')
            out += "\u2013";
        else
            out += c;
    }
    return out;
}

AgeBand ageBandOf(std::int64_t age) {
    if (age < 30) return AgeBand::under30;
    if (age < 40) return AgeBand::thirties;
    if (age < 50) return AgeBand::forties;
    if (age < 60) return AgeBand::fifties;
    if (age < 70) return AgeBand::sixties;
    return AgeBand::over70;
}

std::int64_t racingAge(std::int64_t birthYear, std::int64_t year) {
    std::int64_t age;
    // On overflow the sign of the true difference picks the limit: a later year gives the largest
    // value, an earlier one the smallest.
    if (__builtin_sub_overflow(year, birthYear, &age))
        return year > birthYear ? std::numeric_limits<std::int64_t>::max()
                                : std::numeric_limits<std::int64_t>::min();
    return age;
}

// Born in 1990 and racing in 2026 makes 36, so the thirties.
AgeBand ageBandOf(std::int64_t birthYear, std::int64_t year) {
    return ageBandOf(racingAge(birthYear, year));
}

std::string_view toRaw(RiderGender gender) {
    return genderTexts[static_cast<std::size_t>(gender)];
}

std::optional<RiderGender> riderGenderFromRaw(std::string_view raw) {
    return fromTexts<RiderGender>(genderTexts, raw);
}

std::string title(RiderGender gender) {
    if (gender == RiderGender::woman) return tr("Woman", "Profile: gender choice. Short.");
    return tr("Man", "Profile: gender choice. Short.");
}

JSONValue toJSON(RiderCategory category) {
    return JSONValue(toRaw(category));
}

JSONValue toJSON(AgeBand band) {
    return JSONValue(toRaw(band));
}

JSONValue toJSON(RiderGender gender) {
    return JSONValue(toRaw(gender));
}

RiderCategory riderCategoryFromJSON(const JSONValue& value, std::string_view path) {
    return fromJSONText<RiderCategory>(value, path, riderCategoryFromRaw, "a rider category");
}

AgeBand ageBandFromJSON(const JSONValue& value, std::string_view path) {
    return fromJSONText<AgeBand>(value, path, ageBandFromRaw, "an age band");
}

RiderGender riderGenderFromJSON(const JSONValue& value, std::string_view path) {
    return fromJSONText<RiderGender>(value, path, riderGenderFromRaw, "a gender");
}

} // namespace rovancore
