// Texts compared as Unicode text: two texts are equal when they are canonically equivalent (an
// "é" written as one code point or as "e" and a combining accent), and ordered by the code points
// of their NFC forms. Stateless; any thread may call these.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace rovancore {

// The text in Normalization Form C (ill-formed UTF-8 repaired to U+FFFD first).
std::string toNFC(std::string_view text);
bool isNFC(std::string_view text);

bool canonicallyEqual(std::string_view a, std::string_view b);
// Code point order of the NFC forms (UTF-8 byte order is the same order); canonically equivalent
// texts are equivalent.
std::weak_ordering canonicalCompare(std::string_view a, std::string_view b);

} // namespace rovancore
