// A bot engine driven by hand: it runs no bots, and its owner (a test, or a pane's preview) moves
// it through its states and sets the rows, hubs and log lines it reports. It keeps the real
// engine's rules: it starts at most once, a stop empties rows and hubs for good, and it logs
// "Bots stopped". Safe from any thread.
#pragma once

#include "RovanCore/Bots/BotEngine.hpp"

#include <mutex>

namespace rovancore {

class FakeBotEngine final : public BotEngine {
public:
    FakeBotEngine() = default;

    void start() override;
    void stop(bool wait) override;
    State state() const override;
    std::vector<BotStatus> statuses() const override;
    std::vector<voveravu::Endpoint> hubs() const override;
    std::int64_t spareIdentities() const override;
    void setOnLog(Log log) override;

    // Driving it; each does nothing once the engine was stopped.
    void prepare(std::string message);
    void fail(std::string reason);
    // Running, with the real engine's line "<n> bots riding on <network>".
    void run(std::string_view network);
    void setStatuses(std::vector<BotStatus> rows);
    void setHubs(std::vector<voveravu::Endpoint> endpoints);
    void setSpareIdentities(std::int64_t count);
    // Sends a line to the log sink, as the engine's own queue would.
    void log(std::string_view line);

    // What the owner did.
    int starts() const;
    int stops() const;
    bool lastStopWaited() const;

private:
    mutable std::mutex lock_;
    State state_;
    std::vector<BotStatus> statuses_;
    std::vector<voveravu::Endpoint> hubs_;
    std::int64_t spare_ = 0;
    Log log_;
    bool halted_ = false;
    int starts_ = 0;
    int stops_ = 0;
    bool lastStopWaited_ = false;
};

} // namespace rovancore
