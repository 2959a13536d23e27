/*
 * Runs queued functions one at a time, in posting order, on a single thread that loops until it is
 * told to stop and the queue is empty. Posting callers and the loop share the deque and the stop
 * flag under one mutex.
 */
#include "Monitor/WorkerThread.hpp"

#include <future>

namespace monitor {

WorkerThread::WorkerThread() : thread_([this] { loop(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    ready_.notify_one();
    thread_.join();
}

void WorkerThread::post(std::function<void()> work) {
    {
        std::lock_guard guard(lock_);
        work_.push_back(std::move(work));
    }
    ready_.notify_one();
}

void WorkerThread::sync(const std::function<void()>& work) {
    // Queueing from the thread itself and then waiting would block the one thread that could run
    // the work.
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    post([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

bool WorkerThread::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void WorkerThread::loop() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock guard(lock_);
            ready_.wait(guard, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return; // stopping, and nothing left to run
            next = std::move(work_.front());
            work_.pop_front();
        }
        // Runs with the mutex released, so the work may itself post more.
        next();
    }
}

} // namespace monitor
