// Which characters make up words where texts are split into words (search texts, log lines): one
// rule for every module. Header-only and stateless; any thread may call it.
#pragma once

#include <unicode/uchar.h>

namespace voveravu {

// A letter (general category L) or a character with a numeric value (digits, Roman numerals,
// fractions, CJK numerals): the characters python's str.isalnum() accepts. Marks are neither.
inline bool isLetterOrNumber(char32_t scalar) {
    const auto c = static_cast<UChar32>(scalar);
    return u_isalpha(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace voveravu
