// The badges a rider can earn: every badge's id, name, condition and icon, and the look-up by id.
// Deciding when one is earned is the caller's; a rider's badges are stored by id. The catalogue is
// built afresh on every read, so its texts follow the interface language. Any thread may call it.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct Badge {
    std::string id;     // stable snake_case; the badge's identity
    std::string title;  // its name, localised
    std::string blurb;  // what earns it, localised
    std::string symbol; // the name of its icon

    // The 24 fixed badges, then one for beating each built-in computer rider ("beat_" and the
    // rider's id), in the roster's order.
    static std::vector<Badge> all();
    // The first badge of all() whose id is exactly this one (case-sensitive).
    static std::optional<Badge> find(std::string_view id);
    // "Beat " and a computer rider's short name, localised: the title of a rival badge and of a
    // daily challenge to beat that rider, one text for translators.
    static std::string beatTitle(std::string_view shortName);

    bool operator==(const Badge&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
