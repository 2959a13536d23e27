// The raw texts of the model's enumerations kept as one table per enumeration, the case at position
// i spelled texts[i]. Header-only and stateless.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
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

} // namespace rovancore
