// One rider of a map's field as the bot engine shares it between its bots: its own bots' entries
// and the remote riders' live states, read by every bot of the map to find wheels, shelter and
// the race around it. A plain value, copied freely.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace rovancore {

struct FieldRider {
    voveravu::Bytes key;    // the rider's node key
    std::int64_t line = -1; // -1 the main road, else the fork whose alternative it rides
    double s = 0;           // metres along its line
    std::int64_t lane = 0;  // whole lanes from the road's middle, -2 ... 2
    float across = 0;       // metres from the road's middle
    double speed = 0;       // m/s
    std::uint64_t race = 0; // race key; 0 outside races
    bool inPen = false;
    bool isPerson = false;
    double progress = 0; // metres covered in the event
    bool finished = false;
    bool sprinting = false;
    std::optional<std::int64_t> slot{}; // a fill rider's slot
    std::optional<std::string> cast{};  // a cast member's id

    bool operator==(const FieldRider&) const = default;
};

} // namespace rovancore
