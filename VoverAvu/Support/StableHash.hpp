// FNV-1a over bytes, and the game's stable text hash built on it: the same number in every
// process and on every machine, from which bots and field fills derive their seeds and choices.
// Header-only and stateless.
#pragma once

#include <cstdint>
#include <string_view>

namespace voveravu {

inline constexpr std::uint64_t fnv1aOffsetBasis = 14695981039346656037ull;
inline constexpr std::uint64_t fnv1aPrime = 1099511628211ull;

// 64-bit FNV-1a: for each byte, exclusive-or it in, then multiply by the prime (wrapping).
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t start = fnv1aOffsetBasis) {
    std::uint64_t h = start;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= fnv1aPrime;
    }
    return h;
}

// The start value of the game's hash: not the offset basis above (it has one digit fewer), and
// every peer must use exactly this one.
inline constexpr std::uint64_t stableHashStart = 1469598103934665603ull;
inline constexpr std::uint64_t stableHashMask = 0x7FFF'FFFF'FFFFull; // the low 47 bits

// FNV-1a of the text's UTF-8 bytes from stableHashStart, cut to the low 47 bits, so it is never
// negative (the empty text gives 17250528330627).
constexpr std::int64_t hashValueStable(std::string_view text) {
    return static_cast<std::int64_t>(fnv1a64(text, stableHashStart) & stableHashMask);
}

} // namespace voveravu
