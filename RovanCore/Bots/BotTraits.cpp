/*
 * Holds six racing traits and makes them from plain numbers, a digit text, a public key or JSON.
 * The constructor with six values clamps them, and the digit and key forms both pass through it.
 * Labels, JSON names and fields are matched by position, so the field order is shared by the whole
 * code here.
 */
#include "RovanCore/Bots/BotTraits.hpp"

#include "RovanCore/Support/Interpolation.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <string>
#include <vector>

namespace rovancore {
namespace {

// The JSON names in field order. Writing and reading pair them by index with their own lists of
// fields, so all three orders must change together.
constexpr std::array<std::string_view, 6> keys{"aggression", "patience", "nerve",
                                               "workRate",   "grudge",   "craft"};
constexpr std::array<std::string_view, 6> labels{"Aggression", "Patience", "Nerve",
                                                 "Work rate",  "Grudge",   "Race craft"};

// Values at or below 0 become 0, above 1 become 1; NaN becomes 0.
double unit(double x) {
    return x > 0 ? std::min(x, 1.0) : 0;
}

// A style's leanings: aggression, patience, nerve, work rate.
struct Leanings {
    double aggression, patience, nerve, workRate;
};

Leanings leaningsOf(BotStyle style) {
    switch (style) {
    case BotStyle::climber:
        return {0.55, 0.6, 0.6, 0.4};
    case BotStyle::sprinter:
        return {0.35, 0.75, 0.7, 0.25};
    case BotStyle::rouleur:
        return {0.4, 0.55, 0.55, 0.75};
    case BotStyle::puncheur:
        return {0.65, 0.45, 0.65, 0.45};
    case BotStyle::timeTrialist:
        return {0.2, 0.7, 0.5, 0.75};
    case BotStyle::pace:
        return {0, 1.0, 0.3, 0.9};
    case BotStyle::allRounder:
        break;
    }
    return {0.5, 0.55, 0.55, 0.55};
}

} // namespace

BotTraits::BotTraits(double aggression, double patience, double nerve, double workRate, double grudge,
                     double craft)
    : aggression(unit(aggression)), patience(unit(patience)), nerve(unit(nerve)), workRate(unit(workRate)),
      grudge(unit(grudge)), craft(unit(craft)) {}

BotTraits::BotTraits(std::string_view digits) : BotTraits(0.5, 0.5, 0.5, 0.5, 0.5, 0.5) {
    std::array<double*, 6> fields{&aggression, &patience, &nerve, &workRate, &grudge, &craft};
    std::size_t next = 0;
    for (const char c : digits) {
        // Digits past the sixth are ignored.
        if (next == fields.size()) break;
        if (c < '0' || c > '9') continue;
        *fields[next++] = unit((c - '0') / 9.0);
    }
}

BotTraits BotTraits::seeded(voveravu::ByteView key, BotStyle style) {
    // The style is not part of the hashed text: it acts only through its leanings and the draw
    // that pace skips. Changing the suffix would give every bot with drawn traits another
    // character.
    const auto h = voveravu::hashValueStable(voveravu::hex(key) + "|traits");
    SeededRNG rng(static_cast<std::uint64_t>(h));
    const auto drawn = [&](double base) {
        // Moves the base by at most 0.35 either way: base 0.55 with a draw of 0.9 gives 0.55 +
        // 0.63 - 0.35 = 0.83. The clamp keeps a drawn trait off 0 and 1.
        return clamped(base + (0.7 * rng.uniformClosed(0, 1) - 0.35), 0.02, 0.98);
    };
    const Leanings lean = leaningsOf(style);
    // The order of the draws is part of every bot's character: never reorder.
    const double aggression = style == BotStyle::pace ? 0 : drawn(lean.aggression);
    // A pace bot made no draw for aggression, so this is its first draw from the generator and the
    // second for the other styles.
    const double patience = drawn(lean.patience);
    const double nerve = drawn(lean.nerve);
    const double workRate = drawn(lean.workRate);
    const double grudge = drawn(0.5);
    const double craft = drawn(0.6);
    return {aggression, patience, nerve, workRate, grudge, craft};
}

std::size_t BotTraits::hash() const {
    return ValueHash::of(aggression, patience, nerve, workRate, grudge, craft);
}

std::array<std::pair<std::string_view, double>, 6> BotTraits::bars() const {
    return {{{labels[0], aggression},
             {labels[1], patience},
             {labels[2], nerve},
             {labels[3], workRate},
             {labels[4], grudge},
             {labels[5], craft}}};
}

JSONValue BotTraits::toJSON() const {
    const std::array<double, 6> values{aggression, patience, nerve, workRate, grudge, craft};
    std::vector<std::pair<std::string, JSONValue>> members;
    for (std::size_t i = 0; i < keys.size(); ++i)
        members.emplace_back(std::string(keys[i]), JSONValue(values[i]));
    return JSONValue::makeObject(std::move(members));
}

BotTraits BotTraits::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    // There is no default constructor, so the fields start at 0.5; the loop overwrites all six
    // before the value is returned.
    BotTraits traits(0.5, 0.5, 0.5, 0.5, 0.5, 0.5);
    std::array<double*, 6> slots{&traits.aggression, &traits.patience, &traits.nerve,
                                 &traits.workRate,   &traits.grudge,   &traits.craft};
    // Writing through the pointers goes past the constructor's clamp, so a stored 1.2 stays 1.2.
    for (std::size_t i = 0; i < keys.size(); ++i)
        *slots[i] = fields.number(keys[i]);
    return traits;
}

} // namespace rovancore
