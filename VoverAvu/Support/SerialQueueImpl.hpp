// The Asio side of SerialQueue, for the few sources that bind sockets and timers to a queue's
// strand. Include it only from .cpp files: it pulls in Asio.
#pragma once

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif

#include "VoverAvu/Support/SerialQueue.hpp"

#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <string>

namespace voveravu {

struct SerialQueue::Impl {
    asio::io_context& context;
    asio::strand<asio::io_context::executor_type> strand;
    std::string label;
};

// The io_context shared by every queue, run by its pool for the life of the process.
asio::io_context& sharedContext();

} // namespace voveravu
