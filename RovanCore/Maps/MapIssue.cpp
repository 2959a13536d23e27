/*
 * Puts map findings into words and makes outside text fit for a single line. Both cleaners walk
 * the text one code point at a time and share the test for what breaks a line. escapedForLog keeps
 * what it found readable as escapes, while oneLine repairs the text first and then writes plain
 * spaces. A finding's description passes its path and message through escapedForLog, and its hash
 * covers the severity, path and message.
 */
#include "RovanCore/Maps/MapIssue.hpp"

#include "RovanCore/Support/RawTexts.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>

namespace rovancore {

namespace {

// Kept in the order of the Severity enumerators, error and then warning.
constexpr std::array<std::string_view, 2> severityTexts{"error", "warning"};

bool breaksLine(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool needsEscape(UChar32 c) {
    // The embeddings, overrides and isolates of bidirectional text would reorder the rest of the line.
    const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return breaksLine(c) || bidi;
}

// Digits are taken from the lowest up and then written out backwards: 0x202E is stored as E, 2, 0,
// 2. Small values are padded with zeros, so 7 with four digits gives 0007. The buffer holds the
// eight digits of any 32-bit value, so minDigits must not exceed 8.
void appendHex(std::string& out, std::uint32_t value, int minDigits) {
    static constexpr char digits[] = "0123456789ABCDEF";
    char buffer[8];
    int count = 0;
    do {
        buffer[count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0 || count < minDigits);
    while (count > 0)
        out.push_back(buffer[--count]);
}

} // namespace

std::string_view toRaw(MapIssue::Severity severity) {
    return textOf(severityTexts, severity);
}

std::optional<MapIssue::Severity> severityFromRaw(std::string_view raw) {
    return fromTexts<MapIssue::Severity>(severityTexts, raw);
}

std::string escapedForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto size = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < size;) {
        const std::int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past what it read, which is why the loop has no step of its own; c is
        // negative for ill-formed bytes.
        U8_NEXT(text.data(), i, size, c);
        if (c < 0) {
            // U8_NEXT skips the whole ill-formed sequence; escape each of its bytes.
            for (std::int32_t b = start; b < i; ++b) {
                out += "\\x{";
                appendHex(out, static_cast<std::uint8_t>(text[static_cast<std::size_t>(b)]), 2);
                out += '}';
            }
        } else if (!needsEscape(c)) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\u{";
            appendHex(out, static_cast<std::uint32_t>(c), 4);
            out += '}';
        }
    }
    return out;
}

std::string oneLine(std::string_view text) {
    const std::string valid = voveravu::repairUTF8(text);
    std::string out;
    out.reserve(valid.size());
    // The index is 32 bits wide, so text past INT32_MAX bytes is dropped.
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(valid.size(), INT32_MAX));
    for (std::int32_t i = 0; i < size;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(valid.data(), i, size, c);
        // Each breaking character gets its own space, so "\r\n" becomes two.
        if (breaksLine(c))
            out.push_back(' ');
        else
            out.append(valid, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
    return out;
}

std::string MapIssue::description() const {
    std::string out(toRaw(severity));
    if (!path.empty()) {
        out += " at ";
        out += escapedForLog(path);
    }
    out += ": ";
    out += escapedForLog(message);
    return out;
}

} // namespace rovancore

std::size_t std::hash<rovancore::MapIssue>::operator()(const rovancore::MapIssue& issue) const noexcept {
    return rovancore::ValueHash{}
        .add(static_cast<std::size_t>(issue.severity))
        .text(issue.path)
        .text(issue.message)
        .value;
}
