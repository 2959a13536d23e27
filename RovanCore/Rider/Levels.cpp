/*
 * Turns a rider's XP total into a level, progress and title, and moves one ride's rewards to and
 * from JSON. The threshold formula is the single source of the curve: the level search and the
 * progress fraction both call it, so changing it shifts both together. The reward types keep no
 * link to that curve; their levels are plain stored numbers. Writers and readers pair up by key
 * name, so a key renamed on one side must be renamed on the other.
 */
#include "RovanCore/Rider/Levels.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <cmath>
#include <utility>

namespace rovancore {
namespace {

// Shared by the two id lists, badges and unlocked; each element is converted by JSONValue::string.
std::vector<std::string> requiredStrings(JSONFields& fields, std::string_view key) {
    return JSONValue::list(fields.need(key), fields.at(key), &JSONValue::string);
}

} // namespace

std::int64_t Levels::xpNeeded(std::int64_t level) {
    // Below level 1 the base would be negative, and pow with exponent 1.5 would give NaN.
    if (level < 2) return 0;
    // Level 2 needs 250, level 3 needs 707 (250 × 2.828 = 707.1) and level 4 needs 1299.
    return voveravu::truncated<std::int64_t>(250.0 * std::pow(static_cast<double>(level - 1), 1.5));
}

std::int64_t Levels::level(std::int64_t xp) {
    // Stops at the first threshold above xp, which is right only while thresholds never fall as
    // levels rise. With 700 XP, 250 is passed and 707 is not, so the level is 2.
    for (std::int64_t next = 2; next <= maxLevel; ++next)
        if (xpNeeded(next) > xp) return next - 1;
    return maxLevel;
}

double Levels::fraction(std::int64_t xp) {
    const std::int64_t current = level(xp);
    const std::int64_t lo = xpNeeded(current);
    // At level 99 this asks for level 100's threshold, which xpNeeded gives because it has no
    // upper cap.
    const std::int64_t hi = xpNeeded(current + 1);
    // Keeps the division below from a zero or negative span. For 400 XP the span is 250 to 707,
    // giving 150 / 457, about 0.33.
    if (lo >= hi) return 1.0;
    // xp is at or above lo except at level 1, where lo is 0, so the difference cannot overflow.
    return static_cast<double>(xp - lo) / static_cast<double>(hi - lo);
}

std::string Levels::title(std::int64_t level) {
    if (level <= 1) return tr("Rookie", "Rider rank title for level 1.");
    if (level == 2) return tr("Pedaller", "Rider rank title for level 2.");
    if (level == 3) return tr("Domestique", "Rider rank title for level 3 (a team's helper rider).");
    if (level == 4) return tr("Rouleur", "Rider rank title for level 4 (a strong rider on the flat).");
    // From here each test covers a range whose lower end is set by the returns above it, so the
    // order matters.
    if (level <= 6) return tr("Puncheur", "Rider rank title for levels 5 and 6 (a rider of short climbs).");
    if (level <= 8) return tr("Baroudeur", "Rider rank title for levels 7 and 8 (a breakaway rider).");
    if (level <= 10) return tr("Climber", "Rider rank title for levels 9 and 10.");
    if (level <= 13) return tr("Captain", "Rider rank title for levels 11 to 13 (a team's road captain).");
    if (level <= 17) return tr("Champion", "Rider rank title for levels 14 to 17.");
    if (level <= 24) return tr("Legend", "Rider rank title for levels 18 to 24.");
    return tr("Immortal", "Rider rank title for level 25 and up.");
}

JSONValue RewardLine::toJSON() const {
    return JSONValue::makeObject({{"title", JSONValue(title)}, {"xp", JSONValue(xp)}});
}

RewardLine RewardLine::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RewardLine line;
    line.title = fields.string("title");
    line.xp = fields.int64("xp");
    return line;
}

std::int64_t RideRewards::xp() const {
    std::int64_t sum = 0;
    // The sum is clamped at every step, so a negative line after a clamp subtracts from the limit.
    for (const RewardLine& line : lines)
        sum = voveravu::saturatingAdd(sum, line.xp);
    return sum;
}

std::size_t RideRewards::hash() const {
    // Takes in the same seven fields that equality compares; hashing anything equality ignores
    // would let equal values hash differently.
    return ValueHash::of(lines, levelBefore, levelAfter, badges, unlocked, challengeDone, courseRecord);
}

JSONValue RideRewards::toJSON() const {
    std::vector<JSONValue> lineValues;
    lineValues.reserve(lines.size());
    for (const RewardLine& line : lines)
        lineValues.push_back(line.toJSON());
    return JSONValue::makeObject({{"lines", JSONValue::makeArray(std::move(lineValues))},
                                  {"levelBefore", JSONValue(levelBefore)},
                                  {"levelAfter", JSONValue(levelAfter)},
                                  {"badges", JSONValue::strs(badges)},
                                  {"unlocked", JSONValue::strs(unlocked)},
                                  {"challengeDone", JSONValue(challengeDone)},
                                  {"courseRecord", JSONValue(courseRecord)}});
}

RideRewards RideRewards::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RideRewards rewards;
    rewards.lines = fields.list("lines", [](const JSONValue& line, const std::string& linePath) {
        return RewardLine::fromJSON(line, linePath);
    });
    // Both levels are taken as stored, not worked out again from the lines' XP.
    rewards.levelBefore = fields.int64("levelBefore");
    rewards.levelAfter = fields.int64("levelAfter");
    rewards.badges = requiredStrings(fields, "badges");
    rewards.unlocked = requiredStrings(fields, "unlocked");
    rewards.challengeDone = fields.boolean("challengeDone");
    rewards.courseRecord = fields.boolean("courseRecord");
    return rewards;
}

} // namespace rovancore
