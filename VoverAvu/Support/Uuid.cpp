/*
 * Makes, prints and parses 16-byte identifiers. Printing and parsing share one fixed layout, so a
 * printed text parses back to the same bytes.
 */
#include "VoverAvu/Support/Uuid.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <utility>

namespace voveravu {

Uuid Uuid::random() {
    Uuid id;
    randomBytes(id.bytes);
    // Only the top bits are overwritten: a random 0xAB becomes 0x4B here, and 0xC5 in byte 8
    // becomes 0x85.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        // Two digits a byte put these hyphens at text positions 8, 13, 18 and 23, where parse()
        // expects them.
        if (b == 4 || b == 6 || b == 8 || b == 10) out.push_back('-');
        out.push_back(digits[bytes[b] >> 4]);
        out.push_back(digits[bytes[b] & 15]);
    }
    return out;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // Groups of 8, 4, 4, 4 and 12 digits, joined by "-".
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    std::string digits;
    digits.reserve(32);
    for (const auto& [from, count] : {std::pair{0, 8}, {9, 4}, {14, 4}, {19, 4}, {24, 12}})
        digits.append(text.substr(from, count));
    const auto bytes = fromHex(digits);
    if (!bytes) return std::nullopt;
    Uuid id;
    // Relies on 32 digits decoding to no more than the 16 bytes the array holds.
    std::copy(bytes->begin(), bytes->end(), id.bytes.begin());
    return id;
}

} // namespace voveravu
