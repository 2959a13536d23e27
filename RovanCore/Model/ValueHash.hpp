// Field-by-field hashing for the std::hash of the model's plain value records: each record feeds
// its fields in declaration order into one running value. Header-only and stateless.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace rovancore {

struct ValueHash {
    std::size_t value = 0;

    ValueHash& add(std::size_t part) {
        value ^= part + 0x9E3779B97F4A7C15ULL + (value << 6) + (value >> 2);
        return *this;
    }
    // -0 and 0 compare equal, so they hash alike.
    ValueHash& number(double x) { return add(std::hash<double>{}(x == 0 ? 0.0 : x)); }
    ValueHash& text(std::string_view s) { return add(std::hash<std::string_view>{}(s)); }
    // A presence flag, then the value when there is one.
    template <class T, class Feed> ValueHash& optional(const T& maybe, Feed&& feed) {
        add(maybe.has_value() ? 1 : 0);
        if (maybe) feed(*this, *maybe);
        return *this;
    }
};

} // namespace rovancore
