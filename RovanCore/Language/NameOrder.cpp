/*
 * Compares two names by a locale's ICU collation rules, using a collator that collatorFor keeps
 * for the calling thread, and falls back to byte order when ICU fails.
 */
#include "RovanCore/Language/NameOrder.hpp"

#include "RovanCore/Language/Language.hpp"

#include <unicode/coll.h>

#include <climits>
#include <memory>
#include <string>

namespace rovancore {

namespace {

// One collator per thread, so comparing takes no lock; it is made again when the locale changes.
struct Cached {
    std::string identifier;
    std::unique_ptr<icu::Collator> collator;
    // Tells "not tried yet" from a failed attempt, as both have a null collator, and the root
    // locale's identifier is empty like a fresh one.
    bool made = false;
};

icu::Collator* collatorFor(const Locale& locale) {
    static thread_local Cached cached;
    if (cached.made && cached.identifier == locale.identifier) return cached.collator.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(locale.identifier.c_str()), status));
    if (U_SUCCESS(status) && collator) {
        // Secondary strength counts accents but not case, so "Anna" equals "anna". Numeric
        // collation puts "Room 9" before "Room 10".
        collator->setStrength(icu::Collator::SECONDARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    if (U_FAILURE(status)) collator.reset();
    cached = {locale.identifier, std::move(collator), true};
    return cached.collator.get();
}

} // namespace

int compareNames(std::string_view a, std::string_view b, const Locale& locale) {
    icu::Collator* collator = collatorFor(locale);
    // The lengths are narrowed to 32 bits below, so longer names go to the byte comparison.
    if (collator && a.size() <= INT32_MAX && b.size() <= INT32_MAX) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return result;
    }
    // Without a collator the names still get one consistent order.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

} // namespace rovancore
