// Text helpers of the JSON layer: strict UTF-8, NFC through ICU (only for text with non-ASCII
// bytes), UTF-16 code-unit order for canonical keys, and the seeded hash of object indexes.
#include "RovanJSON/JSONInternals.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <chrono>
#include <climits>
#include <random>

namespace rovancore::jsontext {

namespace {

// The lambda runs once, under the thread-safe initialization of the static. A failed lookup is
// kept as null and not retried, so both users test for null: isNFC then answers false and toNFC
// returns its input.
const icu::Normalizer2* nfcNormalizer() {
    static const icu::Normalizer2* normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return normalizer;
}

// Decodes the code point at i of well-formed UTF-8 (ill-formed bytes decode as themselves).
char32_t decodeAt(std::string_view s, std::size_t i) noexcept {
    // The caller keeps i below s.size(), because p[0] is read without a check.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const auto* end = reinterpret_cast<const unsigned char*>(s.data()) + s.size();
    const unsigned c = p[0];
    if (c < 0x80) return c;
    switch (utf8Sequence(p, end)) {
    case 2:
        // The lead byte gives the high bits and each continuation byte six more: C3 A9 becomes
        // (0x03 << 6) | 0x29 = 0xE9.
        return ((c & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 4:
        return ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    default:
        return c;
    }
}

// Above U+FFFF this is the high surrogate. U+1F600 leaves 0xF600 after the subtraction, 0x3D after
// the shift, so 0xD83D.
std::uint32_t firstUTF16Unit(char32_t cp) noexcept {
    return cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10);
}

// Fixed at first use, so hashes agree within one process but not between runs; they must not be
// stored or sent.
std::uint64_t processSeed() noexcept {
    static const std::uint64_t seed = [] {
        std::uint64_t s =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // std::random_device may throw, and this function is noexcept. The catch keeps the clock
        // value as the seed instead of ending the process.
        try {
            std::random_device device;
            s ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (...) {
        }
        return mix(s ^ 0x2545F4914F6CDD1DULL);
    }();
    return seed;
}

inline std::uint64_t rotl(std::uint64_t x, int r) noexcept {
    return (x << r) | (x >> (64 - r));
}

} // namespace

// Returns the length 2 to 4 of a well-formed multi-byte sequence at p, otherwise 0. ASCII also
// gives 0, so callers handle bytes below 0x80 first, and p must be before end.
std::size_t utf8Sequence(const unsigned char* p, const unsigned char* end) noexcept {
    const unsigned c = p[0];
    const std::ptrdiff_t left = end - p;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3) return 0;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
        // surrogate, D800 to DFFF.
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && (p[2] & 0xC0) == 0x80 ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4) return 0;
        // F0 needs 90 or more to get past U+FFFF, and F4 at most 8F, since F4 8F BF BF is
        // U+10FFFF, the last code point.
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80 ? 4 : 0;
    }
    return 0;
}

bool isASCII(std::string_view text) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        // memcpy allows any alignment, and byte order does not matter because the mask tests the
        // top bit of all eight bytes.
        std::memcpy(&w, text.data() + i, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

bool isValidUTF8(std::string_view text, bool* ascii) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    bool allASCII = true;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        allASCII = false;
        const std::size_t n = utf8Sequence(p, end);
        if (n == 0) return false;
        p += n;
    }
    // Set only on success; after a false return the caller's flag still holds its old value.
    if (ascii) *ascii = allASCII;
    return true;
}

std::string repairUTF8(std::string_view text) {
    std::string out;
    // Only a first guess: a single bad byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = begin;
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        if (const std::size_t n = utf8Sequence(p, end)) {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
            continue;
        }
        // The maximal subpart: the lead byte and the continuation bytes that could still have
        // belonged to a well-formed sequence, replaced by one U+FFFD.
        const unsigned c = *p;
        std::size_t take = 1;
        std::size_t need = c >= 0xC2 && c <= 0xDF   ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 1;
        if (need > 1 && p + 1 < end) {
            unsigned lo = 0x80, hi = 0xBF;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
            else if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
            // E2 82 41 takes two bytes, giving one U+FFFD and then the A. In ED A0 80 the A0 is
            // out of range, so each of the three bytes is replaced on its own.
            if (p[1] >= lo && p[1] <= hi) {
                take = 2;
                while (take < need && p + take < end && (p[take] & 0xC0) == 0x80)
                    ++take;
            }
        }
        out.append("\xEF\xBF\xBD");
        p += take;
    }
    return out;
}

