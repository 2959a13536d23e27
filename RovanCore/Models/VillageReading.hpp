// What the readers of the village book's pieces share: messages said in several places, the share
// rule and the optional colour member read by the book's own colour rule. Pure functions; any
// thread.
#pragma once

#include "RovanJSON/JSONFields.hpp"

#include <cstdint>
#include <string_view>

namespace rovancore::villagereading {

inline constexpr std::string_view shareRule = "a share, 0\u20131";
inline constexpr std::string_view modelRule = "a model's name or \"library:name\"";
inline constexpr std::string_view sceneRule = "a scene's name in scenes/";

// An optional number member of 0–1, 0 when absent.
double share(JSONFields& fields, std::string_view key);

// An optional "#rrggbb" member read by VillageBook::hex, `fallback` when absent.
std::uint32_t colour(JSONFields& fields, std::string_view key, std::uint32_t fallback);

} // namespace rovancore::villagereading
