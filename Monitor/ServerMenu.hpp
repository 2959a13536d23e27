// What the tray menu and the tray icon show, as plain values computed from the model: which lines
// show and their texts, which switches are on and which are greyed out, the relay picker's labels
// and the icon's look. The window's toolkit only draws them; the tests need no toolkit.
#pragma once

#include "Monitor/StatusTexts.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace monitor {

class MonitorModel;

// The relay lines' facts as the model holds them now. The snapshot pointer points into the model
// and lives as long as its next change.
RelayFacts relayFacts(const MonitorModel& model);

// The tray icon's three looks.
enum class MenuBarLook : std::uint8_t { reachable, local, off };
// Off while the relay is off or its network is offline or blocked; reachable when it is reachable
// from the internet; local otherwise.
MenuBarLook menuBarLook(const RelayFacts& facts);

// "0.5 Mbit/s · 7 riders": one decimal below 1 Mbit/s, whole above; the riders the budget carries.
std::string relayChoiceLabel(double mbps);

// The menu from top to bottom. An empty optional is a line that does not show.
struct ServerMenuState {
    std::string status;                     // the relay status line, always shown
    std::optional<std::string> seats;       // relay on
    std::optional<std::string> traffic;     // relay on: linked, riders, kilobytes relayed
    std::optional<std::string> otherNodes;  // relay on
    std::optional<std::string> health;      // relay on: the relay network's facts
    std::optional<std::string> port;        // relay on, asking the router and an answer
    std::optional<std::string> today;       // relay on: today's riders, riding and bytes
    std::optional<std::string> bots;        // while bots prepare or ride; with "Stop the bots"
    std::string network;                    // "Main network" or "Test network"
    bool relayEnabled = false;              // also enables the picker, the port and ledger switches
    std::optional<std::size_t> relayChoice; // the checked index of relayChoices; none: no match
    bool opensPort = false;
    bool routerAsked = true; // false on loopback: the router switch is greyed out
    bool ledgerEnabled = false;
    bool opensAtLogin = false;
    bool startInMenuBar = false;
    std::optional<std::string> loginError;

    bool operator==(const ServerMenuState&) const = default;
};
ServerMenuState serverMenuState(const MonitorModel& model);

} // namespace monitor
