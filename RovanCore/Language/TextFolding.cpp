/*
 * Turns text into a form for matching. ASCII input takes a short path that only lower-cases it;
 * other input is repaired, decomposed, case-folded and stripped of its marks, so "É" becomes "E"
 * plus an accent and ends as "e". When ICU reports a failure, the repaired text comes back
 * unfolded.
 */
#include "RovanCore/Language/TextFolding.hpp"

#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <climits>

namespace rovancore {

std::string foldedText(std::string_view text, FoldWidth width) {
    if (voveravu::isASCII(text)) {
        // ASCII is its own decomposition, and folds case as it lower-cases.
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c ^ 0x20);
        return out;
    }
    std::string valid = voveravu::repairUTF8(text);
    // ICU strings count their length in 32 bits, so longer text is returned without folding.
    if (valid.size() > INT32_MAX) return valid;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = width == FoldWidth::fold
                                                ? icu::Normalizer2::getNFKDInstance(status)
                                                : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return valid;
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(valid);
    icu::UnicodeString folded = decomposition->normalize(source, status);
    if (U_FAILURE(status)) return valid;
    folded.foldCase(U_FOLD_CASE_DEFAULT);

    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        // A code point above U+FFFF takes two UTF-16 units, so the step is 1 or 2.
        i += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

} // namespace rovancore
