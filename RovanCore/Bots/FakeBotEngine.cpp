/*
 * Keeps what the engine reports behind one mutex and lets its owner set it by hand. A stop raises
 * a flag that is never lowered, after which state, rows and hubs no longer change. Log lines go to
 * a copy of the sink once the lock is released.
 */
#include "RovanCore/Bots/FakeBotEngine.hpp"

#include <utility>

namespace rovancore {

void FakeBotEngine::start() {
    std::lock_guard guard(lock_);
    ++starts_;
    // The call is counted before this test, so starts() also includes calls that changed nothing.
    if (halted_ || starts_ > 1) return;
    state_ = State::preparing(std::string(gettingReady));
}

void FakeBotEngine::stop(bool wait) {
    // The sink is copied under the lock and called after it. The mutex is not recursive, so a sink
    // that asked for state() while it was held would deadlock.
    Log sink;
    {
        std::lock_guard guard(lock_);
        ++stops_;
        lastStopWaited_ = wait;
        halted_ = true;
        state_ = State::stopped();
        statuses_.clear();
        hubs_.clear();
        sink = log_;
    }
    if (sink) sink(stoppedLine);
}

BotEngine::State FakeBotEngine::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

std::vector<BotStatus> FakeBotEngine::statuses() const {
    std::lock_guard guard(lock_);
    return statuses_;
}

std::vector<voveravu::Endpoint> FakeBotEngine::hubs() const {
    std::lock_guard guard(lock_);
    return hubs_;
}

std::int64_t FakeBotEngine::spareIdentities() const {
    std::lock_guard guard(lock_);
    return spare_;
}

void FakeBotEngine::setOnLog(Log log) {
    std::lock_guard guard(lock_);
    log_ = std::move(log);
}

void FakeBotEngine::prepare(std::string message) {
    std::lock_guard guard(lock_);
    if (!halted_) state_ = State::preparing(std::move(message));
}

void FakeBotEngine::fail(std::string reason) {
    std::lock_guard guard(lock_);
    if (!halted_) state_ = State::failed(std::move(reason));
}

void FakeBotEngine::run(std::string_view network) {
    Log sink;
    std::string line;
    {
        std::lock_guard guard(lock_);
        if (halted_) return;
        state_ = State::running();
        // Counts the rows held at this moment, so set them before running: three rows and the
        // network "home" give "3 bots riding on home".
        line = std::to_string(statuses_.size()) + " bots riding on " + std::string(network);
        sink = log_;
    }
    if (sink) sink(line);
}

void FakeBotEngine::setStatuses(std::vector<BotStatus> rows) {
    std::lock_guard guard(lock_);
    if (!halted_) statuses_ = std::move(rows);
}

void FakeBotEngine::setHubs(std::vector<voveravu::Endpoint> endpoints) {
    std::lock_guard guard(lock_);
    if (!halted_) hubs_ = std::move(endpoints);
}

void FakeBotEngine::setSpareIdentities(std::int64_t count) {
    std::lock_guard guard(lock_);
    spare_ = count;
}

void FakeBotEngine::log(std::string_view line) {
    Log sink;
    {
        std::lock_guard guard(lock_);
        sink = log_;
    }
    if (sink) sink(line);
}

int FakeBotEngine::starts() const {
    std::lock_guard guard(lock_);
    return starts_;
}

int FakeBotEngine::stops() const {
    std::lock_guard guard(lock_);
    return stops_;
}

bool FakeBotEngine::lastStopWaited() const {
    std::lock_guard guard(lock_);
    return lastStopWaited_;
}

} // namespace rovancore
