/*
 * Runs posted work, synchronous work and timer ticks as handlers of one Asio context, on whichever
 * thread calls run or drain. A repeating timer is a TickState with two holders: the wait handler,
 * which ticks and arms the next wait, and the LoopTimer given to the caller, which ends that chain
 * by setting a flag. A stop is also kept in a flag of its own, because restarting the context
 * forgets it.
 */
#include "VoverAvu/Support/MainQueue.hpp"

#include "VoverAvu/Support/SerialQueueImpl.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <future>
#include <mutex>

namespace voveravu {

struct HeadlessMainQueue::Impl {
    asio::io_context context{1};
    std::mutex stopLock;
    bool stopping = false; // a stop asked for while the loop was not running
};

namespace {

// A tick runs under `lock`, so a cancel from another thread waits for a running tick; the loop's
// own thread may cancel from inside the tick (the lock is recursive). Only the loop's thread
// touches the Asio timer; a cancel from elsewhere leaves its wait to expire unheeded.
struct TickState {
    asio::steady_timer timer;
    std::chrono::steady_clock::duration interval;
    std::function<void()> tick;
    std::recursive_mutex lock;
    bool cancelled = false;

    TickState(asio::io_context& context, std::chrono::steady_clock::duration interval,
              std::function<void()> tick)
        : timer(context), interval(interval), tick(std::move(tick)) {}

    static void arm(const std::shared_ptr<TickState>& state, std::chrono::steady_clock::time_point next) {
        state->timer.expires_at(next);
        // The handler's copy of the pointer keeps the timer and its lock alive after the LoopTimer
        // has let go, until the pending wait ends.
        state->timer.async_wait([state](const asio::error_code& error) {
            std::lock_guard guard(state->lock);
            if (error || state->cancelled) return;
            state->tick();
            // The tick itself may have cancelled. No wait is pending at that moment, so only the
            // flag keeps the timer from being armed again.
            if (state->cancelled) return;
            arm(state, nextTick(state->timer.expiry(), state->interval));
        });
    }
};

class LoopTimer final : public WorkQueue::Timer {
public:
    LoopTimer(std::shared_ptr<TickState> state, const HeadlessMainQueue& queue)
        : state_(std::move(state)), queue_(queue) {}
    ~LoopTimer() override { cancel(); }

    void cancel() override {
        if (!state_) return;
        {
            std::lock_guard guard(state_->lock);
            state_->cancelled = true;
            if (queue_.isCurrent()) state_->timer.cancel();
        }
        // Done after the guard has gone: this may drop the last reference, and a mutex must not be
        // destroyed while held. The empty pointer also makes a second cancel, such as the
        // destructor's, do nothing.
        state_.reset();
    }

private:
    std::shared_ptr<TickState> state_;
    const HeadlessMainQueue& queue_;
};

} // namespace

HeadlessMainQueue::HeadlessMainQueue() : impl_(std::make_unique<Impl>()) {}

HeadlessMainQueue::~HeadlessMainQueue() = default;

void HeadlessMainQueue::post(std::function<void()> work) {
    asio::post(impl_->context, std::move(work));
}

void HeadlessMainQueue::sync(const std::function<void()>& work) {
    syncOn(impl_->context.get_executor(), work);
}

bool HeadlessMainQueue::isCurrent() const {
    return impl_->context.get_executor().running_in_this_thread();
}

std::unique_ptr<WorkQueue::Timer> HeadlessMainQueue::every(std::chrono::steady_clock::duration interval,
                                                           std::function<void()> tick) {
    auto state = std::make_shared<TickState>(impl_->context, interval, std::move(tick));
    // Reckoned at the call, so time spent waiting in the queue does not push back the first tick.
    const auto first = std::chrono::steady_clock::now() + interval;
    // Armed on the loop's thread, which alone touches the Asio timer.
    asio::post(impl_->context, [state, first] {
        std::lock_guard guard(state->lock);
        if (!state->cancelled) TickState::arm(state, first);
    });
    return std::make_unique<LoopTimer>(std::move(state), *this);
}

void HeadlessMainQueue::run() {
    {
        std::lock_guard guard(impl_->stopLock);
        if (impl_->stopping) {
            impl_->stopping = false;
            return;
        }
        // Under the lock, a stop comes either before this and is seen in the flag, or after it and
        // leaves the context stopped, so that the loop below returns at once.
        impl_->context.restart();
    }
    // Without this guard the loop would return as soon as it had no handler or wait left.
    auto keep = asio::make_work_guard(impl_->context);
    impl_->context.run();
    std::lock_guard guard(impl_->stopLock);
    impl_->stopping = false;
}

void HeadlessMainQueue::stop() {
    std::lock_guard guard(impl_->stopLock);
    impl_->stopping = true;
    impl_->context.stop();
}

std::size_t HeadlessMainQueue::drain() {
    {
        std::lock_guard guard(impl_->stopLock);
        impl_->context.restart();
    }
    std::size_t ran = 0;
    for (;;) {
        const std::size_t now = impl_->context.poll();
        if (now == 0) break;
        ran += now;
    }
    return ran;
}

} // namespace voveravu
