/*
 * Changes case by flipping a bit in pure ASCII text and through ICU otherwise; both public
 * functions hand mapped their letter range and ICU call.
 */
#include "RovanCore/Language/CaseMapping.hpp"

#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <climits>

namespace rovancore {

namespace {

template <class Map> std::string mapped(std::string_view text, char from, char to, Map map) {
    if (voveravu::isASCII(text)) {
        std::string out(text);
        // ASCII cases differ only in bit 0x20, so one flip serves both directions: 'A' 0x41
        // becomes 'a' 0x61. The range test keeps digits and punctuation unchanged.
        for (char& c : out)
            if (c >= from && c <= to) c = static_cast<char>(c ^ 0x20);
        return out;
    }
    std::string valid = voveravu::repairUTF8(text);
    // The length is passed to ICU in 32 bits; a longer text comes back repaired but with its case
    // unchanged.
    if (valid.size() > INT32_MAX) return valid;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(valid.size()));
    UErrorCode status = U_ZERO_ERROR;
    map(icu::StringPiece(valid.data(), static_cast<std::int32_t>(valid.size())), sink, status);
    return U_SUCCESS(status) ? out : valid;
}

} // namespace

std::string lowercased(std::string_view text) {
    return mapped(text, 'A', 'Z', [](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& status) {
        icu::CaseMap::utf8ToLower("", 0, in, sink, nullptr, status); // "" is the root locale
    });
}

std::string uppercased(std::string_view text) {
    return mapped(text, 'a', 'z', [](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& status) {
        icu::CaseMap::utf8ToUpper("", 0, in, sink, nullptr, status);
    });
}

} // namespace rovancore
