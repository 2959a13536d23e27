/*
 * Converts between typed colour codes and 0xRRGGBB words. parse trims and lowercases the text
 * once, then hands anything starting with rgb to readRGB and reads the rest as hexadecimal, so the
 * helpers after that point see lowercase input. A failure comes back as a Problem, which message
 * turns into a sentence for the user, while colour drops the reason. In the other direction, rgb
 * and components take the word apart through bytes, and hex does it digit by digit.
 */
#include "RovanCore/Support/ColourCode.hpp"

#include "RovanCore/Language/Language.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <vector>

namespace rovancore {
namespace {

// Trims Unicode white space from both ends.
std::string_view trimmedCode(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // A malformed byte sequence gives a negative c and ends the trimming, so broken text stays
        // in and is refused later as not a code.
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(s, start, previous, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// ASCII lowercasing is enough here: the only non-ASCII letters whose lowercase is ASCII (the
// Kelvin sign gives k) form neither a hexadecimal digit nor "rgb", so every outcome is the same.
std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Expects lowercase, as parse supplies; an uppercase letter would give -1 like any other
// non-digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view trimSpacesAndTabs(std::string_view piece) {
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
        piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
        piece.remove_suffix(1);
    return piece;
}

std::variant<std::uint32_t, ColourCode::Problem> readRGB(std::string_view rest) {
    using Problem = ColourCode::Problem;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return Problem::notACode;
    std::string_view inside = rest.substr(1, rest.size() - 2);
    std::vector<std::string_view> pieces;
    for (;;) {
        auto comma = inside.find(',');
        pieces.push_back(inside.substr(0, comma));
        if (comma == std::string_view::npos) break;
        inside.remove_prefix(comma + 1);
    }
    if (pieces.size() != 3) return Problem::notACode;
    bool outOfRange = false;
    std::uint32_t channels[3] = {};
    for (int k = 0; k < 3; ++k) {
        std::string_view piece = trimSpacesAndTabs(pieces[static_cast<std::size_t>(k)]);
        if (piece.empty()) return Problem::notACode;
        bool negative = piece.front() == '-';
        if (negative) piece.remove_prefix(1);
        if (piece.empty()) return Problem::notACode;
        for (char c : piece)
            if (c < '0' || c > '9') return Problem::notACode;
        // Four or more digits count as out of range unread, which leaves at most 999 for
        // from_chars, so the conversion can't overflow.
        if (piece.size() >= 4) {
            outOfRange = true;
            continue;
        }
        std::uint32_t value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // A minus sign is accepted only before zero: -0 reads as 0, while -5 is out of range
        // rather than not a code.
        if (value > 255 || (negative && value != 0))
            outOfRange = true;
        else
            channels[k] = value;
    }
    // Decided after all three pieces are read, so a malformed piece wins over a large number:
    // rgb(300, x, 0) gives notACode, rgb(300, 0, 0) gives outOfRange.
    if (outOfRange) return Problem::outOfRange;
    return channels[0] << 16 | channels[1] << 8 | channels[2];
}

std::uint32_t channelByte(double value) {
    // NaN is caught before the conversion to an integer, which would be undefined for it. A value
    // of 0.5 becomes 127.5 and rounds to 128.
    if (std::isnan(value) || value <= 0) return 0;
    return static_cast<std::uint32_t>(std::round(std::fmin(value, 1.0) * 255));
}

} // namespace

std::variant<std::uint32_t, ColourCode::Problem> ColourCode::parse(std::string_view text) {
    std::string code = lowercased(trimmedCode(text));
    if (code.empty()) return Problem::empty;
    std::string_view rest = code;
    if (rest.starts_with("rgb")) return readRGB(rest.substr(3));
    bool hash = rest.front() == '#';
    if (hash) rest.remove_prefix(1);
    if (rest.empty()) return Problem::notACode;
    std::uint32_t value = 0;
    for (char c : rest) {
        int digit = hexDigit(c);
        if (digit < 0) return Problem::notACode;
        // Longer input pushes its top digits out of the unsigned word, which does not matter
        // because only lengths 3 and 6 are used afterwards.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (rest.size() == 6) return value;
    if (rest.size() == 3 && hash) {
        // Multiplying by 17 repeats a digit, as 0xF * 17 is 0xFF: #F80 gives 255, 136 and 0, thus
        // 0xFF8800. Three digits without the hash are refused.
        std::uint32_t r = (value >> 8) * 17, g = (value >> 4 & 0xF) * 17, b = (value & 0xF) * 17;
        return r << 16 | g << 8 | b;
    }
    return Problem::notACode;
}

std::optional<std::uint32_t> ColourCode::colour(std::string_view text) {
    auto parsed = parse(text);
    if (const auto* value = std::get_if<std::uint32_t>(&parsed)) return *value;
    return std::nullopt;
}

std::string ColourCode::hex(std::uint32_t colour) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "#";
    // Starting at bit 20 gives exactly six digits, leading zeros included, and ignores bits above
    // the colour's 24: 0x00FF08 gives #00FF08.
    for (int shift = 20; shift >= 0; shift -= 4)
        out += digits[(colour >> shift) & 0xF];
    return out;
}

std::string ColourCode::rgb(std::uint32_t colour) {
    Bytes b = bytes(colour);
    auto decimal = [](int n) {
        // Room for the three digits of 255; to_chars writes no terminator, so the string ends at
        // result.ptr.
        char buffer[4];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
        return std::string(buffer, result.ptr);
    };
    return "rgb(" + decimal(b.r) + ", " + decimal(b.g) + ", " + decimal(b.b) + ")";
}

ColourCode::Bytes ColourCode::bytes(std::uint32_t colour) {
    return {static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
            static_cast<int>(colour & 0xFF)};
}

ColourCode::Components ColourCode::components(std::uint32_t colour) {
    Bytes b = bytes(colour);
    // 255 maps to exactly 1, and colour(red, green, blue) rounds each value back to the same byte.
    return {b.r / 255.0, b.g / 255.0, b.b / 255.0};
}

std::uint32_t ColourCode::colour(double red, double green, double blue) {
    return channelByte(red) << 16 | channelByte(green) << 8 | channelByte(blue);
}

std::string ColourCode::message(Problem problem) {
    // An empty field gets the same text as an unreadable code; only outOfRange has its own.
    if (problem == Problem::outOfRange)
        return tr(
            "R, G and B each go from 0 to 255.",
            "Kit page (and Rovan Maps): under a colour's code field, when rgb(R, G, B) was typed with a "
            "number over 255. R, G and B are red, green and blue: keep the letters as they are. Short.");
    return tr("Not a colour code. Type #RRGGBB or rgb(R, G, B).",
              "Kit page (and Rovan Maps): under a colour's code field, when what was typed isn't a colour. "
              "#RRGGBB and rgb(R, G, B) are the codes: keep them exactly as they are. Short.");
}

} // namespace rovancore
