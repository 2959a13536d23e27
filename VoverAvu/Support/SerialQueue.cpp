/*
 * Runs all serial queues on one io_context served by two to four threads, with a strand per queue
 * keeping its work in order. Posted work, waiting calls and timer ticks all pass through that
 * strand, so timer state needs no lock. Each tick arms the next wait, which shares ownership of
 * the state, until a cancel on the strand breaks the chain.
 */
#include "VoverAvu/Support/SerialQueueImpl.hpp"

#include <asio/bind_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace voveravu {
namespace {

struct Runtime {
    asio::io_context context;
    // Without this guard run() would return once no work was left, and the threads would end.
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
    std::vector<std::thread> threads;

    Runtime() {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned count = std::clamp(cores, 2u, 4u);
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] { context.run(); });
    }
};

// Both pools live for the whole process and are never destroyed: queues, sockets and timers may
// still hold them while static objects are torn down at exit.
Runtime& runtime() {
    static Runtime* shared = new Runtime;
    return *shared;
}

asio::thread_pool& backgroundPool() {
    static auto* pool = new asio::thread_pool(2);
    return *pool;
}

using Strand = asio::strand<asio::io_context::executor_type>;

} // namespace

asio::io_context& sharedContext() {
    return runtime().context;
}

struct SerialQueue::Timer::State {
    Strand strand;
    asio::steady_timer timer;
    std::chrono::steady_clock::duration interval;
    std::function<void()> tick;
    bool cancelled = false; // read and written on the strand only

    State(const Strand& strand, std::chrono::steady_clock::duration interval, std::function<void()> tick)
        : strand(strand), timer(strand), interval(interval), tick(std::move(tick)) {}

    static void arm(const std::shared_ptr<State>& state, std::chrono::steady_clock::time_point next) {
        state->timer.expires_at(next);
        state->timer.async_wait([state](const asio::error_code& error) {
            // A wait that had already expired when cancel() ran arrives without an error, so the
            // flag is checked too.
            if (error || state->cancelled) return;
            state->tick();
            // The tick may have cancelled its own timer.
            if (state->cancelled) return;
            // Counts from the due time: due at 1000 ms with a 100 ms interval, a tick done at 1030
            // leads to 1100, one done at 1250 to 1350.
            arm(state, nextTick(state->timer.expiry(), state->interval));
        });
    }
};

SerialQueue::Timer::~Timer() {
    cancel();
}

void SerialQueue::Timer::cancel() {
    if (!state_) return;
    const auto state = std::move(state_);
    syncOn(state->strand, [&] {
        state->cancelled = true;
        state->timer.cancel();
    });
}

SerialQueue::SerialQueue(std::string label)
    : impl_(std::make_shared<Impl>(
          Impl{runtime().context, asio::make_strand(runtime().context), std::move(label)})) {}

SerialQueue::~SerialQueue() {
    // The empty job lines up behind all earlier posts, so its end means they have run.
    if (!isCurrent()) syncOn(impl_->strand, [] {});
}

const std::string& SerialQueue::label() const {
    return impl_->label;
}

// Work must not throw: nothing catches it on the pool thread, and the process would end.
void SerialQueue::post(std::function<void()> work) {
    asio::post(impl_->strand, std::move(work));
}

void SerialQueue::sync(const std::function<void()>& work) {
    syncOn(impl_->strand, work);
}

bool SerialQueue::isCurrent() const {
    return impl_->strand.running_in_this_thread();
}

std::unique_ptr<SerialQueue::Timer> SerialQueue::every(std::chrono::steady_clock::duration interval,
                                                       std::function<void()> tick) {
    auto state = std::make_shared<Timer::State>(impl_->strand, interval, std::move(tick));
    const auto first = std::chrono::steady_clock::now() + interval;
    asio::post(impl_->strand, [state, first] {
        // When every() is called on the queue itself, cancel() can run before this job does.
        if (!state->cancelled) Timer::State::arm(state, first);
    });
    return std::unique_ptr<Timer>(new Timer(std::move(state)));
}

void runInBackground(std::function<void()> work) {
    asio::post(backgroundPool(), std::move(work));
}

} // namespace voveravu
