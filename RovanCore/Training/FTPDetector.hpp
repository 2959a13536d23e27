// One ride's best efforts as the power curve and the threshold detector read them. A plain value;
// any thread.
#pragma once

#include "RovanCore/Model/ValueHash.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace rovancore {

struct RideBests {
    double date = 0;                      // when the ride was ridden, seconds since 1970
    std::map<std::int64_t, double> bests; // best average watts by effort length in seconds
    std::optional<std::string> id;

    bool operator==(const RideBests&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
