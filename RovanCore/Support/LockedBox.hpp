// A value guarded by a lock, for the core model's few process-wide caches and registries. Every
// access goes through withLock, which holds the lock for the body only: bodies stay short (slow
// work such as building a lap happens outside, taking the lock once to look up and once to store)
// and never call back into the same box, as the lock is not recursive. The box is shared by
// reference (held as a static or behind a shared pointer) and is neither copied nor moved.
#pragma once

#include <concepts>
#include <mutex>
#include <utility>

namespace rovancore {

template <class T> class LockedBox {
public:
    LockedBox() requires std::default_initializable<T> : value_() {}
    explicit LockedBox(T value) : value_(std::move(value)) {}
    LockedBox(const LockedBox&) = delete;
    LockedBox& operator=(const LockedBox&) = delete;

    // Runs body with exclusive, mutable access to the value and returns what it returned, by
    // value, so no reference into the guarded value outlives the lock.
    template <class Body> auto withLock(Body&& body) {
        std::lock_guard<std::mutex> guard(lock_);
        return std::forward<Body>(body)(value_);
    }

private:
    T value_;
    std::mutex lock_;
};

} // namespace rovancore
