// Counts the calls to the global operator new made on the calling thread, for tests that prove a
// hot path allocates nothing. The replacement operators live in CountingAllocator.cpp and serve
// this whole test program (and only it: the other test programs keep the sanitizer's own, with
// its checks of mismatched new and delete).
#pragma once

#include <cstdint>

namespace rovantest {

// Allocations on this thread since the program started.
std::uint64_t allocationsOnThisThread();

// The allocations made on this thread while `body` runs.
template <class Body> std::uint64_t allocationsDuring(Body&& body) {
    const std::uint64_t before = allocationsOnThisThread();
    body();
    return allocationsOnThisThread() - before;
}

} // namespace rovantest
