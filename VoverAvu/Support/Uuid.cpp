#include "VoverAvu/Support/Uuid.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"

namespace voveravu {

namespace {

// Where the hyphens stand in the text form.
constexpr bool isHyphenAt(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Uuid Uuid::random() {
    Uuid id;
    randomBytes(id.bytes);
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        if (b == 4 || b == 6 || b == 8 || b == 10) out.push_back('-');
        out.push_back(digits[bytes[b] >> 4]);
        out.push_back(digits[bytes[b] & 15]);
    }
    return out;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    std::size_t b = 0;
    for (std::size_t i = 0; i < 36;) {
        if (isHyphenAt(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        id.bytes[b++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return id;
}

} // namespace voveravu
