// Small pieces shared by the game records' readers, writers and plausibility tests: optional
// members read through JSONFields (absent and null both give none), enumeration texts that refuse
// what they do not list, byte and range limits, and a hash mix. For the record sources only.
#pragma once

#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovanwire::wire_detail {

using Members = std::vector<std::pair<std::string, rovancore::JSONValue>>;

inline bool within(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

inline bool finiteWithin(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// Text limits count UTF-8 bytes.
inline bool fits(const std::string& text, std::size_t bytes) {
    return text.size() <= bytes;
}

inline bool fits(const std::optional<std::string>& text, std::size_t bytes) {
    return !text || text->size() <= bytes;
}

// A list of texts that may be absent; a present empty list stays an empty list.
inline std::optional<std::vector<std::string>> optStrings(rovancore::JSONFields& fields,
                                                          std::string_view key) {
    const rovancore::JSONValue* member = fields.value(key);
    if (!member) return std::nullopt;
    return rovancore::JSONValue::list(*member, fields.at(key), rovancore::JSONValue::string);
}

// An unsigned 32-bit member (colours): a whole number from 0 to 2^32 - 1.
inline std::uint32_t uint32(const rovancore::JSONValue& value, const std::string& path) {
    const std::uint64_t number = rovancore::JSONValue::uint64(value, path);
    if (number > std::numeric_limits<std::uint32_t>::max())
        throw rovancore::MapDecodeError(rovancore::MapDecodeError::Reason::wholeNumberRange, path,
                                        "number " + value.numberText() + " is out of range 0...4294967295");
    return static_cast<std::uint32_t>(number);
}

inline std::uint32_t uint32(rovancore::JSONFields& fields, std::string_view key) {
    return uint32(fields.need(key), fields.at(key));
}

inline std::optional<std::uint32_t> optUInt32(rovancore::JSONFields& fields, std::string_view key) {
    const rovancore::JSONValue* member = fields.value(key);
    if (!member) return std::nullopt;
    return uint32(*member, fields.at(key));
}

template <class Enum, class FromRaw>
Enum enumeration(rovancore::JSONFields& fields, std::string_view key, FromRaw fromRaw) {
    const std::string text = fields.string(key);
    if (const auto value = fromRaw(text)) return *value;
    throw rovancore::MapDecodeError(fields.at(key), "unknown value \"" + text + "\"");
}

using rovancore::addIfPresent;

inline rovancore::JSONValue texts(const std::vector<std::string>& list) {
    return rovancore::JSONValue::strs(list);
}

// The boost::hash_combine mix: enough to spread records over buckets.
struct Hasher {
    std::size_t value = 0;
    template <class T> Hasher& operator()(const T& part) {
        value ^= std::hash<T>{}(part) + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
        return *this;
    }
    template <class T> Hasher& operator()(const std::vector<T>& parts) {
        (*this)(parts.size());
        for (const auto& part : parts)
            (*this)(part);
        return *this;
    }
    template <class T> Hasher& operator()(const std::optional<std::vector<T>>& parts) {
        (*this)(parts.has_value());
        if (parts) (*this)(*parts);
        return *this;
    }
};

} // namespace rovanwire::wire_detail
