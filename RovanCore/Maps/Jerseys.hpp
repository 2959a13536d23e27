// The vocabulary of jerseys: a jersey pattern's id, the feats and the leaders' jerseys that unlock a
// design, the unlock itself and the rider's facts it is tested against. Kits, computer riders and
// map skins carry a JerseyPattern. Plain values, copied freely; any thread may use them.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace rovancore {

struct JerseyDesign;

// A jersey pattern, named by its id. The raw value is always one that isID accepts, so a pattern
// exists only through fromRaw, the JSON reader or the built-in constants.
class JerseyPattern {
public:
    // The plain jersey.
    JerseyPattern() : raw_("solid") {}

    // 1 to 40 bytes of lower-case ASCII letters and digits in runs joined by single hyphens.
    static bool isID(std::string_view text) noexcept;
    // A pattern for a valid id (case-sensitive), none for anything else.
    static std::optional<JerseyPattern> fromRaw(std::string_view raw);

    const std::string& rawValue() const noexcept { return raw_; }
    const std::string& id() const noexcept { return raw_; }

    static JerseyPattern solid() { return JerseyPattern("solid"); }
    static JerseyPattern stripes() { return JerseyPattern("stripes"); }
    static JerseyPattern chevrons() { return JerseyPattern("chevrons"); }
    static JerseyPattern checker() { return JerseyPattern("checker"); }
    static JerseyPattern flames() { return JerseyPattern("flames"); }
    static JerseyPattern lightning() { return JerseyPattern("lightning"); }
    static JerseyPattern neon() { return JerseyPattern("neon"); }
    static JerseyPattern polka() { return JerseyPattern("polka"); }
    static JerseyPattern green() { return JerseyPattern("green"); }
    static JerseyPattern rainbow() { return JerseyPattern("rainbow"); }
    // solid, stripes, chevrons, checker, flames, lightning.
    static std::span<const JerseyPattern> classic();
    // The earlier release's patterns: classic, then rainbow, polka and green ("neon" is not one).
    static std::span<const JerseyPattern> known090();

    // Answers from the shared jersey catalogue (JerseyCatalogue::shared).
    // The design's name; for a pattern the catalogue lacks, the id's words with capitals
    // ("polka-dots" gives "Polka Dots").
    std::string title() const;
    // The pattern's design, or none; it lives as long as the process.
    const JerseyDesign* design() const;
    // n when the design unlocks at level n; none for a feat or worn design, or no design.
    std::optional<std::int64_t> unlockLevel() const;

    // Ordered by the raw values' text order.
    auto operator<=>(const JerseyPattern&) const = default;
    bool operator==(const JerseyPattern&) const = default;
    std::size_t hash() const { return ValueHash::of(raw_); }
    using SelfHashed = void;

private:
    explicit JerseyPattern(std::string raw) : raw_(std::move(raw)) {}
    std::string raw_;
};

// The stored form is the raw value as a JSON string. Reading anything else throws MapDecodeError at
// path with the message “<first 48 characters>” isn't a jersey's id (a non-string fails as the JSON
// layer's kind error).
JSONValue toJSON(const JerseyPattern& pattern);
JerseyPattern jerseyPatternFromJSON(const JSONValue& value, std::string_view path = {});

// The rider's facts that unlocks are tested against.
struct JerseyFacts {
    std::int64_t level = 0;
    std::int64_t rides = 0;
    double climbed = 0; // metres over all rides
    std::int64_t raceWins = 0;
    std::int64_t seriesWins = 0;

    bool operator==(const JerseyFacts&) const = default;
    std::size_t hash() const { return ValueHash::of(level, rides, climbed, raceWins, seriesWins); }
    using SelfHashed = void;
};

// A feat that unlocks a design.
enum class JerseyFeat : std::uint8_t { rides100, everest, firstWin, seriesWin };
inline constexpr std::array<JerseyFeat, 4> allJerseyFeats{JerseyFeat::rides100, JerseyFeat::everest,
                                                          JerseyFeat::firstWin, JerseyFeat::seriesWin};
// The height the everest feat asks for, metres.
inline constexpr double jerseyEverestMetres = 8848;

// "rides-100", "everest", "first-win", "series-win"; reading is exact and case-sensitive.
std::string_view toRaw(JerseyFeat feat);
std::optional<JerseyFeat> jerseyFeatFromRaw(std::string_view raw);
// At least 100 rides; at least 8848 m climbed; a race win; a series win.
bool met(JerseyFeat feat, const JerseyFacts& facts);
std::string title(JerseyFeat feat);
std::string blurb(JerseyFeat feat);
JSONValue toJSON(JerseyFeat feat);
JerseyFeat jerseyFeatFromJSON(const JSONValue& value, std::string_view path = {});

// A leader's or champion's jersey, worn by whoever holds the title rather than chosen.
enum class JerseyWorn : std::uint8_t { worlds, kom, sprint };
inline constexpr std::array<JerseyWorn, 3> allJerseyWorns{JerseyWorn::worlds, JerseyWorn::kom,
                                                          JerseyWorn::sprint};

// "worlds", "kom", "sprint"; reading is exact and case-sensitive.
std::string_view toRaw(JerseyWorn worn);
std::optional<JerseyWorn> jerseyWornFromRaw(std::string_view raw);
std::string title(JerseyWorn worn);
std::string blurb(JerseyWorn worn);
JSONValue toJSON(JerseyWorn worn);
JerseyWorn jerseyWornFromJSON(const JSONValue& value, std::string_view path = {});

// What unlocks a design: a rider level, a feat, or holding a title (never unlocked by facts).
struct JerseyUnlock {
    struct Level {
        std::int64_t n = 0;
        bool operator==(const Level&) const = default;
    };
    std::variant<Level, JerseyFeat, JerseyWorn> value;

    // n for a level unlock, none for the others.
    std::optional<std::int64_t> level() const;
    // "Level n", the feat's title or the worn jersey's title, in the current language.
    std::string label() const;
    // "Reach level n", the feat's blurb or the worn jersey's blurb, in the current language.
    std::string blurb() const;

    bool operator==(const JerseyUnlock&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
