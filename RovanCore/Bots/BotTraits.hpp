// A bot's racing traits: six numbers from 0 to 1 that its race tactics read (how often to attack,
// how long to wait, how much risk to take, how much work to do at the front, how long to hold a
// grudge, how cleverly to race). Cast members carry fixed traits; other bots draw theirs from
// their public key, the same on every server. A plain value.
#pragma once

#include "RovanCore/Bots/BotArchetype.hpp"
#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace rovancore {

struct BotTraits {
    double aggression;
    double patience;
    double nerve;
    double workRate;
    double grudge;
    double craft;

    // Each value held to 0 ... 1.
    BotTraits(double aggression, double patience, double nerve, double workRate, double grudge, double craft);
    // From a text of digits: the first six decimal digits d, in order, give d / 9 to aggression,
    // patience, nerve, work rate, grudge and craft; other characters are skipped and a field
    // without a digit is 0.5 ("657115" gives 6/9, 5/9, 7/9, 1/9, 1/9, 5/9).
    explicit BotTraits(std::string_view digits);

    // Drawn from the bot's public key around the style's own leanings: the same key and style
    // always give the same traits. A pace bot never attacks (aggression 0), so it is always a
    // metronome.
    static BotTraits seeded(voveravu::ByteView key, BotStyle style);

    bool operator==(const BotTraits&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // The six as (label, value) for display, in field order; the labels are not translated.
    std::array<std::pair<std::string_view, double>, 6> bars() const;
    BotArchetype archetype() const { return botArchetypeOf(*this); }

    // The six under their field names.
    JSONValue toJSON() const;
    // All six keys required, values taken as they stand. Throws MapDecodeError naming the key.
    static BotTraits fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
