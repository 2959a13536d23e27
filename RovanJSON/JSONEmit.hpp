// Compact JSON in the two forms that messages and stored records use besides the canonical one:
// members sorted by name (the game's wire form, where equal messages must give equal bytes), or
// in the order the value was built (records whose fields have a fixed order). No whitespace;
// exact integers as their digits, whatever their size (ids and seeds are unsigned 64-bit);
// other numbers, strings, true, false and null as the canonical writer writes them. A number that
// is not finite throws JSONWriteError. Stateless; any thread may call these.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct JSONEmit {
    JSONEmit() = delete;

    // Members of every object in ascending byte order of their names (for ASCII names the
    // canonical order too).
    static std::string sortedCompact(const JSONValue& value);
    static void writeSortedCompact(std::string& out, const JSONValue& value);

    // Members of every object in their own order (JSONValue::members()).
    static std::string orderedCompact(const JSONValue& value);
    static void writeOrderedCompact(std::string& out, const JSONValue& value);
};

// A figure as a stored record holds it: JSON has no NaN or infinity, so one that is not finite is
// stored as `unset`, the field's value when never set, and reads back as that.
inline double storedNumber(double value, double unset = 0) noexcept {
    return std::isfinite(value) ? value : unset;
}
// A figure that may be absent: one that is not finite is stored as absent.
inline std::optional<double> storedNumber(std::optional<double> value) noexcept {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// An optional member of an object being built: appended as JSONValue(*value) when there is a value,
// left out when there is none.
template <class T>
void addIfPresent(std::vector<std::pair<std::string, JSONValue>>& members, std::string_view key,
                  const std::optional<T>& value) {
    if (value) members.emplace_back(std::string(key), JSONValue(*value));
}

} // namespace rovancore
