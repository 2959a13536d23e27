// Race rivals: the score between the rider and each opponent met again and again, people and the
// cast characters that bots play. After a race every opponent beaten or lost to yields an outcome
// under a rival id that stays the same across races; from the rider's book of head-to-head records
// the closest rivalries are picked and their score phrased. Pure functions; any thread may call
// them, and `cast` is called on the calling thread.
#pragma once

#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// The rider's wins and losses against one rival.
struct HeadToHead {
    using SelfHashed = void;
    std::int64_t wins = 0;
    std::int64_t losses = 0;

    bool operator==(const HeadToHead&) const = default;
    std::size_t hash() const { return ValueHash::of(wins, losses); }

    // {"wins", "losses"}, both required; throws MapDecodeError naming the key at fault.
    JSONValue toJSON() const;
    static HeadToHead fromJSON(const JSONValue& value, std::string_view path = {});
};

struct RaceRivals {
    RaceRivals() = delete;

    static constexpr std::string_view prefix = "race:";

    // "race:cast:<cast>" for a cast character, else "race:<key>".
    static std::string id(const std::optional<std::string>& cast, std::string_view key);
    // Rival id to true (the rider beat that opponent) or false, for a rider who finished: against
    // every opponent who finished or is placed behind. `cast` names the character a rider id
    // plays; it is called once for each opponent that yields an outcome.
    static std::map<std::string, bool>
    outcomes(const std::vector<Standing>& standings, std::string_view me,
             const std::function<std::optional<std::string>(const std::string&)>& cast);
    // Up to `count` rival ids met at least twice, the closest rivalries first, then the most met,
    // then by id. Counts anywhere in the 64-bit range sort without overflow.
    static std::vector<std::string> pick(const std::map<std::string, HeadToHead>& book, std::int64_t count);
    // "You lead Ann 3–1", "Ann leads you 3–1", "All square with Ann, 2–2".
    static std::string line(const HeadToHead& record, std::string_view name);
};

} // namespace rovancore
