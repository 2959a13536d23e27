/*
 * Normalises texts to NFC through ICU and compares them in that form. Both comparisons try the raw
 * bytes first and normalise only when these differ. When ICU fails, toNFC returns the repaired
 * text unnormalised, so callers get a result and no error.
 */
#include "RovanCore/Language/CanonicalText.hpp"

#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <climits>

namespace rovancore {

namespace {

// ICU owns the instance, so it is not deleted here. A failed load is remembered as null and not
// tried again.
const icu::Normalizer2* nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* made = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return instance;
}

icu::StringPiece piece(std::string_view text) {
    return icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()));
}

// Without ICU's data or for a text beyond 32-bit offsets, the bytes stand as they are.
bool normalizable(std::string_view text) {
    return nfc() && text.size() <= INT32_MAX;
}

} // namespace

bool isNFC(std::string_view text) {
    if (!voveravu::isValidUTF8(text)) return false;
    if (!normalizable(text)) return true;
    UErrorCode status = U_ZERO_ERROR;
    const bool normal = nfc()->isNormalizedUTF8(piece(text), status);
    // A failed check counts as normal, in keeping with toNFC, which then leaves the text as it is.
    return U_FAILURE(status) || normal;
}

std::string toNFC(std::string_view text) {
    std::string valid = voveravu::repairUTF8(text);
    if (!normalizable(valid)) return valid;
    UErrorCode status = U_ZERO_ERROR;
    if (nfc()->isNormalizedUTF8(piece(valid), status) || U_FAILURE(status)) return valid;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(valid.size()));
    status = U_ZERO_ERROR;
    nfc()->normalizeUTF8(0, piece(valid), sink, nullptr, status);
    return U_SUCCESS(status) ? out : valid;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return toNFC(a) == toNFC(b);
}

std::weak_ordering canonicalCompare(std::string_view a, std::string_view b) {
    if (a == b) return std::weak_ordering::equivalent;
    // std::string compares chars as unsigned bytes, so non-ASCII bytes sort after ASCII.
    const int c = toNFC(a).compare(toNFC(b));
    return c < 0   ? std::weak_ordering::less
           : c > 0 ? std::weak_ordering::greater
                   : std::weak_ordering::equivalent;
}

} // namespace rovancore
