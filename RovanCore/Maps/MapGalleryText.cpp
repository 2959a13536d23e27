#include "RovanCore/Maps/MapGalleryText.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace rovancore::gallerytext {

namespace {

icu::BreakIterator* characterBreaks() {
    // Made once per thread: building the break rules costs far more than one cut.
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return breaks.get();
}

// The byte length of the first `count` code points, for when no break rules can be had.
std::size_t codePointPrefix(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

std::u16string utf16(std::string_view text) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(
        text.data(), static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX))));
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

} // namespace

std::string cut(std::string_view text, std::size_t count) {
    // A character takes at least one byte, so a text no longer in bytes needs no cut.
    if (text.size() <= count) return std::string(text);
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = breaks ? utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status)
                       : nullptr;
    if (ut) breaks->setText(ut, status);
    if (!ut || U_FAILURE(status)) {
        if (ut) utext_close(ut);
        return std::string(text.substr(0, codePointPrefix(text, count)));
    }
    // Over UTF-8 text the iterator's positions are byte offsets.
    std::int32_t end = breaks->first();
    for (std::size_t n = 0; n < count; ++n) {
        const std::int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    utext_close(ut);
    return std::string(text.substr(0, static_cast<std::size_t>(end)));
}

std::string lowered(std::string_view text) {
    std::string out(text);
    bool ascii = true;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    if (ascii) return out;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(
        text.data(), static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX))));
    u.toLower(icu::Locale::getRoot());
    out.clear();
    u.toUTF8String(out);
    return out;
}

bool isHex(std::string_view text) {
    if (text.size() % 2 != 0) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

voveravu::Bytes signedJSON(std::string_view tag, const JSONValue& object,
                           std::initializer_list<std::string_view> leaveOut) {
    // The members are written one by one rather than copied into a smaller object: the index's
    // maps would be copied whole only to be written once.
    struct Kept {
        std::u16string order; // canonical order compares keys as UTF-16 code units
        const JSONValue::Member* member;
    };
    std::vector<Kept> kept;
    for (const JSONValue::Member& m : object.members()) {
        if (std::find(leaveOut.begin(), leaveOut.end(), m.key()) != leaveOut.end()) continue;
        kept.push_back({utf16(m.key()), &m});
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.order < b.order; });

    std::string out;
    out.reserve(4096);
    out.append(tag);
    out.push_back('{');
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out.push_back(',');
        JSONValue(kept[i].member->key()).writeCanonical(out);
        out.push_back(':');
        kept[i].member->value().writeCanonical(out);
    }
    out.push_back('}');
    return voveravu::Bytes(out.begin(), out.end());
}

} // namespace rovancore::gallerytext
