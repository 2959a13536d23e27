/*
 * Turns bytes into padded Base64 text and back, with one alphabet string serving both directions:
 * the decoder's reverse table is built from it at compile time. The encoder takes three bytes at a
 * time and pads what is left; the decoder collects six bits per character and gives up on the
 * first thing the encoder could not have written.
 */
#include "VoverAvu/Support/Base64.hpp"

#include <array>

namespace voveravu {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> decodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
        entry = invalid;
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr auto sextets = decodeTable();

} // namespace

std::string base64Encode(ByteView data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t n = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
        out.push_back(alphabet[n >> 18]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(alphabet[(n >> 6) & 63]);
        out.push_back(alphabet[n & 63]);
    }
    if (const std::size_t left = data.size() - i; left > 0) {
        // One or two bytes remain, placed as if zero bytes followed. The single byte 0x4D gives n
        // = 0x4D0000, sextets 19 and 16, hence "TQ==".
        std::uint32_t n = std::uint32_t{data[i]} << 16;
        if (left == 2) n |= std::uint32_t{data[i + 1]} << 8;
        out.push_back(alphabet[n >> 18]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(left == 2 ? alphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The length is a non-zero multiple of four here, so size() - 2 stays in range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t dataChars = text.size() - padding;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        const std::uint8_t v = sextets[static_cast<unsigned char>(text[i])];
        if (v == invalid) return std::nullopt; // "=" inside the text lands here too
        bits = bits << 6 | v;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> held));
            // Drops the bits just written, so `bits` never grows past 12. "TQ==" leaves zero after
            // 0x4D, while "TR==" leaves 1 and is refused below.
            bits &= (1u << held) - 1;
        }
    }
    // The bits left over in the last character belong to no byte and must be zero.
    if (bits != 0) return std::nullopt;
    return out;
}

} // namespace voveravu
