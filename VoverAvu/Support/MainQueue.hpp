// The queue the program's model lives on. The windowed program posts to its GUI thread; headless
// runs use a HeadlessMainQueue, an event loop that the main thread runs and that tests drain by
// hand. Post from any thread; `sync` from another thread waits until the loop runs the work.
#pragma once

#include "VoverAvu/Support/WorkQueue.hpp"

#include <cstddef>
#include <memory>

namespace voveravu {

class MainQueue : public WorkQueue {
public:
    // Runs the loop on the calling thread until `stop`.
    virtual void run() = 0;
    // Ends `run` once the work now running returns; from any thread, also before `run` began.
    virtual void stop() = 0;
};

// An Asio loop of its own, run only by the thread that calls `run` or `drain`. Timers fire while
// that thread runs the loop; drop them before the queue.
class HeadlessMainQueue final : public MainQueue {
public:
    HeadlessMainQueue();
    ~HeadlessMainQueue() override;
    HeadlessMainQueue(const HeadlessMainQueue&) = delete;
    HeadlessMainQueue& operator=(const HeadlessMainQueue&) = delete;

    void post(std::function<void()> work) override;
    // On the loop's own thread the work runs at once; from another thread the call waits until
    // `run` or `drain` reaches it (so something must run the loop).
    void sync(const std::function<void()>& work) override;
    bool isCurrent() const override;
    std::unique_ptr<Timer> every(std::chrono::steady_clock::duration interval,
                                 std::function<void()> tick) override;
    void run() override;
    void stop() override;

    // Runs what is ready on the calling thread, including what that work posts meanwhile and the
    // timers that are due; gives how many handlers ran.
    std::size_t drain();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace voveravu
