// The raw texts of the model's enumerations kept as one table per enumeration, the case at position
// i spelled texts[i]. Header-only and stateless.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

// The case spelled exactly `raw` (case-sensitive), or none.
template <class Enum, std::size_t N>
std::optional<Enum> fromTexts(const std::array<std::string_view, N>& texts, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (texts[i] == raw) return static_cast<Enum>(i);
    return std::nullopt;
}

template <class Enum, std::size_t N>
std::string_view textOf(const std::array<std::string_view, N>& texts, Enum value) {
    return texts[static_cast<std::size_t>(value)];
}

// The case a JSON string names by its raw text; any other text throws MapDecodeError at path with
// "not <what>: "<text>"", and a value of another kind the JSON layer's kind error.
template <class Enum>
Enum fromJSONText(const JSONValue& value, std::string_view path,
                  std::optional<Enum> (*parse)(std::string_view), std::string_view what) {
    const std::string text = JSONValue::string(value, path);
    if (const auto parsed = parse(text)) return *parsed;
    throw MapDecodeError(std::string(path), "not " + std::string(what) + ": \"" + text + "\"");
}

// A member of a record read field by field: missing or null keeps `value`; a present one must be
// one raw text of the enumeration, as fromJSONText reads it at the member's path.
template <class Enum>
void readCase(JSONFields& fields, std::string_view key, std::optional<Enum> (*parse)(std::string_view),
              std::string_view what, Enum& value) {
    if (const JSONValue* member = fields.value(key))
        value = fromJSONText(*member, fields.at(key), parse, what);
}

} // namespace rovancore