bool isNFC(std::string_view text) {
    if (isASCII(text)) return true;
    const icu::Normalizer2* n = nfcNormalizer();
    // ICU takes 32-bit lengths. False here means "not known to be NFC", which sends callers to the
    // slower path.
    if (!n || text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UBool normal =
        n->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), status);
    return U_SUCCESS(status) && normal;
}

std::string toNFC(std::string_view text) {
    const icu::Normalizer2* n = nfcNormalizer();
    if (isASCII(text) || !n || text.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    n->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink, nullptr,
                     status);
    // Output may be partial after a failure, so the input is returned whole.
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

std::uint8_t flagsOf(std::string_view text, bool checkNFC) {
    if (isASCII(text)) return JSONAccess::stringAscii | JSONAccess::stringNFC;
    // With checkNFC off, non-ASCII text gets 0, meaning unchecked rather than not normalized;
    // canonicallyEqual and hashText then normalize it themselves.
    return checkNFC && isNFC(text) ? JSONAccess::stringNFC : 0;
}

bool canonicallyEqual(std::string_view a, std::uint8_t flagsA, std::string_view b, std::uint8_t flagsB) {
    if (a == b) return true;
    const bool nfcA = flagsA & JSONAccess::stringNFC, nfcB = flagsB & JSONAccess::stringNFC;
    // Two normalized texts are equivalent only when their bytes match, and that was ruled out
    // above.
    if (nfcA && nfcB) return false;
    if (nfcA) return a == toNFC(b);
    if (nfcB) return toNFC(a) == b;
    return toNFC(a) == toNFC(b);
}

int compareUTF16(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    // UTF-8 byte order is code point order; UTF-16 differs only where a character above U+FFFF
    // (a surrogate pair, D800-DFFF) meets one in E000-FFFF. Compare the two differing characters.
    std::size_t start = i;
    // The difference may lie inside a character, so step back to its lead byte. The bytes before i
    // are equal, so in well-formed text the same start serves b.
    while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80)
        --start;
    const char32_t ca = decodeAt(a, start), cb = decodeAt(b, start);
    const std::uint32_t ua = firstUTF16Unit(ca), ub = firstUTF16Unit(cb);
    // U+FF5E sorts before U+1F600 by bytes (EF before F0) but after it here, as 0xFF5E is above
    // 0xD83D.
    if (ua != ub) return ua < ub ? -1 : 1;
    // Characters sharing a high surrogate, such as U+1F600 and U+1F601, are ordered by code point,
    // which is the order of their low surrogates.
    return ca < cb ? -1 : ca > cb ? 1 : 0;
}

std::uint64_t hashBytes(const void* data, std::size_t size) noexcept {
    const auto* p = static_cast<const unsigned char*>(data);
    // The size enters the start value because the tail is padded with zeros: "a" and "a" plus a
    // zero byte load the same word but start differently.
    std::uint64_t h = processSeed() ^ (size * 0x9E3779B97F4A7C15ULL);
    std::size_t n = size;
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = rotl(h ^ (w * 0x87C37B91114253D5ULL), 31) * 0x4CF5AD432745937FULL;
        p += 8;
        n -= 8;
    }
    if (n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = rotl(h ^ (w * 0x87C37B91114253D5ULL), 31) * 0x4CF5AD432745937FULL;
    }
    return mix(h);
}

std::uint64_t hashText(std::string_view text, std::uint8_t flags) {
    // Normalized text is hashed in place. Other text is normalized first, so that spellings
    // canonicallyEqual treats as equal land on the same hash.
    if (flags & JSONAccess::stringNFC) return hashBytes(text.data(), text.size());
    const std::string normal = toNFC(text);
    return hashBytes(normal.data(), normal.size());
}

} // namespace rovancore::jsontext
