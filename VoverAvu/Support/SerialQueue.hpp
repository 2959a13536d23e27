// A serial queue: work posted to it runs one item at a time, in order, on a small thread pool shared
// by every queue of the process (an Asio strand over one io_context). Post from any thread; `sync`
// waits for its work and must not be used from a queue that the work itself waits on. Work already
// posted when a queue is dropped still runs; the destructor waits for it unless called on the queue.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace voveravu {

class SerialQueue {
public:
    struct Impl; // the strand and its io_context; see SerialQueueImpl.hpp

    // A repeating timer on one queue; the tick runs on that queue. Dropping it cancels it.
    class Timer {
    public:
        ~Timer();
        Timer(const Timer&) = delete;
        Timer& operator=(const Timer&) = delete;
        // Once this returns the tick is not running and never runs again (from the queue itself too).
        void cancel();

        struct State;

    private:
        friend class SerialQueue;
        explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    explicit SerialQueue(std::string label = "voveravu.queue");
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;
    void post(std::function<void()> work);
    // Runs `work` on the queue and waits for it; exceptions come back to the caller. Called on the
    // queue itself it runs the work at once, since waiting there could never end.
    void sync(const std::function<void()>& work);
    bool isCurrent() const;
    // First tick one interval from now, then every interval; a late tick does not bunch up the next.
    std::unique_ptr<Timer> every(std::chrono::steady_clock::duration interval, std::function<void()> tick);

    const std::shared_ptr<Impl>& impl() const { return impl_; }

private:
    std::shared_ptr<Impl> impl_;
};

// Runs blocking work (name look-ups) on a separate small pool, so no serial queue stalls on it.
void runInBackground(std::function<void()> work);

} // namespace voveravu
