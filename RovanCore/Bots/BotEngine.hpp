// What the monitor and the bots pane see of a bot engine: its state, the status rows of its bots,
// the endpoints of its hub nodes and its log lines. The engine that runs a fleet and the fake that
// tests and the panes use both implement it. One owner starts it once and stops it; the readers
// may be called from any thread.
#pragma once

#include "RovanCore/Bots/BotStatus.hpp"
#include "VoverAvu/Addressing/Endpoint.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class BotEngine {
public:
    // Equal when kind and text are equal. The texts are plain English, shown as they stand.
    struct State {
        enum class Kind : std::uint8_t { preparing, failed, stopped, running };

        Kind kind = Kind::stopped;
        std::string text; // the progress message of preparing, the reason of failed; else empty

        static State preparing(std::string message) { return {Kind::preparing, std::move(message)}; }
        static State failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
        static State stopped() { return {}; }
        static State running() { return {Kind::running, {}}; }

        bool operator==(const State&) const = default;
    };

    // One line per event worth telling, called on the engine's own thread.
    using Log = std::function<void(std::string_view line)>;

    static constexpr std::string_view gettingReady = "Getting ready";
    static constexpr std::string_view stoppedLine = "Bots stopped";

    virtual ~BotEngine() = default;

    // Once per engine: the state turns to preparing("Getting ready") and the fleet is prepared
    // and started in the background.
    virtual void start() = 0;
    // Stops every bot and empties the rows and hubs; with `wait`, returns when that is done. An
    // engine never runs again after a stop.
    virtual void stop(bool wait) = 0;

    virtual State state() const = 0;
    virtual std::vector<BotStatus> statuses() const = 0;
    virtual std::vector<voveravu::Endpoint> hubs() const = 0;
    // Identities with their proof of work done, kept ready for fill bots.
    virtual std::int64_t spareIdentities() const = 0;
    // Set by the owner before start().
    virtual void setOnLog(Log log) = 0;
};

} // namespace rovancore
