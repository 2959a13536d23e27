// The case lists of the model's small enumerations: every case of one numbered from 0 without gaps,
// and the case a raw text names. Header-only and stateless.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace rovancore {

// Every case from the first (0) to `last`, in case order: the `all…` list of an enumeration whose
// cases are numbered 0, 1, 2 … without gaps.
template <auto last> constexpr auto casesThrough() {
    using Enum = decltype(last);
    std::array<Enum, static_cast<std::size_t>(last) + 1> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<Enum>(i);
    return cases;
}

// The case among `cases` (an `all…` list) whose toRaw is exactly `raw` (case-sensitive), or none.
template <class Cases>
std::optional<typename Cases::value_type> caseFromRaw(const Cases& cases, std::string_view raw) {
    for (const auto value : cases)
        if (toRaw(value) == raw) return value;
    return std::nullopt;
}

} // namespace rovancore
