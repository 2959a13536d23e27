// Member readers that every list of life.json uses: numbers in a range with the book's range
// message ("scale is 0.01–100"), names, and the one-of-three members that choose a mover's motion
// and a moving thing's way. Internal to the book's reader; pure functions, any thread.
#pragma once

#include "RovanCore/Models/LifeBook.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rovancore {

namespace lifereading {

// A required number within [low, high], else "<key> is <low>–<high>".
double needIn(JSONFields& fields, std::string_view key, double low, double high);
// The same for a number that may be absent (giving `fallback`).
double numberIn(JSONFields& fields, std::string_view key, double fallback, double low, double high);
// The same again, none when absent.
std::optional<double> optIn(JSONFields& fields, std::string_view key, double low, double high);

// The member "name": none when absent, else a name (MapWad::isName).
std::optional<std::string> name(JSONFields& fields);

// A required point within 1,000 km of the map's origin (LifeBook::point).
LifeBook::Vec2 mapPoint(JSONFields& fields, std::string_view key);

// Which one of `keys` is present and not null, all of them marked as read; with none or several,
// `message` at the object's own path.
std::size_t oneOf(JSONFields& fields, std::span<const std::string_view> keys, std::string_view message);

} // namespace lifereading

} // namespace rovancore
