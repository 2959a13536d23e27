// Field-by-field hashing for the std::hash of the model's plain value records: each record feeds
// its fields in declaration order into one running value. Header-only and stateless.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>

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

    // One field by its kind: numbers by value (so -0 as 0), whole numbers, truth values and
    // enumerations as they are, texts, records by their own hash(), optionals with a presence
    // flag first, lists (and maps, entry by entry) with their count first, and points ({x, y} or {x, y,
    // height}).
    template <class T> ValueHash& field(const T& value) {
        if constexpr (std::is_floating_point_v<T>) {
            number(static_cast<double>(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            add(value ? 1 : 0);
        } else if constexpr (std::is_integral_v<T>) {
            add(std::hash<T>{}(value));
        } else if constexpr (std::is_enum_v<T>) {
            add(static_cast<std::size_t>(value));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            text(value);
        } else if constexpr (requires {
                                 { value.hash() } -> std::convertible_to<std::size_t>;
                             }) {
            add(value.hash());
        } else if constexpr (requires {
                                 value.has_value();
                                 *value;
                             }) {
            add(value.has_value() ? 1 : 0);
            if (value.has_value()) field(*value);
        } else if constexpr (requires {
                                 value.size();
                                 value.begin();
                                 value.end();
                             }) {
            add(value.size());
            for (const auto& element : value)
                field(element);
        } else if constexpr (requires {
                                 value.first;
                                 value.second;
                             }) {
            field(value.first).field(value.second); // a map's entries
        } else if constexpr (requires {
                                 value.x;
                                 value.y;
                                 value.height;
                             }) {
            number(value.x).number(value.y).number(value.height);
        } else {
            static_assert(
                requires {
                    value.x;
                    value.y;
                },
                "a field ValueHash cannot hash");
            number(value.x).number(value.y);
        }
        return *this;
    }

    // The hash of the fields in order.
    template <class... Fields> static std::size_t of(const Fields&... fields) {
        ValueHash h;
        (h.field(fields), ...);
        return h.value;
    }
};

// A record that hashes itself through ValueHash: the tag `using SelfHashed = void;` and a member
// `std::size_t hash() const` give it std::hash.
template <class T>
concept SelfHashed = requires(const T& record) {
    typename T::SelfHashed;
    { record.hash() } -> std::same_as<std::size_t>;
};

} // namespace rovancore

template <rovancore::SelfHashed T> struct std::hash<T> {
    std::size_t operator()(const T& record) const noexcept { return record.hash(); }
};
