// An optional value kept on the heap: an empty one costs one pointer instead of the value's whole
// size. For large members that most of many records never set. Reads and writes as std::optional
// does; a copy copies the value (copies never share it).
#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace voveravu {

template <typename T> class Boxed {
public:
    Boxed() = default;
    Boxed(std::nullopt_t) {}
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Boxed(const std::optional<T>& value) : value_(value ? std::make_unique<T>(*value) : nullptr) {}
    Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) assign(other.value_.get());
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }
    Boxed& operator=(T value) {
        if (value_)
            *value_ = std::move(value);
        else
            value_ = std::make_unique<T>(std::move(value));
        return *this;
    }
    Boxed& operator=(const std::optional<T>& value) {
        assign(value ? &*value : nullptr);
        return *this;
    }
    ~Boxed() = default;

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    void reset() { value_.reset(); }
    template <typename... Args> T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }
    // Copies the value into `out`, into the buffers it holds already where it has a value.
    void copyTo(std::optional<T>& out) const {
        if (!value_)
            out.reset();
        else if (out)
            *out = *value_;
        else
            out.emplace(*value_);
    }

    friend bool operator==(const Boxed& a, const Boxed& b) {
        return a.value_ && b.value_ ? *a.value_ == *b.value_ : a.value_ == b.value_;
    }
    friend bool operator==(const Boxed& a, std::nullopt_t) { return !a.value_; }
    friend bool operator==(const Boxed& a, const T& b) { return a.value_ && *a.value_ == b; }
    friend bool operator==(const Boxed& a, const std::optional<T>& b) {
        return a.value_ && b ? *a.value_ == *b : a.has_value() == b.has_value();
    }

private:
    void assign(const T* value) {
        if (!value)
            value_.reset();
        else if (value_)
            *value_ = *value;
        else
            value_ = std::make_unique<T>(*value);
    }

    std::unique_ptr<T> value_;
};

} // namespace voveravu
