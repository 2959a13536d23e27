// What the server card shows, as plain texts: the relay's health line and whether it is reachable,
// the router port line when there is one, and two tally columns (today's and all-time) of five
// figures each. Computed from the model on the main thread whenever the card is drawn; the UI's
// ServerCard only lays them out.
#pragma once

#include "Monitor/PortMap.hpp"
#include "Monitor/ServerBook.hpp"

#include <array>
#include <optional>
#include <string>

namespace monitor {

class MonitorModel;

struct ServerCardFacts {
    struct Fact {
        std::string value;
        std::string label;
        bool operator==(const Fact&) const = default;
    };
    struct Column {
        std::string title; // already in capitals: "TODAY", "SINCE DEC 17, 2026"
        std::array<Fact, 5> facts;
        bool operator==(const Column&) const = default;
    };

    std::string relayStatus;
    bool relayReachable = false;
    std::optional<std::string> portLine; // the port mapping's sentence, when it shows
    std::array<Column, 2> columns;

    bool operator==(const ServerCardFacts&) const = default;

    static ServerCardFacts make(const ServerStats& stats, std::string relayStatus, bool relayReachable,
                                bool opensPort, const PortMap::State& portState);
    static ServerCardFacts of(const MonitorModel& model);
};

} // namespace monitor
