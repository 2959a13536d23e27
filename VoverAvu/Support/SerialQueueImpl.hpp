// The Asio side of SerialQueue, for the few sources that bind sockets and timers to a queue's
// strand. Include it only from .cpp files: it pulls in Asio.
#pragma once

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif

#include "VoverAvu/Support/SerialQueue.hpp"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <future>

#include <string>

namespace voveravu {

struct SerialQueue::Impl {
    asio::io_context& context;
    asio::strand<asio::io_context::executor_type> strand;
    std::string label;
};

// The io_context shared by every queue, run by its pool for the life of the process.
asio::io_context& sharedContext();

// Runs `work` on the executor's thread and waits for it, passing its exception on; on that thread
// itself it runs at once, since waiting there could never end.
template <class Executor> void syncOn(const Executor& executor, const std::function<void()>& work) {
    if (executor.running_in_this_thread()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    asio::post(executor, [&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

// When a repeating tick that was due at `due` fires next: it keeps the rhythm, but after a stall it
// starts afresh rather than firing the missed ticks.
inline std::chrono::steady_clock::time_point nextTick(std::chrono::steady_clock::time_point due,
                                                      std::chrono::steady_clock::duration interval) {
    const auto now = std::chrono::steady_clock::now();
    const auto following = due + interval;
    return following < now ? now + interval : following;
}

} // namespace voveravu
