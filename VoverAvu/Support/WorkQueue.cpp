/*
 * Provides two queues behind one interface: one forwards to a strand, the other keeps work in a
 * locked deque until its owner runs it. In the manual queue both sync() and drain() run work on
 * the calling thread and mark it as current meanwhile.
 */
#include "VoverAvu/Support/WorkQueue.hpp"

#include "VoverAvu/Support/SerialQueue.hpp"

namespace voveravu {

namespace {

class StrandQueue final : public WorkQueue {
public:
    explicit StrandQueue(std::string label) : queue_(std::move(label)) {}

    void post(std::function<void()> work) override { queue_.post(std::move(work)); }
    void sync(const std::function<void()>& work) override { queue_.sync(work); }
    bool isCurrent() const override { return queue_.isCurrent(); }
    SerialQueue* serial() override { return &queue_; }

    std::unique_ptr<Timer> every(std::chrono::steady_clock::duration interval,
                                 std::function<void()> tick) override {
        // Adapts the strand's timer to this interface; destroying it destroys the inner timer,
        // which cancels the tick.
        struct Held final : Timer {
            std::unique_ptr<SerialQueue::Timer> timer;
            void cancel() override {
                if (timer) timer->cancel();
            }
        };
        auto held = std::make_unique<Held>();
        held->timer = queue_.every(interval, std::move(tick));
        return held;
    }

private:
    SerialQueue queue_;
};

} // namespace

std::shared_ptr<WorkQueue> makeStrandQueue(std::string label) {
    return std::make_shared<StrandQueue>(std::move(label));
}

void ManualQueue::post(std::function<void()> work) {
    std::lock_guard guard(lock_);
    work_.push_back(std::move(work));
}

void ManualQueue::sync(const std::function<void()>& work) {
    drain();
    // Restoring the earlier value, not false, keeps isCurrent() true when this is called from
    // inside running work.
    const bool was = draining_;
    draining_ = true;
    work();
    draining_ = was;
}

int ManualQueue::drain() {
    int ran = 0;
    const bool was = draining_;
    draining_ = true;
    for (;;) {
        std::function<void()> next;
        {
            // The lock is released before the work runs, since that work may itself post and would
            // otherwise deadlock on the mutex.
            std::lock_guard guard(lock_);
            if (work_.empty()) break;
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
        ++ran;
    }
    draining_ = was;
    return ran;
}

std::size_t ManualQueue::pending() const {
    std::lock_guard guard(lock_);
    return work_.size();
}

} // namespace voveravu
