// The queue a mesh node keeps its state on: either a SerialQueue (a strand of the shared pool, with
// real timers) or a ManualQueue that the owner drains by hand, as simulations and tests do so that
// nothing waits on another thread. Post from any thread; `sync` waits and must not be called from
// the queue itself.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace voveravu {

class SerialQueue;

class WorkQueue {
public:
    class Timer {
    public:
        virtual ~Timer() = default;
        // Once this returns the tick never runs again.
        virtual void cancel() = 0;
    };

    virtual ~WorkQueue() = default;
    virtual void post(std::function<void()> work) = 0;
    virtual void sync(const std::function<void()>& work) = 0;
    virtual bool isCurrent() const = 0;
    // A repeating tick on the queue, first one interval from now; absent where the owner ticks.
    virtual std::unique_ptr<Timer> every(std::chrono::steady_clock::duration interval,
                                         std::function<void()> tick) = 0;
    // The strand behind the queue, for transports that need one; null for a manual queue.
    virtual SerialQueue* serial() { return nullptr; }
};

// A WorkQueue on its own strand of the shared pool.
std::shared_ptr<WorkQueue> makeStrandQueue(std::string label);

// Work waits until the owner calls `drain`; `sync` drains first, then runs the work, on the calling
// thread. Timers never fire: the owner ticks by hand.
class ManualQueue final : public WorkQueue {
public:
    void post(std::function<void()> work) override;
    void sync(const std::function<void()>& work) override;
    bool isCurrent() const override { return draining_; }
    std::unique_ptr<Timer> every(std::chrono::steady_clock::duration, std::function<void()>) override {
        return nullptr;
    }
    // Runs everything posted, including what the work posts meanwhile; gives how many ran.
    int drain();
    std::size_t pending() const;

private:
    mutable std::mutex lock_;
    std::deque<std::function<void()>> work_;
    bool draining_ = false;
};

} // namespace voveravu
