// The rider's level curve with its rank titles, and what one ride earned (XP lines, levels before
// and after, badges, unlocks) with its strict stored form. Pure functions and plain values; any
// thread may use them.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// Levels run from 1 to 99; the XP needed to reach level L is 250 × (L − 1)^1.5, cut toward zero.
struct Levels {
    Levels() = delete;

    // The highest level; level 100's threshold is only the top of level 99's progress.
    static constexpr std::int64_t maxLevel = 99;

    // 0 below level 2; a threshold beyond 64 bits stops at the largest whole number.
    static std::int64_t xpNeeded(std::int64_t level);
    // The largest level from 1 to 99 whose threshold xp reaches.
    static std::int64_t level(std::int64_t xp);
    // Progress from the current level's threshold toward the next one's; not clamped, so it is
    // negative below 0 XP and grows past 1 beyond level 100's threshold.
    static double fraction(std::int64_t xp);
    // The rank title, in the current language: "Rookie" at 1 and below up to "Immortal" from 25.
    static std::string title(std::int64_t level);
};

// One line of a ride's rewards; its identity is the title.
struct RewardLine {
    std::string title; // what the points were for, as shown
    std::int64_t xp = 0;

    const std::string& id() const noexcept { return title; }
    bool operator==(const RewardLine&) const = default;
    std::size_t hash() const { return ValueHash::of(title, xp); }
    using SelfHashed = void;

    // {"title", "xp"}.
    JSONValue toJSON() const;
    // Both keys required; a mistyped value fails; other keys are ignored. Throws MapDecodeError.
    static RewardLine fromJSON(const JSONValue& value, std::string_view path = {});
};

// What one ride earned.
struct RideRewards {
    std::vector<RewardLine> lines; // in the order shown
    std::int64_t levelBefore = 1;
    std::int64_t levelAfter = 1;
    std::vector<std::string> badges;   // ids of the badges earned on the ride
    std::vector<std::string> unlocked; // ids of what the ride unlocked
    bool challengeDone = false;
    bool courseRecord = false; // the ride set a record on its course

    // The lines' XP summed; a sum beyond 64 bits stops at the end of the range.
    std::int64_t xp() const;

    bool operator==(const RideRewards&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // Every field by its name, in field order.
    JSONValue toJSON() const;
    // All seven keys are required (the defaults serve the initialiser only); a mistyped value fails;
    // other keys are ignored. Throws MapDecodeError.
    static RideRewards fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
